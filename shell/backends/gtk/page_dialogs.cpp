#include "page_dialogs.hpp"

#include <utility>

#include "printing.hpp"

namespace qv::shell::gtk {

namespace {

// How long a gesture lets a page open a dialog, as browsers keep a page's transient
// activation for a few seconds.
constexpr gint64 gesture_lifetime = 5 * G_USEC_PER_SEC;

}  // namespace

PageDialogs::PageDialogs(GtkWindow* window, WebKitWebView* view) : window_(window), view_(view) {
    for (const char* input : {"button-press-event", "key-press-event", "touch-event"})
        connections_.emplace_back(view_, input, G_CALLBACK(&PageDialogs::on_input), this);
    connections_.emplace_back(view_, "print", G_CALLBACK(&PageDialogs::on_print), this);
}

gboolean PageDialogs::on_input(GtkWidget*, GdkEvent* event, gpointer data) {
    auto* self = static_cast<PageDialogs*>(data);
    const GdkEventType type = gdk_event_get_event_type(event);
    if (type == GDK_BUTTON_PRESS || type == GDK_KEY_PRESS || type == GDK_TOUCH_BEGIN) {
        self->gesture_at_ = g_get_monotonic_time();
    }
    return GDK_EVENT_PROPAGATE;
}

gboolean PageDialogs::on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
    auto* self = static_cast<PageDialogs*>(data);
    const gint64 at = std::exchange(self->gesture_at_, 0);
    if (at != 0 && g_get_monotonic_time() - at <= gesture_lifetime) {
        run_print_dialog(self->window_, operation);
    }
    return TRUE;  // handled: no dialog of the engine's own
}

}  // namespace qv::shell::gtk
