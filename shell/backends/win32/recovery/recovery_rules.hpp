// When the window rebuilds its web view after the browser process ended, and when it
// offers to reload a page that stopped answering. Plain rules over a clock the caller
// reads, so that they can be checked without Windows.
#pragma once

#include <chrono>
#include <optional>

namespace qv::shell::win32 {

using RecoveryClock = std::chrono::steady_clock;

// A browser process that keeps ending soon after it was started again would make the
// window rebuild for ever: after a few ends in a row the program gives up as a failed
// start does. An end counts as "in a row" when it comes within `streak_gap` of the one
// before; a browser that ran longer starts a new count.
class BrowserRestartBudget {
  public:
    static constexpr int max_restarts_in_a_row = 3;
    static constexpr std::chrono::seconds streak_gap{60};

    enum class Verdict { rebuild, give_up };

    // The browser process ended at `now`.
    Verdict browser_ended(RecoveryClock::time_point now);
    [[nodiscard]] int ends_in_a_row() const noexcept { return in_a_row_; }

  private:
    std::optional<RecoveryClock::time_point> last_end_;
    int in_a_row_ = 0;
};

// The "not responding" offer for a page whose render process stopped answering. WebView2
// reports such a page again every few seconds until it answers; the window shows one
// offer at a time, none again soon after the user chose to wait, and takes it away when
// the page answers.
class HangOffer {
  public:
    // After Wait, a page still not answering is offered again only this much later.
    static constexpr std::chrono::seconds wait_again_after{10};

    struct Verdict {
        bool first_report = false;  // the first report since the page last answered
        bool offer = false;         // show the offer now
    };

    Verdict unresponsive(RecoveryClock::time_point now);
    // The page answered: an open offer is to close by itself.
    void answered();
    // How the offer shown last ended.
    void waited(RecoveryClock::time_point now);
    void reloaded();
    void dismissed();

    [[nodiscard]] bool offer_open() const noexcept { return open_; }
    [[nodiscard]] bool close_requested() const noexcept { return open_ && close_requested_; }

  private:
    bool hung_ = false;
    bool open_ = false;
    bool close_requested_ = false;
    std::optional<RecoveryClock::time_point> waited_at_;
};

}  // namespace qv::shell::win32
