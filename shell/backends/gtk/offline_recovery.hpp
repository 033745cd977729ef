// A window's way back from a failed top-level load: the offline page in place of the
// document that could not be loaded, under that document's address, and new tries of
// that address when the network comes back (GNetworkMonitor) and after growing delays
// while it stays down. A certificate failure gets the page and no tries.
#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "gobject_ptr.hpp"
#include "offline_page.hpp"

namespace qv::shell::gtk {

class OfflineRecovery {
  public:
    explicit OfflineRecovery(WebKitWebView* view);
    ~OfflineRecovery();
    OfflineRecovery(const OfflineRecovery&) = delete;
    OfflineRecovery& operator=(const OfflineRecovery&) = delete;

    // A top-level load of `uri` failed. True when the offline page now stands in for it
    // (the engine must not show its own).
    bool load_failed(const char* uri, const GError* error);
    // A top-level document was committed: the offline page itself, or a real document,
    // which ends the recovery.
    void committed();

  private:
    struct Failed {
        std::string uri;
        LoadFailure failure = LoadFailure::network;
        std::string reason;
        unsigned attempts = 0;
        bool count_afresh = false;  // the network came back since the last try
    };

    void show();
    void schedule(guint milliseconds);
    void retry();
    void cancel_timer() noexcept;
    static gboolean on_timer(gpointer self);
    static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer self);
    static void on_theme_changed(GObject*, GParamSpec*, gpointer self);

    GObjectPtr<WebKitWebView> view_;
    GObjectPtr<GNetworkMonitor> monitor_;
    GObjectPtr<GtkSettings> settings_;
    std::optional<Failed> failed_;
    // The next commit is the offline page's own.
    bool showing_page_ = false;
    guint timer_ = 0;
    gulong network_handler_ = 0;
    gulong theme_handler_ = 0;
    gint64 last_try_ = 0;
};

}  // namespace qv::shell::gtk
