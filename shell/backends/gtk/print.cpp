#include "print.hpp"

#include "gobject_ptr.hpp"

namespace qv::shell::gtk {

void print_page(WebKitWebView* view, GtkWindow* parent) {
    auto operation = adopt(webkit_print_operation_new(view));
    const WebKitPrintOperationResponse response =
        webkit_print_operation_run_dialog(operation.get(), parent);
    if (response != WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) return;
    // The operation lives until the pages are printed (or printing failed).
    g_signal_connect(operation.release(), "finished", G_CALLBACK(g_object_unref), nullptr);
}

}  // namespace qv::shell::gtk
