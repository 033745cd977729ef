// How many hand-offs one window may perform, and how long one may be. A page decides what
// it navigates to, and each hand-off starts a program of the desktop: normal use (one
// click, one hand-off) never meets these limits, a page that tries more is cut short.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

namespace qv::shell {

// Windows passes at most 32,767 UTF-16 units, the terminating NUL included, on a command
// line (CreateProcessW). The open operation adds the handler's program path (up to
// MAX_PATH, 260, in quotes), a blank and the quotes around the address: a longer text
// could not reach the handler whole, on Windows or anywhere the same address may travel.
inline constexpr std::size_t max_handoff_utf16_units = 32'767 - 1 - (260 + 2) - 1 - 2;

// UTF-16 code units of the UTF-8 text `text` (invalid bytes count as one unit each).
[[nodiscard]] std::size_t utf16_units(std::string_view text) noexcept;

class HandoffLimiter {
  public:
    using Clock = std::chrono::steady_clock;

    // A burst of `burst` hand-offs, then `per_second` a second; the same text at most once
    // within `repeat_window`.
    static constexpr double per_second = 2;
    static constexpr double burst = 4;
    static constexpr Clock::duration repeat_window = std::chrono::seconds(1);

    enum class Admission { admitted, too_long, over_rate, repeated };

    // Whether a hand-off of `text` may run at `now`; an admitted one is counted.
    [[nodiscard]] Admission admit(std::string_view text, Clock::time_point now);

  private:
    double tokens_ = burst;
    Clock::time_point refilled_{};
    bool started_ = false;
    // Texts admitted within the repeat window, oldest first; the rate bounds their number.
    std::deque<std::pair<Clock::time_point, std::string>> recent_;
};

}  // namespace qv::shell
