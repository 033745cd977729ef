#include "page_dialogs.hpp"

#include <utility>

namespace qv::shell::gtk {

namespace {

// How long a gesture lets a page open the print dialog.
constexpr gint64 gesture_lifetime = G_USEC_PER_SEC;

// The mouse's back and forward buttons go back and forward (shortcuts.hpp).
constexpr guint last_click_button = 3;

// Whether a key press is the user typing: a key that enters a character (Enter and Tab
// among them) without Control, Alt or Super. A modifier alone, Escape and shortcuts are
// not.
bool types(const GdkEventKey& key) {
    if (key.is_modifier != 0) return false;
    constexpr guint shortcut_modifiers = GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK;
    if ((key.state & shortcut_modifiers) != 0) return false;
    const gunichar character = gdk_keyval_to_unicode(key.keyval);
    return g_unichar_isprint(character) || character == '\r' || character == '\t';
}

bool is_gesture(const GdkEvent* event) {
    switch (gdk_event_get_event_type(event)) {
        case GDK_BUTTON_PRESS:
            return event->button.button <= last_click_button;
        case GDK_KEY_PRESS:
            return types(event->key);
        case GDK_TOUCH_BEGIN:
            return true;
        default:
            return false;
    }
}

}  // namespace

PageDialogs::PageDialogs(WebKitWebView* view, PrintDialog print) : print_(std::move(print)) {
    for (const char* input : {"button-press-event", "key-press-event", "touch-event"})
        connections_.emplace_back(view, input, G_CALLBACK(&PageDialogs::on_input), this);
    connections_.emplace_back(view, "print", G_CALLBACK(&PageDialogs::on_print), this);
}

gboolean PageDialogs::on_input(GtkWidget*, GdkEvent* event, gpointer data) {
    if (is_gesture(event)) static_cast<PageDialogs*>(data)->gesture_at_ = g_get_monotonic_time();
    return GDK_EVENT_PROPAGATE;
}

gboolean PageDialogs::on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
    auto* self = static_cast<PageDialogs*>(data);
    const gint64 at = std::exchange(self->gesture_at_, 0);
    if (at != 0 && g_get_monotonic_time() - at <= gesture_lifetime && !self->print_.is_open()) {
        // The dialog's loop may end this object: `print` is a copy.
        const PrintDialog print = self->print_;
        print.run(operation);
    }
    return TRUE;  // handled: no dialog of the engine's own
}

}  // namespace qv::shell::gtk
