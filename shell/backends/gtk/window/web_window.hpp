// A top-level GTK window whose whole client area is a WebKit web view.
//
// The window alone hears the engine's page lifecycle (the view's load, commit, failure and
// web-process signals) and tells its features, each in a fixed order that web_window.cpp
// gives and explains: a top-level load started, a top-level document committed (with its
// address, and its origin made once for every feature), a top-level load finished, the web process
// stopped or started answering, the web process ended, the window closes. No feature connects to
// those signals itself, so none depends on the order in which the features happened to be made.
#pragma once

#include <gtk/gtk.h>
#include <sys/types.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend.hpp"
#include "desktop/desktop_notifications.hpp"
#include "desktop/session_bus.hpp"
#include "dialogs/authentication.hpp"
#include "dialogs/page_dialogs.hpp"
#include "downloads/downloads.hpp"
#include "navigation/frame_watch.hpp"
#include "navigation/held_navigations.hpp"
#include "permissions/permission_prompt.hpp"
#include "recovery/crash_recovery.hpp"
#include "recovery/hung_page_bar.hpp"
#include "recovery/offline_recovery.hpp"
#include "said_once.hpp"
#include "support/clock.hpp"
#include "support/gobject_ptr.hpp"
#include "support/signal_connection.hpp"
#include "window/pinch_guard.hpp"
#include "window/shortcuts.hpp"

namespace qv::shell::gtk {

class WebWindow final : public backend::NativeWindow {
  public:
    // `user_umask`: the umask the program was started with, for the user's documents.
    static std::unique_ptr<WebWindow> create(WebKitWebContext* context,
                                             const backend::WindowSpec& spec,
                                             backend::WindowEvents& events, mode_t user_umask,
                                             Clock clock);
    // Only create() can make the key, so windows are always made through it.
    class Key {
        friend class WebWindow;
        Key() = default;
    };
    WebWindow(Key, backend::WindowEvents& events, bool centered, Clock clock);
    ~WebWindow() override;
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

  private:
    // The hand-off a navigation earns if it turns out to be the top-level document's.
    using Pending = std::optional<std::string>;

    void decide_navigation(WebKitPolicyDecision* decision);
    void decide_redirect(WebKitPolicyDecision* decision, const std::string& address);
    [[nodiscard]] bool gesture_borrowed(std::string_view address) const;
    bool hold(held::Table<Pending>& table, const std::string& address, Pending handoff,
              std::int64_t now);
    bool top_load_failed(std::string_view failing);
    void unheld_load_started();
    void framebusting_stopped();
    void reload_hung_page();
    void reload_lost_page();
    void load_shown_again(const std::string& address);

    // The page's lifecycle, told to the features (web_window.cpp).
    void load_started();
    void committed(std::string_view address);
    void load_finished();
    void web_process_answers(bool answering);
    void web_process_ended(WebKitWebProcessTerminationReason reason);
    void closing() noexcept;

    void build_view(WebKitWebContext* context, const backend::WindowSpec& spec, mode_t user_umask);
    void place(const backend::WindowSpec& spec);
    void disconnect() noexcept;

    static gboolean on_press(GtkWidget*, GdkEvent* event, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self);
    static void on_uri_changed(GObject* view, GParamSpec*, gpointer self);
    static void on_responsive(GObject* view, GParamSpec*, gpointer self);
    static void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                              gpointer self);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                                      WebKitScriptMessageReply* reply, gpointer self);
    static gboolean on_map(GtkWidget* window, GdkEvent*, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);

    backend::WindowEvents& events_;
    Clock clock_;
    // The toplevel belongs to GTK's list of toplevels; null once destroyed.
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GObjectPtr<WebKitUserContentManager> content_;
    // The address of the document now shown in the top-level frame, as the engine
    // reports it; the source of every bridge message.
    std::string committed_uri_;
    bool provisional_ = false;
    bool centered_ = false;
    // The web process holds back requests for us (navigation_guard.cpp).
    bool guarded_ = false;
    // The engine reports the top-level document's own navigations (frame_watch.hpp).
    bool navigation_api_ = false;
    // Cancelled navigations let go to the web process to be held back if top-level: only
    // those that earned a hand-off then.
    held::Table<Pending> held_;
    // Navigations let go that must not take the window if top-level: any frame's that
    // nobody can tell from a frame of another origin acting without the user. Pages start
    // many, so they have a table of their own, larger (what it refuses is cancelled).
    held::Table<Pending> framebusting_{held::max_entries * 8, held::max_bytes * 4};
    // Said once for each top-level document, however often its frames try.
    SaidOnce framebusting_said_;
    // The address of the load the shell starts itself (the first address, the offline page
    // standing in for a failed one), whose navigation is the shell's own.
    std::string shells_load_;
    // Redirects cancelled while a top-level load was in progress: the top-level load's
    // own if it fails for them.
    held::Table<Pending> cancelled_redirects_;
    // The features' bus; it outlives them.
    SessionBus bus_;
    // Live while the view is; released before it goes.
    std::optional<FrameWatch> watch_;
    std::optional<OfflineRecovery> offline_;
    std::optional<CrashRecovery> crash_;
    std::unique_ptr<Downloads> downloads_;
    std::optional<PageDialogs> dialogs_;
    std::optional<AuthenticationPrompts> authentication_;
    std::optional<PinchGuard> pinch_;
    std::optional<HungPageBar> hung_;
    std::optional<PermissionPrompt> permissions_;
    std::optional<DesktopNotifications> notifications_;
    std::unique_ptr<Shortcuts> shortcuts_;
    // Last: they go first, before what they point at.
    SignalConnection mapped_;
    std::vector<SignalConnection> connections_;
};

}  // namespace qv::shell::gtk
