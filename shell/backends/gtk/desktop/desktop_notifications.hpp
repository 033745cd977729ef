// A page's notifications on the desktop, through the desktop's notification service
// (org.freedesktop.Notifications, the Desktop Notifications Specification) over the session
// bus, with the program's name and icon. One from a page of another origin than the
// application's own names that origin on its body's first line; the title goes out as
// plain text, the body escaped (the specification lets a service read the body as
// markup). Clicking one raises the window and fires the page's onclick; one closed on the
// desktop fires the page's onclose; one the page closes leaves the desktop, and so do all
// of a page that is gone (another document, a crashed web process, the window closed).
// With no service on the bus, nothing is shown and that is said once on standard error.
//
// A page decides how many notifications it makes: a window keeps at most `max_live` on the
// desktop (a new one closes the oldest) and shows them at a bounded rate
// (notification_rate, rate_limiter.hpp); what it drops is said once.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/session_bus.hpp"
#include "origin.hpp"
#include "page_authority.hpp"
#include "rate_limiter.hpp"
#include "said_once.hpp"
#include "support/clock.hpp"
#include "support/gobject_ptr.hpp"
#include "support/signal_connection.hpp"

namespace qv::shell::gtk {

class DesktopNotifications {
  public:
    static constexpr std::size_t max_live = 8;

    // `app_address`: the application's first address, whose origin is the application's.
    // `bus` is the window's; it outlives this object.
    DesktopNotifications(GtkWindow* window, WebKitWebView* view, std::string_view app_address,
                         SessionBus& bus, Clock clock);
    ~DesktopNotifications();
    DesktopNotifications(const DesktopNotifications&) = delete;
    DesktopNotifications& operator=(const DesktopNotifications&) = delete;

    // A top-level document of `address` was committed: the notifications of the one before
    // leave the desktop.
    void page_committed(const Origin& origin);
    // The page is gone (the web process ended): so are its notifications.
    void page_gone();

  private:
    struct Live {
        GObjectPtr<WebKitNotification> page;
        // The service's id; 0 until it answered Notify.
        std::uint32_t desktop_id = 0;
        SignalConnection closed;
    };

    [[nodiscard]] shell::DocumentPlace place() const;
    bool connect_bus();
    void show(WebKitNotification* notification);
    void shown(WebKitNotification* notification, GVariant* reply);
    void failed(WebKitNotification* notification, const GError* error);
    void page_closed(WebKitNotification* notification);
    void desktop_signal(const char* name, GVariant* parameters);
    void close_on_desktop(std::uint32_t desktop_id);
    std::deque<Live>::iterator find_page(WebKitNotification* notification);
    std::deque<Live>::iterator find_desktop(std::uint32_t desktop_id);

    static gboolean on_show(WebKitWebView*, WebKitNotification* notification, gpointer self);
    static void on_page_closed(WebKitNotification* notification, gpointer self);
    static void on_notify_reply(GObject* bus, GAsyncResult* result, gpointer data);
    static void on_desktop_signal(GDBusConnection*, const char* sender, const char* path,
                                  const char* interface, const char* name, GVariant* parameters,
                                  gpointer self);

    GtkWindow* window_;
    Origin app_origin_;
    // The origin of the document the top-level frame shows (committed), whose
    // notifications these are.
    Origin origin_;
    SessionBus& session_;
    Clock clock_;
    // The bus, once a page showed something: most pages never do.
    GDBusConnection* bus_ = nullptr;
    // Cancelled when the window goes, so that no late answer reaches this object.
    GObjectPtr<GCancellable> cancel_;
    RateLimiter limiter_{notification_rate.limits};
    std::deque<Live> live_;
    std::vector<guint> subscriptions_;
    SaidOnce no_service_{"notifications: "};
    SaidOnce dropped_{"notifications: "};
    std::vector<SignalConnection> connections_;
};

}  // namespace qv::shell::gtk
