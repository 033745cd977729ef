// Printing a web view's page through WebKit's print dialog.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace qv::shell::gtk {

// Runs the print dialog, modal to `parent`, and prints what the user chose. Returns when
// the dialog is closed; printing goes on after that.
void print_page(WebKitWebView* view, GtkWindow* parent);

}  // namespace qv::shell::gtk
