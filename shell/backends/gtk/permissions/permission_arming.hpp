// When the permission bar may be answered. A page can make the bar appear, or change what it
// asks, just as the user clicks or types for something else: the second click of a
// double-click, a key held down. For a moment after the bar appears, after its words change
// and after the next request takes its place, input on it does nothing; the moment is the
// desktop's double-click time, and never shorter than half a second.
#pragma once

#include <chrono>
#include <optional>

namespace qv::shell::gtk {

class PromptArming {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration shortest = std::chrono::milliseconds(500);

    // `double_click_time`: the desktop's setting (gtk-double-click-time).
    explicit PromptArming(Clock::duration double_click_time) noexcept
        : delay_(double_click_time > shortest ? double_click_time : shortest) {}

    // The bar was shown to the user afresh at `now`: it appeared, or its words changed.
    void shown(Clock::time_point now) noexcept { shown_ = now; }
    // Whether input that arrives at `now` may answer the bar: not before it was shown, nor
    // within the delay after.
    [[nodiscard]] bool accepts(Clock::time_point now) const noexcept {
        return shown_ && now >= *shown_ + delay_;
    }
    [[nodiscard]] Clock::duration delay() const noexcept { return delay_; }

  private:
    Clock::duration delay_;
    std::optional<Clock::time_point> shown_;
};

}  // namespace qv::shell::gtk
