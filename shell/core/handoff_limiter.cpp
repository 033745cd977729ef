#include "handoff_limiter.hpp"

#include <algorithm>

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

HandoffLimiter::Admission HandoffLimiter::admit(std::string_view text, Clock::time_point now) {
    if (!started_) {
        started_ = true;
        refilled_ = now;
    }
    const std::chrono::duration<double> elapsed = now - refilled_;
    tokens_ = std::min(burst, tokens_ + elapsed.count() * per_second);
    refilled_ = now;
    while (!recent_.empty() && now - recent_.front().first >= repeat_window)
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
