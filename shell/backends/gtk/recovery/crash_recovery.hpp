// A window's way back from a web process that ended under its page (a crash, the kernel's
// out-of-memory killer, the engine's memory limit, a kill): the product's page in place of
// the page that was lost, under its address, whose button (and F5) loads that address
// again. Never by itself: a page that takes its process down at once cannot loop.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <vector>

#include "support/signal_connection.hpp"

namespace qv::shell::gtk {

class CrashRecovery {
  public:
    explicit CrashRecovery(WebKitWebView* view);
    CrashRecovery(const CrashRecovery&) = delete;
    CrashRecovery& operator=(const CrashRecovery&) = delete;

  private:
    void show();

    static void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                              gpointer self);
    static void on_load(WebKitWebView*, WebKitLoadEvent event, gpointer self);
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
