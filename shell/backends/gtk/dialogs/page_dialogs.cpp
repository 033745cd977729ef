/*
 * Ties the view's print, file chooser and colour chooser signals to one gate, may_open(), which
 * judges a request by the user's latest act in the page. An admitted chooser is left to the
 * engine's own dialog, and a refused one is cancelled here. Printing differs: on_print() runs the
 * window's shared PrintDialog itself and claims the signal either way.
 */
#include "dialogs/page_dialogs.hpp"

#include <utility>

#include "support/e2e_probe.hpp"

namespace qv::shell::gtk {

PageDialogs::PageDialogs(WebKitWebView* view, PrintDialog print, UserActivation& activation,
                         Clock clock)
    : print_(std::move(print)), activation_(activation), clock_(clock) {
    connections_.emplace_back(view, "print", G_CALLBACK(&PageDialogs::on_print), this);
    connections_.emplace_back(view, "run-file-chooser", G_CALLBACK(&PageDialogs::on_file_chooser),
                              this);
    connections_.emplace_back(view, "run-color-chooser", G_CALLBACK(&PageDialogs::on_color_chooser),
                              this);
}

bool PageDialogs::may_open(Request request, const char* what) {
    const Act act = activation_.unnamed_act(clock_.now());
    const bool asks = judge(request, activation_.place(), act) == Answer::asks;
    // A fresh act is spent even when the request is refused. It is read and judged first, since
    // consuming it earlier would leave judge() nothing to go by.
    if (act == Act::fresh) activation_.consume();
    // A page may ask to print every few milliseconds: only the choosers are reported.
    if (request != Request::print) e2e_probe(asks ? "dialog opened" : "dialog refused", what);
    return asks;
}

gboolean PageDialogs::on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
    auto* self = static_cast<PageDialogs*>(data);
    // may_open() comes first, so a request made while a print dialog is open still spends a fresh
    // act.
    if (self->may_open(Request::print, "print") && !self->print_.is_open()) {
        // The dialog's loop may end this object: `print` is a copy.
        const PrintDialog print = self->print_;
        print.run(operation);
    }
    return TRUE;  // handled: no dialog of the engine's own
}

gboolean PageDialogs::on_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request,
                                      gpointer data) {
    if (static_cast<PageDialogs*>(data)->may_open(Request::chooser, "file chooser")) {
        return FALSE;  // the engine's own dialog
    }
    // Returning TRUE keeps the engine's chooser away, so the request has to be ended here.
    webkit_file_chooser_request_cancel(request);
    return TRUE;
}

gboolean PageDialogs::on_color_chooser(WebKitWebView*, WebKitColorChooserRequest* request,
                                       gpointer data) {
    if (static_cast<PageDialogs*>(data)->may_open(Request::chooser, "colour picker")) {
        return FALSE;
    }
    webkit_color_chooser_request_cancel(request);
    return TRUE;
}

}  // namespace qv::shell::gtk
