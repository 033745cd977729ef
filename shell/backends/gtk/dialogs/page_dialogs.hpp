// What a page may open beyond its own window, and where it shows: the print dialog, the
// file chooser and the colour picker only in the user's own act in the page
// (page_authority.hpp), one dialog for one act; the print dialog modal to the window, one
// at a time.
//
// WebKitGTK 4.1 says neither which frame calls window.print() nor which asks for a file
// chooser or a colour picker. The act is that of the document the user's last input
// landed in, and none at all once another frame's focus moved in it (that frame's focus
// or blur handler may be the one asking): the user's next click or key is. A frame of
// another origin than the top document has no print() at all (the web-process extension,
// web_process/frame_print.cpp), so an act in one prints nothing. The engine's own file
// choosers and colour pickers are already transient for the view's window, and its
// authentication prompts (authentication.hpp) and script dialogs are drawn inside the
// view.
#pragma once

#include <webkit2/webkit2.h>

#include <vector>

#include "dialogs/printing.hpp"
#include "page_authority.hpp"
#include "support/clock.hpp"
#include "support/signal_connection.hpp"

namespace qv::shell::gtk {

class PageDialogs {
  public:
    // `activation` is the window's; it outlives this object.
    PageDialogs(WebKitWebView* view, PrintDialog print, UserActivation& activation, Clock clock);
    PageDialogs(const PageDialogs&) = delete;
    PageDialogs& operator=(const PageDialogs&) = delete;

  private:
    // Whether the page's request may open its dialog; an act it may use is used up.
    [[nodiscard]] bool may_open(Request request, const char* what);

    static gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self);
    static gboolean on_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request,
                                    gpointer self);
    static gboolean on_color_chooser(WebKitWebView*, WebKitColorChooserRequest* request,
                                     gpointer self);

    PrintDialog print_;
    UserActivation& activation_;
    Clock clock_;
    std::vector<SignalConnection> connections_;
};

}  // namespace qv::shell::gtk
