#include "printing.hpp"

#include "gobject_ptr.hpp"

namespace qv::shell::gtk {

void run_print_dialog(GtkWindow* window, WebKitPrintOperation* operation) {
    // WebKit makes the dialog transient for `window`, modal, and runs it to its end.
    webkit_print_operation_run_dialog(operation, window);
}

void print_page(GtkWindow* window, WebKitWebView* view) {
    auto operation = adopt(webkit_print_operation_new(view));
    if (webkit_print_operation_run_dialog(operation.get(), window) !=
        WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
        return;
    }
    // The operation lives until the pages are printed (or printing failed).
    g_signal_connect(operation.release(), "finished", G_CALLBACK(g_object_unref), nullptr);
}

}  // namespace qv::shell::gtk
