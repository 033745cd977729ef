// When the offline page is shown, and when its address is tried again: the decisions of a
// window's recovery from a failed top-level load, apart from GTK. The window reports what
// its view does; the decisions come back through RecoveryActions.
//
// The page stands in for the failed address. Over it, a load may be in flight (a try, the
// page's own "Try again", a navigation elsewhere). Nothing the desktop does (a change of
// theme) stops such a load: a load that goes on to succeed is never replaced, and one that
// fails brings the page back, in the theme of the moment, with the next try armed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "recovery/load_failure.hpp"

namespace qv::shell::gtk {

// The seconds to wait before the try that follows `attempt` failed ones: 2, 4, 8, …,
// at most 60.
[[nodiscard]] unsigned retry_delay_seconds(unsigned attempt);

struct FailedLoad {
    std::string uri;
    LoadFailure failure = LoadFailure::network;
    std::string reason;
};

class RecoveryActions {
  public:
    virtual ~RecoveryActions() = default;
    // Loads the offline page for `failed` in place of its address.
    virtual void show_page(const FailedLoad& failed) = 0;
    // Calls OfflineRetries::timer in `milliseconds`, instead of any call armed before.
    virtual void arm(unsigned milliseconds) = 0;
    virtual void disarm() = 0;
    // Loads the failed address again.
    virtual void reload() = 0;
};

class OfflineRetries {
  public:
    // Tries that a change of the network starts come at least this far apart.
    static constexpr std::int64_t least_between_tries_us = 1'000'000;
    // How soon the timer looks again while the page is on its way in.
    static constexpr unsigned page_wait_ms = 100;

    explicit OfflineRetries(RecoveryActions& actions) : actions_(actions) {}

    // A top-level load failed for the network or a certificate: the page stands in for it.
    void failed(FailedLoad load);
    // A top-level load ended without a document of its own and without the page (it was
    // cancelled, or the engine shows its own error).
    void stopped();
    // A top-level load started.
    void started();
    // A top-level document was committed: the page itself, or a real one, which ends the
    // recovery.
    void committed();
    // The armed time came, at `now_us` on a monotonic clock.
    void timer(std::int64_t now_us);
    // The network is back, at `now_us` on a monotonic clock.
    void network_available(std::int64_t now_us);
    // The desktop's theme changed: the page follows it, unless that stops a load.
    void theme_changed();

    [[nodiscard]] bool active() const noexcept { return failed_.has_value(); }
    // The offline page is the document (a load over it may be in flight).
    [[nodiscard]] bool page_is_document() const noexcept {
        return failed_.has_value() && stage_ != Stage::page_coming;
    }

  private:
    enum class Stage {
        page_coming,  // the page is loading; its commit is next
        page_shown,   // the page is the document and nothing loads over it
        loading,      // a load over the page is in flight
    };
    struct Failed {
        FailedLoad load;
        unsigned attempts = 0;
        bool count_afresh = false;  // the network came back since the last try
    };

    void show();
    void arm(unsigned milliseconds);
    void arm_next_try();
    void reset();

    RecoveryActions& actions_;
    std::optional<Failed> failed_;
    Stage stage_ = Stage::page_shown;
    bool armed_ = false;
    // The theme changed while the page was on its way in.
    bool restyle_ = false;
    std::int64_t last_try_us_ = 0;
};

}  // namespace qv::shell::gtk
