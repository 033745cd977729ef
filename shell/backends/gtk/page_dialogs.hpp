// What a page may open beyond its own window, and where it shows: the print dialog only
// after the user's own gesture in the window, modal to it, one at a time.
//
// WebKitGTK 4.1 does not say which frame calls window.print(). A frame of another origin
// than the top document has no print() at all (the web-process extension,
// web_extension/frame_print.cpp); for the rest, the top document and its frames of the
// same origin, a gesture is asked of every print: a click, a touch, or a key that types
// (not a modifier alone, not a shortcut), in the last second, and one gesture opens the
// dialog once. The engine's own file choosers and colour pickers are already transient
// for the view's window, and its authentication prompts (authentication.hpp) and script
// dialogs are drawn inside the view.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <vector>

#include "printing.hpp"
#include "signal_connection.hpp"

namespace qv::shell::gtk {

class PageDialogs {
  public:
    PageDialogs(WebKitWebView* view, PrintDialog print);
    PageDialogs(const PageDialogs&) = delete;
    PageDialogs& operator=(const PageDialogs&) = delete;

  private:
    static gboolean on_input(GtkWidget*, GdkEvent* event, gpointer self);
    static gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self);

    PrintDialog print_;
    // When the user last gave a gesture; 0 when that gesture has been used up.
    gint64 gesture_at_ = 0;
    std::vector<SignalConnection> connections_;
};

}  // namespace qv::shell::gtk
