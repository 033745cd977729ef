// A GTK module that the end-to-end tests load into the program (GTK_MODULES) to tap its
// web view with a finger, which xdotool cannot do under Xvfb (its server has no touch
// device): GDK_TOUCH_BEGIN, then GDK_TOUCH_END, through gtk_main_do_event as GDK hands a
// touchscreen's events over. The test writes "x y", a place in the view, into the file
// that QV_E2E_TAP names; the module takes the file away when it taps.
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "support/gobject_ptr.hpp"

namespace {

using qv::shell::gtk::GCharPtr;

constexpr guint poll_ms = 50;
// Between the finger's landing and its lifting: a tap, not a long press.
constexpr guint tap_ms = 60;

struct EventFree {
    void operator()(GdkEvent* event) const noexcept { gdk_event_free(event); }
};

struct Tap {
    double x = 0;
    double y = 0;
    guint sequence = 0;
};

GtkWidget* find_view(GtkWidget* widget) {
    if (WEBKIT_IS_WEB_VIEW(widget)) return widget;
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* child = children; child && !found; child = child->next) {
        found = find_view(GTK_WIDGET(child->data));
    }
    g_list_free(children);
    return found;
}

GtkWidget* the_view() {
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* window = windows; window && !found; window = window->next) {
        found = find_view(GTK_WIDGET(window->data));
    }
    g_list_free(windows);
    return found;
}

void touch(GdkEventType type, const Tap& tap) {
    GtkWidget* view = the_view();
    if (!view || !gtk_widget_get_window(view)) return;
    const std::unique_ptr<GdkEvent, EventFree> event(gdk_event_new(type));
    GdkEventTouch& touch = event->touch;
    touch.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(view)));
    touch.time = static_cast<guint32>(g_get_monotonic_time() / 1000);
    touch.x = tap.x;
    touch.y = tap.y;
    touch.sequence = static_cast<GdkEventSequence*>(GUINT_TO_POINTER(tap.sequence));
    // As GDK marks a touchscreen's first finger, the one the pointer follows.
    touch.emulating_pointer = TRUE;
    GdkDevice* pointer =
        gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    gdk_event_set_device(event.get(), pointer);
    gdk_event_set_source_device(event.get(), pointer);
    gtk_main_do_event(event.get());
}

std::optional<Tap> take_tap(const char* path) {
    gchar* contents = nullptr;
    if (!g_file_get_contents(path, &contents, nullptr, nullptr)) return std::nullopt;
    const GCharPtr text(contents);
    (void)g_remove(path);
    Tap tap;
    if (std::sscanf(text.get(), "%lf %lf", &tap.x, &tap.y) != 2) return std::nullopt;
    return tap;
}

// What the module keeps for the program's life: the file it watches, the taps so far.
struct Watch {
    std::string path;
    guint taps = 0;
};

gboolean lift(gpointer tap) {
    touch(GDK_TOUCH_END, *static_cast<const Tap*>(tap));
    return G_SOURCE_REMOVE;
}

gboolean poll(gpointer data) {
    auto& watch = *static_cast<Watch*>(data);
    // GTK loads the module into the engine's web processes too, which have no window: the
    // tap is the program's to take.
    if (!the_view()) return G_SOURCE_CONTINUE;
    if (std::optional<Tap> tap = take_tap(watch.path.c_str())) {
        tap->sequence = ++watch.taps;
        touch(GDK_TOUCH_BEGIN, *tap);
        g_timeout_add_full(
            G_PRIORITY_DEFAULT, tap_ms, &lift, std::make_unique<Tap>(*tap).release(),
            +[](gpointer done) { std::unique_ptr<Tap>(static_cast<Tap*>(done)); });
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void gtk_module_init(gint*, gchar***) {
    const char* path = g_getenv("QV_E2E_TAP");
    if (!path) return;
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, poll_ms, &poll, std::make_unique<Watch>(Watch{.path = path}).release(),
        +[](gpointer done) { std::unique_ptr<Watch>(static_cast<Watch*>(done)); });
}
