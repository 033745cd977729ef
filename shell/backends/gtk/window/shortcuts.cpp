#include "window/shortcuts.hpp"

#include <optional>
#include <utility>

namespace qv::shell::gtk {

namespace {

struct Binding {
    guint keyval;
    guint modifiers;
    Shortcut shortcut;
    bool before_page = false;
};

constexpr guint ctrl = GDK_CONTROL_MASK;
constexpr guint shift = GDK_SHIFT_MASK;
constexpr guint alt = GDK_MOD1_MASK;

// Key values are matched in lower case: Shift+Ctrl+G arrives as G.
constexpr Binding bindings[] = {
    {GDK_KEY_f, ctrl, Shortcut::find},
    {GDK_KEY_F3, 0, Shortcut::find_next},
    {GDK_KEY_g, ctrl, Shortcut::find_next},
    {GDK_KEY_F3, shift, Shortcut::find_previous},
    {GDK_KEY_g, ctrl | shift, Shortcut::find_previous},
    {GDK_KEY_F5, 0, Shortcut::reload},
    {GDK_KEY_r, ctrl, Shortcut::reload},
    {GDK_KEY_F5, shift, Shortcut::reload_bypassing_cache},
    {GDK_KEY_r, ctrl | shift, Shortcut::reload_bypassing_cache},
    {GDK_KEY_p, ctrl, Shortcut::print},
    {GDK_KEY_Left, alt, Shortcut::back, true},
    {GDK_KEY_Right, alt, Shortcut::forward, true},
};

// The X11 numbers of the mouse's back and forward buttons.
constexpr guint back_button = 8;
constexpr guint forward_button = 9;

// The shortcut of a key with the given modifiers, if it has one. `before_page` asks for the
// keys taken before the page, otherwise for those the page may keep.
std::optional<Shortcut> key_shortcut(guint keyval, GdkModifierType state, bool before_page) {
    const guint modifiers = state & gtk_accelerator_get_default_mod_mask();
    const guint key = gdk_keyval_to_lower(keyval);
    for (const Binding& binding : bindings) {
        if (binding.keyval == key && binding.modifiers == modifiers &&
            binding.before_page == before_page) {
            return binding.shortcut;
        }
    }
    return std::nullopt;
}

}  // namespace

Shortcuts::Shortcuts(WebKitWebView* view, PrintDialog print, std::function<void()> reload_lost_page)
    : view_(view),
      print_dialog_(std::move(print)),
      find_bar_(view),
      reload_lost_page_(std::move(reload_lost_page)) {
    connections_.emplace_back(view, "key-press-event", G_CALLBACK(&Shortcuts::on_key_before_page),
                              this);
    // The view's own handler sends a key to the page and stops it there; a key the page
    // did not handle comes back through the view, and only then reaches this handler.
    connections_.emplace_back(view, "key-press-event", G_CALLBACK(&Shortcuts::on_key_after_page),
                              this, G_CONNECT_AFTER);
    connections_.emplace_back(view, "button-press-event", G_CALLBACK(&Shortcuts::on_button), this);
    // Keys in the find bar that its entry leaves alone.
    connections_.emplace_back(find_bar_.widget(), "key-press-event",
                              G_CALLBACK(&Shortcuts::on_find_bar_key), this);
}

void Shortcuts::run(Shortcut shortcut) {
    switch (shortcut) {
        case Shortcut::find:
            find_bar_.open();
            break;
        case Shortcut::find_next:
            find_bar_.next();
            break;
        case Shortcut::find_previous:
            find_bar_.previous();
            break;
        case Shortcut::reload:
        case Shortcut::reload_bypassing_cache:
            if (page_gone_) {
                reload_lost_page_();
            } else if (shortcut == Shortcut::reload) {
                webkit_web_view_reload(view_);
            } else {
                webkit_web_view_reload_bypass_cache(view_);
            }
            break;
        case Shortcut::back:
            webkit_web_view_go_back(view_);
            break;
        case Shortcut::forward:
            webkit_web_view_go_forward(view_);
            break;
        case Shortcut::print:
            // One print dialog at a time, the page's included.
            if (!print_.pending() && !print_dialog_.is_open()) {
                print_.set(g_idle_add(&Shortcuts::on_print, this));
            }
            break;
    }
}

gboolean Shortcuts::on_key_before_page(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* self = static_cast<Shortcuts*>(data);
    const auto state = static_cast<GdkModifierType>(event->state);
    auto shortcut = key_shortcut(event->keyval, state, true);
    if (!shortcut && self->page_gone_) shortcut = key_shortcut(event->keyval, state, false);
    if (!shortcut) return FALSE;
    self->run(*shortcut);
    return TRUE;
}

gboolean Shortcuts::on_key_after_page(GtkWidget*, GdkEventKey* event, gpointer data) {
    const auto shortcut =
        key_shortcut(event->keyval, static_cast<GdkModifierType>(event->state), false);
    if (!shortcut) return FALSE;
    static_cast<Shortcuts*>(data)->run(*shortcut);
    return TRUE;
}

gboolean Shortcuts::on_find_bar_key(GtkWidget*, GdkEventKey* event, gpointer data) {
    const auto state = static_cast<GdkModifierType>(event->state);
    auto shortcut = key_shortcut(event->keyval, state, false);
    if (!shortcut) shortcut = key_shortcut(event->keyval, state, true);
    if (!shortcut) return FALSE;
    static_cast<Shortcuts*>(data)->run(*shortcut);
    return TRUE;
}

gboolean Shortcuts::on_button(GtkWidget*, GdkEventButton* event, gpointer data) {
    if (event->type != GDK_BUTTON_PRESS) return FALSE;
    auto* self = static_cast<Shortcuts*>(data);
    if (event->button == back_button) {
        self->run(Shortcut::back);
        return TRUE;
    }
    if (event->button == forward_button) {
        self->run(Shortcut::forward);
        return TRUE;
    }
    return FALSE;
}

gboolean Shortcuts::on_print(gpointer data) {
    auto* self = static_cast<Shortcuts*>(data);
    self->print_.forget();
    if (!gtk_widget_get_mapped(GTK_WIDGET(self->view_))) return G_SOURCE_REMOVE;
    // The dialog's loop may end this window and this object: nothing of them is touched
    // once it returns.
    const PrintDialog print = self->print_dialog_;
    print.print_page(self->view_);
    return G_SOURCE_REMOVE;
}

void Shortcuts::page_committed() {
    page_gone_ = false;
    find_bar_.page_changed();
}

void Shortcuts::web_process_ended() {
    page_gone_ = true;
    find_bar_.page_changed();
}

}  // namespace qv::shell::gtk
