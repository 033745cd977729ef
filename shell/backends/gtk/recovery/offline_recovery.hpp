// A window's way back from a failed top-level load of the application's own origin: the
// offline page in place of the document that could not be loaded, under that document's
// address, and new tries of that address when the network comes back (GNetworkMonitor)
// and after growing delays while it stays down (offline_retries.hpp). A certificate
// failure gets the page and no tries. A page of any other origin keeps the engine's own
// error: the product's page never speaks for another site, nor tries it again.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <vector>

#include "origin.hpp"
#include "recovery/offline_retries.hpp"
#include "support/clock.hpp"
#include "support/gobject_ptr.hpp"
#include "support/signal_connection.hpp"

namespace qv::shell::gtk {

class OfflineRecovery final : private RecoveryActions {
  public:
    // `app_address`: an address of the application's own origin (its first page).
    OfflineRecovery(WebKitWebView* view, std::string_view app_address, Clock clock);
    OfflineRecovery(const OfflineRecovery&) = delete;
    OfflineRecovery& operator=(const OfflineRecovery&) = delete;

    // A top-level load of `uri` failed. True when the offline page now stands in for it
    // (the engine must not show its own).
    bool load_failed(const char* uri, const GError* error);
    // A top-level load started.
    void load_started();
    // A top-level document was committed: the offline page itself, or a real document,
    // which ends the recovery.
    void committed();

  private:
    [[nodiscard]] bool own_origin(const char* uri) const;

    void show_page(const FailedLoad& failed) override;
    void arm(unsigned milliseconds) override;
    void disarm() override;
    void reload() override;

    static gboolean on_timer(gpointer self);
    static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer self);
    static void on_theme_changed(GObject*, GParamSpec*, gpointer self);

    GObjectPtr<WebKitWebView> view_;
    Clock clock_;
    GObjectPtr<GNetworkMonitor> monitor_;
    GObjectPtr<GtkSettings> settings_;
    // The application's origin.
    Origin app_origin_;
    OfflineRetries retries_{*this};
    SourceId timer_;
    // A reload of ours whose start the view has not reported yet.
    bool own_reload_coming_ = false;
    // Last: they go first, before what they point at.
    std::vector<SignalConnection> connections_;
};

}  // namespace qv::shell::gtk
