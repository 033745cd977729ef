#include "desktop/desktop_notifications.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include "support/e2e_probe.hpp"
#include "support/page_origin.hpp"

namespace qv::shell::gtk {

namespace {

constexpr const char* service = "org.freedesktop.Notifications";
constexpr const char* object_path = "/org/freedesktop/Notifications";
constexpr const char* interface = "org.freedesktop.Notifications";
// Without a timeout of its own a call waits for a service that does not answer as long
// as D-Bus lets it (25 s); a notification later than this is no use.
constexpr int call_timeout_ms = 5000;

// Everything Notify's answer needs; the answer owns it.
struct PendingNotify {
    DesktopNotifications* self;
    GObjectPtr<WebKitNotification> notification;
};

// More than a notification shows: a page's megabytes stop here rather than in the
// desktop's service.
constexpr glong max_characters = 1000;

// `text` as valid UTF-8 (D-Bus strings must be) of at most max_characters characters.
GCharPtr shown_text(const char* text) {
    const GCharPtr valid(g_utf8_make_valid(text != nullptr ? text : "", -1));
    return GCharPtr(
        g_utf8_substring(valid.get(), 0, std::min(g_utf8_strlen(valid.get(), -1), max_characters)));
}

// The body as plain text: a service that reads markup in bodies would otherwise take the
// page's "<a href=…>" for its own. `sender`, when not empty, is its first line.
GCharPtr plain_body(const std::string& sender, const char* body) {
    const std::string text = sender.empty() ? std::string(body != nullptr ? body : "")
                                            : sender + "\n" + (body != nullptr ? body : "");
    return GCharPtr(g_markup_escape_text(shown_text(text.c_str()).get(), -1));
}

// The title as plain text on any service: the specification has it plain, yet some
// services read markup in it, where an escape would show as "&lt;" on the others. What
// markup is made of gives way to the full-width forms of the same characters, and a line
// break to a space (the title is one line).
std::string plain_title(const char* title) {
    const GCharPtr valid = shown_text(title);
    std::string out;
    for (const char* p = valid.get(); *p != '\0'; ++p) {
        switch (*p) {
            case '<':
                out += "\uFF1C";
                break;
            case '>':
                out += "\uFF1E";
                break;
            case '&':
                out += "\uFF06";
                break;
            case '\n':
            case '\r':
                out += ' ';
                break;
            default:
                out += *p;
        }
    }
    return out;
}

}  // namespace

DesktopNotifications::DesktopNotifications(GtkWindow* window, WebKitWebView* view,
                                           std::string_view app_address, SessionBus& bus,
                                           Clock clock)
    : window_(window),
      app_origin_(Origin::of(app_address)),
      session_(bus),
      clock_(clock),
      cancel_(adopt(g_cancellable_new())) {
    connections_.emplace_back(view, "show-notification", G_CALLBACK(&DesktopNotifications::on_show),
                              this);
}

bool DesktopNotifications::connect_bus() {
    if (bus_ != nullptr) return true;
    // The window asks once: without a bus, not again for each notification.
    bus_ = session_.get();
    if (bus_ == nullptr) {
        no_service_.say("no session bus (" + session_.error() +
                        "): page notifications are not shown on the desktop");
        return false;
    }
    for (const char* name : {"ActionInvoked", "NotificationClosed"}) {
        subscriptions_.push_back(g_dbus_connection_signal_subscribe(
            bus_, service, interface, name, object_path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            &DesktopNotifications::on_desktop_signal, this, nullptr));
    }
    return true;
}

DesktopNotifications::~DesktopNotifications() {
    connections_.clear();
    g_cancellable_cancel(cancel_.get());
    for (const guint id : subscriptions_)
        g_dbus_connection_signal_unsubscribe(bus_, id);
    // Nothing is left on the desktop to click for a window that is gone.
    for (Live& live : live_) {
        live.closed.reset();
        if (live.desktop_id != 0) close_on_desktop(live.desktop_id);
    }
    if (bus_ != nullptr) g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
}

// The engine names no document for a notification, and refuses notifications to frames of
// other origins than the top-level document's: a notification is of the top-level
// document's origin, and named as that document is.
shell::DocumentPlace DesktopNotifications::place() const {
    return {.depth = 0, .app_origin = origin_.same_as(app_origin_)};
}

void DesktopNotifications::show(WebKitNotification* notification) {
    if (shell::judge(shell::Request::notification, place(), shell::Act::none) !=
        shell::Answer::allowed) {
        webkit_notification_close(notification);
        return;
    }
    // The bus only once a page shows something: most pages never do.
    if (!connect_bus()) {
        webkit_notification_close(notification);
        return;
    }
    if (limiter_.admit({}, clock_.now()) != RateLimiter::Admission::admitted) {
        dropped_.say(rate_drop_report(notification_rate));
        webkit_notification_close(notification);
        return;
    }
    if (live_.size() >= max_live) {
        Live oldest = std::move(live_.front());
        live_.pop_front();
        oldest.closed.reset();
        if (oldest.desktop_id != 0) close_on_desktop(oldest.desktop_id);
        webkit_notification_close(oldest.page.get());
    }
    live_.push_back(
        {.page = retain(notification),
         .desktop_id = 0,
         .closed = SignalConnection(notification, "closed",
                                    G_CALLBACK(&DesktopNotifications::on_page_closed), this)});

    const char* product = g_get_application_name();
    const char* program = g_get_prgname();
    const GCharPtr body =
        plain_body(shell::named_by_origin(place()) ? origin_.serialization() : std::string(),
                   webkit_notification_get_body(notification));
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    // "default" is the notification's own click; its label is not shown.
    g_variant_builder_add(&actions, "s", "default");
    g_variant_builder_add(&actions, "s", product != nullptr ? product : "");
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    if (program != nullptr)
        g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(program));
    const std::string title = plain_title(webkit_notification_get_title(notification));
    auto pending = std::make_unique<PendingNotify>(PendingNotify{this, retain(notification)});
    g_dbus_connection_call(bus_, service, object_path, interface, "Notify",
                           g_variant_new("(susssasa{sv}i)", product != nullptr ? product : "", 0u,
                                         program != nullptr ? program : "", title.c_str(),
                                         body.get(), &actions, &hints, -1),
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, call_timeout_ms,
                           cancel_.get(), &DesktopNotifications::on_notify_reply,
                           pending.release());
}

