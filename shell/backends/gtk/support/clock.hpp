// A window's clock: the platform's (backend::Platform::now), which tests can move. Every
// time the window and its features keep or compare is read here; GLib's timers only say
// when to look again.
#pragma once

#include <chrono>
#include <cstdint>

namespace qv::shell::backend {
class Platform;
}

namespace qv::shell::gtk {

class Clock {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // `platform` outlives every window, and so this clock.
    explicit Clock(const backend::Platform& platform) noexcept : platform_(&platform) {}

    [[nodiscard]] TimePoint now() const;
    // now() in microseconds, for the tables and rules that count in them.
    [[nodiscard]] std::int64_t now_us() const {
        return std::chrono::duration_cast<std::chrono::microseconds>(now().time_since_epoch())
            .count();
    }

  private:
    const backend::Platform* platform_;
};

}  // namespace qv::shell::gtk
