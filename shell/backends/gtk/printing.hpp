// Printing a window's page: the print dialog is a modal dialog of the window, never a
// window of its own.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace qv::shell::gtk {

// Shows the print dialog for the page of `view`, modal to `window`, and prints what the
// user chooses. For the user's own request (a key or a menu); it asks no gesture.
void print_page(GtkWindow* window, WebKitWebView* view);

// Runs `operation`'s dialog the same way: modal to `window`.
void run_print_dialog(GtkWindow* window, WebKitPrintOperation* operation);

}  // namespace qv::shell::gtk
