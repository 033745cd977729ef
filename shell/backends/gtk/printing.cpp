#include "printing.hpp"

#include "gobject_ptr.hpp"

namespace qv::shell::gtk {

void run_print_dialog(GtkWindow* window, WebKitPrintOperation* operation) {
    // WebKit makes the dialog transient for `window`, modal, and runs it to its end.
    webkit_print_operation_run_dialog(operation, window);
}

void print_page(GtkWindow* window, WebKitWebView* view) {
    auto operation = adopt(webkit_print_operation_new(view));
    run_print_dialog(window, operation.get());
}

}  // namespace qv::shell::gtk
