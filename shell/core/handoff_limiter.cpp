#include "handoff_limiter.hpp"

#include <algorithm>
#include <charconv>

namespace qv::shell {

std::size_t utf16_units(std::string_view text) noexcept {
    std::size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Every byte but a continuation byte starts a code point; four-byte sequences are
        // the ones outside the Basic Multilingual Plane, two units each.
        if ((byte & 0xC0) != 0x80) ++units;
        if ((byte & 0xF8) == 0xF0) ++units;
    }
    return units;
}

namespace {

// The shortest text that reads back as `value`: "2", "0.5", "2.25".
std::string number_text(double value) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

}  // namespace

std::string rate_drop_report(const HandoffLimits& limits, std::string_view dropping) {
    const std::chrono::duration<double> repeat_window = limits.repeat_window;
    return std::string(dropping) + " beyond " + number_text(limits.per_second) +
           " a second (bursts of " + number_text(limits.burst) +
           ") and repeats of an address within " + number_text(repeat_window.count()) + " s";
}

HandoffLimiter::Admission HandoffLimiter::admit(std::string_view text, Clock::time_point now) {
    if (!started_) {
        started_ = true;
        refilled_ = now;
    }
    const std::chrono::duration<double> elapsed = now - refilled_;
    tokens_ = std::min(limits_.burst, tokens_ + elapsed.count() * limits_.per_second);
    refilled_ = now;
    while (!recent_.empty() && now - recent_.front().first >= limits_.repeat_window)
        recent_.pop_front();

    if (std::ranges::any_of(recent_, [&](const auto& entry) { return entry.second == text; })) {
        return Admission::repeated;
    }
    if (tokens_ < 1) return Admission::over_rate;
    tokens_ -= 1;
    // Counted against the rate even when too long, so that refusals stay as rare as
    // hand-offs.
    if (utf16_units(text) > max_handoff_utf16_units) return Admission::too_long;
    recent_.emplace_back(now, std::string(text));
    return Admission::admitted;
}

}  // namespace qv::shell
