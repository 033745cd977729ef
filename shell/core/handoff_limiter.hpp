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

#include "qv_handoff_limits.hpp"

namespace qv::shell {

// Windows passes at most 32,767 UTF-16 units, the terminating NUL included, on a command
// line (CreateProcessW). The open operation adds the handler's program path (up to
// MAX_PATH, 260, in quotes), a blank and the quotes around the address: a longer text
// could not reach the handler whole, on Windows or anywhere the same address may travel.
inline constexpr std::size_t max_handoff_utf16_units = 32'767 - 1 - (260 + 2) - 1 - 2;

// UTF-16 code units of the UTF-8 text `text` (invalid bytes count as one unit each).
[[nodiscard]] std::size_t utf16_units(std::string_view text) noexcept;

// A burst of `burst` hand-offs, then `per_second` a second; the same text at most once
// within `repeat_window`.
struct HandoffLimits {
    double burst = 0;
    double per_second = 0;
    std::chrono::steady_clock::duration repeat_window{};
};

// The limits of every window (shell/CMakeLists.txt, qv_handoff_limits).
inline constexpr HandoffLimits window_handoff_limits{
    .burst = handoff_limits::burst,
    .per_second = handoff_limits::per_second,
    .repeat_window = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double, std::milli>(handoff_limits::repeat_window_ms))};

// The line that stands for a run of hand-offs (or of what `dropping` names) dropped by
// `limits`.
[[nodiscard]] std::string rate_drop_report(const HandoffLimits& limits,
                                           std::string_view dropping = "dropping hand-offs");

class HandoffLimiter {
  public:
    using Clock = std::chrono::steady_clock;

    explicit HandoffLimiter(const HandoffLimits& limits = window_handoff_limits)
        : limits_(limits), tokens_(limits.burst) {}

    enum class Admission { admitted, too_long, over_rate, repeated };

    // Whether a hand-off of `text` may run at `now`; an admitted one is counted.
    [[nodiscard]] Admission admit(std::string_view text, Clock::time_point now);

  private:
    HandoffLimits limits_;
    double tokens_;
    Clock::time_point refilled_{};
    bool started_ = false;
    // Texts admitted within the repeat window, oldest first; the rate bounds their number.
    std::deque<std::pair<Clock::time_point, std::string>> recent_;
};

}  // namespace qv::shell