void DesktopNotifications::shown(WebKitNotification* notification, GVariant* reply) {
    std::uint32_t id = 0;
    g_variant_get(reply, "(u)", &id);
    const auto live = find_page(notification);
    if (live == live_.end()) {
        // The page closed it (or a newer one pushed it out) while the service was asked.
        close_on_desktop(id);
        return;
    }
    live->desktop_id = id;
    e2e_probe("notification shown", std::to_string(id));
}

void DesktopNotifications::failed(WebKitNotification* notification, const GError* error) {
    const auto live = find_page(notification);
    if (live != live_.end()) {
        Live gone = std::move(*live);
        live_.erase(live);
        gone.closed.reset();
        webkit_notification_close(gone.page.get());
    }
    no_service_.say(std::string("no desktop notification service answered (") + error->message +
                    "): page notifications are not shown on the desktop");
}

void DesktopNotifications::page_closed(WebKitNotification* notification) {
    const auto live = find_page(notification);
    if (live == live_.end()) return;
    const std::uint32_t id = live->desktop_id;
    live_.erase(live);
    if (id != 0) close_on_desktop(id);
}

void DesktopNotifications::desktop_signal(const char* name, GVariant* parameters) {
    std::uint32_t id = 0;
    const bool invoked = g_str_equal(name, "ActionInvoked");
    const char* action = nullptr;
    if (invoked) {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
        g_variant_get(parameters, "(u&s)", &id, &action);
    } else {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) return;
        g_variant_get(parameters, "(uu)", &id, nullptr);
    }
    const auto live = find_desktop(id);
    if (live == live_.end()) return;
    if (invoked) {
        if (!g_str_equal(action, "default")) return;
        gtk_window_present_with_time(window_, GDK_CURRENT_TIME);
        webkit_notification_clicked(live->page.get());
        return;
    }
    // Taken out first: closing it for the page would otherwise ask the desktop again.
    Live gone = std::move(*live);
    live_.erase(live);
    gone.closed.reset();
    webkit_notification_close(gone.page.get());
}

// Its notifications leave the desktop with the page; the engine is told they closed.
void DesktopNotifications::page_gone() {
    std::deque<Live> gone;
    gone.swap(live_);
    for (Live& live : gone) {
        live.closed.reset();
        if (live.desktop_id != 0) close_on_desktop(live.desktop_id);
        webkit_notification_close(live.page.get());
    }
}

void DesktopNotifications::page_committed(const Origin& origin) {
    page_gone();
    origin_ = origin;
}

void DesktopNotifications::close_on_desktop(std::uint32_t desktop_id) {
    g_dbus_connection_call(bus_, service, object_path, interface, "CloseNotification",
                           g_variant_new("(u)", desktop_id), nullptr, G_DBUS_CALL_FLAGS_NONE,
                           call_timeout_ms, nullptr, nullptr, nullptr);
}

std::deque<DesktopNotifications::Live>::iterator DesktopNotifications::find_page(
    WebKitNotification* notification) {
    return std::ranges::find_if(
        live_, [notification](const Live& live) { return live.page.get() == notification; });
}

std::deque<DesktopNotifications::Live>::iterator DesktopNotifications::find_desktop(
    std::uint32_t desktop_id) {
    if (desktop_id == 0) return live_.end();
    return std::ranges::find_if(
        live_, [desktop_id](const Live& live) { return live.desktop_id == desktop_id; });
}

gboolean DesktopNotifications::on_show(WebKitWebView*, WebKitNotification* notification,
                                       gpointer self) {
    static_cast<DesktopNotifications*>(self)->show(notification);
    return TRUE;
}

void DesktopNotifications::on_page_closed(WebKitNotification* notification, gpointer self) {
    static_cast<DesktopNotifications*>(self)->page_closed(notification);
}

void DesktopNotifications::on_notify_reply(GObject* bus, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<PendingNotify> pending(static_cast<PendingNotify*>(data));
    ErrorOut error;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out());
    if (reply == nullptr) {
        // The window is gone: nothing of it may be touched.
        if (g_error_matches(*error.out(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
        pending->self->failed(pending->notification.get(), *error.out());
        return;
    }
    pending->self->shown(pending->notification.get(), reply);
    g_variant_unref(reply);
}

void DesktopNotifications::on_desktop_signal(GDBusConnection*, const char*, const char*,
                                             const char*, const char* name, GVariant* parameters,
                                             gpointer self) {
    static_cast<DesktopNotifications*>(self)->desktop_signal(name, parameters);
}

}  // namespace qv::shell::gtk
