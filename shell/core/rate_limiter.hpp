// How often a page may make a window do something that reaches beyond it (hand an address
// to a program of the desktop, start a download, show a notification), and how long a
// hand-off may be. A page decides what it does: normal use (one click, one hand-off) never
// meets these limits, a page that tries more is cut short. One limiter serves every use;
// each has its own limits and its own words for the line that reports what it dropped.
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

// A burst of `burst`, then `per_second` a second; the same key at most once within
// `repeat_window` (zero: repeats are not limited).
struct RateLimits {
    using Duration = std::chrono::steady_clock::duration;
    double burst = 0;
    double per_second = 0;
    Duration repeat_window{};
};

// What a use calls what it drops, and what its repeats are of (empty when its repeats are
// not limited): the words of its report, "<dropping> beyond 2 a second (bursts of 4) and
// repeats of <repeats_of> within 1 s".
struct RateWords {
    std::string_view dropping;
    std::string_view repeats_of;
};

struct RateUse {
    RateLimits limits;
    RateWords words;
};

// The limits of every window's hand-offs (shell/CMakeLists.txt, qv_handoff_limits).
inline constexpr RateLimits window_handoff_limits{
    .burst = handoff_limits::burst,
    .per_second = handoff_limits::per_second,
    .repeat_window = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double, std::milli>(handoff_limits::repeat_window_ms))};

// A window's hand-offs, keyed by the address handed off.
inline constexpr RateUse handoff_rate{.limits = window_handoff_limits,
                                      .words = {"dropping hand-offs", "an address"}};
// A window's downloads, keyed by their address: each starts a transfer and a file, as a
// hand-off starts a program, and gets the same limits.
inline constexpr RateUse download_rate{.limits = window_handoff_limits,
                                       .words = {"refusing downloads", "an address"}};
// A window's page notifications: a burst, then one a second, more than a person reads.
inline constexpr RateUse notification_rate{
    .limits = {.burst = 8, .per_second = 1, .repeat_window = {}},
    .words = {"dropping page notifications", {}}};

// The line that stands for a run of what `use` dropped.
[[nodiscard]] std::string rate_drop_report(const RateUse& use);

class RateLimiter {
  public:
    using Clock = std::chrono::steady_clock;

    explicit RateLimiter(const RateLimits& limits) : limits_(limits), tokens_(limits.burst) {}

    enum class Admission { admitted, over_rate, repeated };

    // Whether what `key` names may happen at `now`; one that may is counted against the
    // rate, and remembered for the repeat window unless `remember` is false (a key that
    // is not to be kept, such as one longer than anything the use lets through).
    [[nodiscard]] Admission admit(std::string_view key, Clock::time_point now,
                                  bool remember = true);

  private:
    RateLimits limits_;
    double tokens_;
    Clock::time_point refilled_{};
    bool started_ = false;
    // Keys admitted within the repeat window, oldest first; the rate bounds their number.
    std::deque<std::pair<Clock::time_point, std::string>> recent_;
};

}  // namespace qv::shell
