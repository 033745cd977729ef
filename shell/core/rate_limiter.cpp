/*
 * Limits how often keyed requests go through, with a token bucket and a list of recently admitted
 * keys, and words the line that reports what was dropped. Each admit() call refills the bucket,
 * forgets expired keys, looks for a repeat and then spends a token, so a dropped request costs
 * none. The times passed in must not run backwards.
 */
#include "rate_limiter.hpp"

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
    // The shortest form of a double takes at most 24 characters, so to_chars cannot run out of
    // room.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

}  // namespace

std::string rate_drop_report(const RateUse& use) {
    std::string line = std::string(use.words.dropping) + " beyond " +
                       number_text(use.limits.per_second) + " a second (bursts of " +
                       number_text(use.limits.burst) + ")";
    if (use.limits.repeat_window > RateLimits::Duration::zero() && !use.words.repeats_of.empty()) {
        const std::chrono::duration<double> repeat_window = use.limits.repeat_window;
        line += " and repeats of " + std::string(use.words.repeats_of) + " within " +
                number_text(repeat_window.count()) + " s";
    }
    return line;
}

RateLimiter::Admission RateLimiter::admit(std::string_view key, Clock::time_point now,
                                          bool remember) {
    if (!started_) {
        started_ = true;
        refilled_ = now;
    }
    const std::chrono::duration<double> elapsed = now - refilled_;
    // At 1 a second, an empty bucket holds 0.5 after half a second, still too little for
    // admission; the cap stops idle time from saving up more than one burst.
    tokens_ = std::min(limits_.burst, tokens_ + elapsed.count() * limits_.per_second);
    refilled_ = now;
    while (!recent_.empty() && now - recent_.front().first >= limits_.repeat_window)
        recent_.pop_front();

    // A repeat does not renew its entry, so the window runs from the key's admission.
    if (std::ranges::any_of(recent_, [&](const auto& entry) { return entry.second == key; })) {
        return Admission::repeated;
    }
    if (tokens_ < 1) return Admission::over_rate;
    tokens_ -= 1;
    if (remember && limits_.repeat_window > Clock::duration::zero())
        recent_.emplace_back(now, std::string(key));
    return Admission::admitted;
}

}  // namespace qv::shell
