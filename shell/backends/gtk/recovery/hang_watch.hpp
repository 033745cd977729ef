// When a window offers its user a way out of a page whose web process stopped answering
// (an endless loop, a process stopped by a signal), apart from GTK. The engine says when
// the process stops answering and when it answers again; the user chooses Wait or Reload.
//
// One offer at a time, however often the page hangs and recovers: the bar is one widget,
// and it is shown again only by a new hang or by a hang that outlasts the user's Wait.
#pragma once

#include <cstdint>
#include <optional>

namespace qv::shell::gtk {

class HangWatch {
  public:
    // After Wait, how long a page that still does not answer is given before the offer
    // comes back (Chromium's hung-page dialog waits as long again).
    static constexpr std::int64_t wait_us = 10'000'000;

    // The engine reports whether the page's web process answers.
    void responsive(bool answering);
    // The user chose Wait, at `now_us` on a monotonic clock.
    void wait(std::int64_t now_us);
    // The hung process is gone: the user chose Reload, or it ended on its own. The next
    // process starts out answering.
    void process_gone();
    // The armed time came.
    void timer(std::int64_t now_us);

    // Whether the offer is shown now.
    [[nodiscard]] bool offering() const noexcept { return state_ == State::offering; }
    // When timer() has to be called, if at all.
    [[nodiscard]] std::optional<std::int64_t> timer_due() const noexcept;

  private:
    enum class State { answering, offering, waiting };
    State state_ = State::answering;
    std::int64_t waiting_until_ = 0;
};

}  // namespace qv::shell::gtk
