// A window's way back from a web process that ended under its page (a crash, the kernel's
// out-of-memory killer, the engine's memory limit, a kill): the product's page in place of
// the page that was lost, under its address, whose button (and F5) loads that address
// again. Never by itself: a page that takes its process down at once cannot loop.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/signal_connection.hpp"

namespace qv::shell::gtk {

class CrashRecovery {
  public:
    explicit CrashRecovery(WebKitWebView* view);
    CrashRecovery(const CrashRecovery&) = delete;
    CrashRecovery& operator=(const CrashRecovery&) = delete;

    // The page's web process ended, for `reason`, while the view showed `shown`.
    void web_process_ended(WebKitWebProcessTerminationReason reason, std::string_view shown);
    // A top-level document was committed: the product's page, or a real one, which ends
    // the recovery.
    void committed();
    // The lost address loads again before the product's page came: the next document is
    // the page's own.
    void page_reloading() noexcept { showing_page_ = false; }

  private:
    void show();

    static void on_theme_changed(GObject*, GParamSpec*, gpointer self);

    WebKitWebView* view_;
    GtkSettings* settings_;
    // The address of the page that was lost, while the product's page stands in for it.
    std::optional<std::string> lost_;
    std::string detail_;
    // The next commit is the product's page's own.
    bool showing_page_ = false;
    std::vector<SignalConnection> connections_;
};

}  // namespace qv::shell::gtk
