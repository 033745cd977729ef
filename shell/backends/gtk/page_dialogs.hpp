// What a page may open beyond its own window, and where it shows: the print dialog only
// after the user's own gesture in the window, modal to it.
//
// WebKitGTK 4.1 does not say which frame calls window.print(), so a gesture is asked of
// every print a page asks for: a frame, of whatever origin, cannot open the dialog
// without one, and one gesture opens it once. The engine's own file choosers and colour
// pickers are already transient for the view's window, and its authentication prompts
// and script dialogs are drawn inside the view.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <vector>

#include "signal_connection.hpp"

namespace qv::shell::gtk {

class PageDialogs {
  public:
    PageDialogs(GtkWindow* window, WebKitWebView* view);
    PageDialogs(const PageDialogs&) = delete;
    PageDialogs& operator=(const PageDialogs&) = delete;

  private:
    static gboolean on_input(GtkWidget*, GdkEvent* event, gpointer self);
    static gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self);

    GtkWindow* window_;
    WebKitWebView* view_;
    // When the user last pressed a key or a button, or touched the page; 0 when that
    // gesture has been used up.
    gint64 gesture_at_ = 0;
    std::vector<SignalConnection> connections_;
};

}  // namespace qv::shell::gtk
