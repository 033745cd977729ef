// A line on standard error that a page could make the program write without end (each
// refused download, each frame that tries to take the window): written once, then not
// again until rearm() (a new page, a hand-off that went through), or, with a quiet time,
// until a call comes at least that long after the one before it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qv::shell {

class SaidOnce {
  public:
    using Clock = std::chrono::steady_clock;

    // `prefix` begins the line ("downloads: ").
    explicit SaidOnce(std::string prefix = {}) : prefix_(std::move(prefix)) {}
    SaidOnce(std::string prefix, Clock::duration quiet)
        : prefix_(std::move(prefix)), quiet_(quiet) {}

    // Writes `line` unless it has been said since the last rearm(). True when it wrote.
    bool say(std::string_view line);
    // The same, at `now`: with a quiet time, calls less than that apart are one burst,
    // said once however long it lasts.
    bool say(std::string_view line, Clock::time_point now);
    void rearm() noexcept { said_ = false; }

  private:
    std::string prefix_;
    std::optional<Clock::duration> quiet_;
    bool said_ = false;
    std::optional<Clock::time_point> last_;
};

}  // namespace qv::shell
