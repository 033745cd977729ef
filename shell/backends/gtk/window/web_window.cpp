#include "window/web_window.hpp"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string_view>
#include <utility>

#include "origin.hpp"
#include "permissions/permission_profile.hpp"
#include "profile/profile.hpp"
#include "qv_gtk_scripts.hpp"
#include "qv_shell_names.hpp"
#include "support/script_worlds_probe.hpp"
#include "support/test_network.hpp"

namespace qv::shell::gtk {

namespace {

// The bridge's message handler, and the isolated script world that alone can reach it:
// the top-level document's relay is all that runs there.
constexpr const char* bridge_handler = names::message_handler;
constexpr const char* bridge_world = names::bridge_world;

void add_top_frame_script(WebKitUserContentManager* content, std::string_view source,
                          const char* world) {
    const std::string text(source);
    WebKitUserScript* script =
        world == nullptr
            ? webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
            : webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

// The Navigation API tells the shell's frame watch which top-level navigations the
// top-level document's origin starts (frame_watch.hpp); WebKitGTK ships it switched off.
// Without it, the top-level document's own navigations hand off only on a click and
// take the window only as its frames' would.
bool enable_navigation_api(WebKitSettings* settings) {
    WebKitFeatureList* features = webkit_settings_get_all_features();
    bool found = false;
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (std::string_view(webkit_feature_get_identifier(feature)) == "NavigationAPI") {
            webkit_settings_set_feature_enabled(settings, feature, TRUE);
            found = true;
        }
    }
    webkit_feature_list_unref(features);
    if (!found) {
        std::fprintf(stderr,
                     "the engine has no Navigation API: the application's own scripted "
                     "navigations are taken as a frame's\n");
    }
    return found;
}

GdkMonitor* primary_monitor() {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return nullptr;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
        monitor = gdk_display_get_monitor(display, 0);
    }
    return monitor;
}

// Puts a window of the given outer size in the middle of the primary monitor's work area.
void center_on_primary(GtkWindow* window, int outer_width, int outer_height) {
    GdkMonitor* monitor = primary_monitor();
    if (monitor == nullptr) return;
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    gtk_window_move(window, area.x + (area.width - outer_width) / 2,
                    area.y + (area.height - outer_height) / 2);
}

}  // namespace

WebWindow::WebWindow(Key, backend::WindowEvents& events, bool centered, Clock clock)
    : events_(events), clock_(clock), centered_(centered) {}

std::unique_ptr<WebWindow> WebWindow::create(WebKitWebContext* context,
                                             const backend::WindowSpec& spec,
                                             backend::WindowEvents& events, mode_t user_umask,
                                             Clock clock) {
    auto self = std::make_unique<WebWindow>(Key{}, events, spec.centered, clock);
    self->guarded_ = has_navigation_guard(context);
    self->window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(self->window_);
    gtk_window_set_title(window, spec.title.c_str());
    gtk_window_set_resizable(window, TRUE);
    gtk_window_set_decorated(window, TRUE);
    self->place(spec);
    self->build_view(context, spec, user_umask);
    self->connections_.emplace_back(self->window_, "destroy", G_CALLBACK(&WebWindow::on_destroy),
                                    self.get());
    gtk_widget_show_all(self->window_);
    gtk_widget_grab_focus(GTK_WIDGET(self->view_));
    self->shells_load_ = spec.first_address;
    webkit_web_view_load_uri(self->view_, spec.first_address.c_str());
    return self;
}

void WebWindow::place(const backend::WindowSpec& spec) {
    GtkWindow* window = GTK_WINDOW(window_);
    const int width = static_cast<int>(spec.inner_size.width);
    const int height = static_cast<int>(spec.inner_size.height);
    gtk_window_set_default_size(window, width, height);
    if (spec.min_inner_size) {
        GdkGeometry geometry{};
        geometry.min_width = static_cast<int>(spec.min_inner_size->width);
        geometry.min_height = static_cast<int>(spec.min_inner_size->height);
        gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    if (centered_) {
        // The frame is the window manager's and unknown until the window is mapped:
        // place by the inner size now, correct by the real frame once mapped.
        center_on_primary(window, width, height);
        mapped_ = SignalConnection(window_, "map-event", G_CALLBACK(&WebWindow::on_map), this);
    }
}

void WebWindow::build_view(WebKitWebContext* context, const backend::WindowSpec& spec,
                           mode_t user_umask) {
    content_ = adopt(webkit_user_content_manager_new());
    WebKitUserContentManager* content = content_.get();
    add_top_frame_script(content, scripts::transport, nullptr);
    add_top_frame_script(content, scripts::relay, bridge_world);
    for (const std::string& script : spec.scripts)
        add_top_frame_script(content, script, nullptr);
    const std::string received =
        std::string("script-message-with-reply-received::") + bridge_handler;
    connections_.emplace_back(content, received.c_str(), G_CALLBACK(&WebWindow::on_script_message),
                              this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, bridge_handler,
                                                                           bridge_world);
    watch_.emplace(content, clock_);

    WebKitWebsitePolicies* policies =
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                         "user-content-manager", content, "website-policies",
                                         policies, nullptr));
    g_object_unref(policies);

    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    navigation_api_ = enable_navigation_api(settings);
    // Camera and microphone for a page that asks (getUserMedia); the user decides in the
    // permission prompt.
    webkit_settings_set_enable_media_stream(settings, TRUE);
    apply_test_devices(settings);
    // Drawing without GPU compositing keeps about 90 MiB less in the web process
    // (tools/bench/startup.py); an application's pages do not need it.
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    downloads_ = std::make_unique<Downloads>(view_, context, user_umask, bus_, clock_);
    connections_.emplace_back(view_, "decide-policy", G_CALLBACK(&WebWindow::on_decide_policy),
                              this);
    connections_.emplace_back(view_, "load-changed", G_CALLBACK(&WebWindow::on_load_changed), this);
    connections_.emplace_back(view_, "load-failed", G_CALLBACK(&WebWindow::on_load_failed), this);
    connections_.emplace_back(view_, "notify::uri", G_CALLBACK(&WebWindow::on_uri_changed), this);
    connections_.emplace_back(view_, "create", G_CALLBACK(&WebWindow::on_create), this);
    connections_.emplace_back(view_, "web-process-terminated",
                              G_CALLBACK(&WebWindow::on_terminated), this);
    connections_.emplace_back(view_, "notify::is-web-process-responsive",
                              G_CALLBACK(&WebWindow::on_responsive), this);
    // The find bar floats over the page's top right corner: it neither moves the page nor
    // counts toward the window's minimum size.
    const PrintDialog print(GTK_WINDOW(window_), user_umask);
    shortcuts_ = std::make_unique<Shortcuts>(view_, print, [this] { reload_lost_page(); });
    // After the shortcuts: a key they take never reaches the page.
    for (const char* press : {"button-press-event", "key-press-event", "touch-event"})
        connections_.emplace_back(view_, press, G_CALLBACK(&WebWindow::on_press), this);
    GtkWidget* layout = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(layout), GTK_WIDGET(view_));
    gtk_overlay_add_overlay(GTK_OVERLAY(layout), shortcuts_->find_bar());
    gtk_overlay_add_overlay(GTK_OVERLAY(layout), downloads_->bar());
    // The permission prompt and the hung page's bar sit above the page and its bars, so
    // they cover none of them, nor each other. The prompt comes first for F6: it is the
    // one that waits for a decision.
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    if (PermissionStore* store = permissions_of(context)) {
        permissions_.emplace(GTK_WINDOW(window_), view_, *store, *watch_, clock_);
        downloads_->ask_with([this](std::function<void(bool)> answer) {
            if (permissions_) {
                permissions_->ask_several_downloads(std::move(answer));
            } else {
                answer(false);
            }
        });
        gtk_box_pack_start(GTK_BOX(column), permissions_->widget(), FALSE, FALSE, 0);
    }
    hung_.emplace(
        GTK_WINDOW(window_), view_, [this] { reload_hung_page(); },
        [this] { return permissions_ && permissions_->asking(); }, clock_);
    gtk_box_pack_start(GTK_BOX(column), hung_->widget(), FALSE, FALSE, 0);
    notifications_.emplace(GTK_WINDOW(window_), view_, spec.first_address, bus_, clock_);
    gtk_box_pack_start(GTK_BOX(column), layout, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window_), column);
    offline_.emplace(view_, spec.first_address, clock_);
    crash_.emplace(view_);
    dialogs_.emplace(view_, print, watch_->activation(), clock_);
    authentication_.emplace(view_);
    pinch_.emplace(GTK_WIDGET(view_));
}

WebWindow::~WebWindow() {
    // The engine's signals stop before the features they were told to go.
    disconnect();
    closing();
    if (window_ != nullptr) gtk_widget_destroy(window_);
}

void WebWindow::disconnect() noexcept {
    mapped_.reset();
    connections_.clear();
    if (content_) {
        webkit_user_content_manager_unregister_script_message_handler_in_world(
            content_.get(), bridge_handler, bridge_world);
    }
}

gboolean WebWindow::on_press(GtkWidget*, GdkEvent* event, gpointer self) {
    static_cast<WebWindow*>(self)->watch_->press(event);
    return FALSE;
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
            self->decide_navigation(decision);
            return TRUE;
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            // The shell opens no second window; pages hand such links off themselves.
            webkit_policy_decision_ignore(decision);
            return TRUE;
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
            if (self->downloads_->refuse_response(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            return FALSE;  // the engine's own handling
        default:
            return FALSE;
    }
}

// The page's lifecycle. The window keeps its own record first (which document is shown,
// whether a top-level load is in progress), so that every feature after it sees the same
// facts. Then, when a page goes, the features that withdraw what belonged to it come before
// those that show something new: downloads waiting for an answer before the permission
// prompt (whose questions, refused as it withdraws them, would otherwise answer for the
// page that is gone), the prompt, notifications, sign-in and the find bar before the
// recovery pages, which load a document of their own over the view.

void WebWindow::load_started() {
    provisional_ = true;
    offline_->load_started();
    authentication_->load_started();
}

void WebWindow::committed(std::string_view address) {
    provisional_ = false;
    committed_uri_ = address;
    framebusting_said_.rearm();
    const Origin origin = Origin::of(address);
    watch_->committed();
    downloads_->page_gone();
    if (permissions_) permissions_->page_committed(origin);
    notifications_->page_committed(origin);
    authentication_->committed(origin);
    shortcuts_->page_committed();
    offline_->committed();
    crash_->committed();
}

void WebWindow::load_finished() {
    shortcuts_->page_loaded();
}

void WebWindow::web_process_answers(bool answering) {
    hung_->web_process_answers(answering);
}

// No page is left to start anything: the next load of the document's address (a reload,
// whoever asks for it) is the shell's own. The crashed page's stand-in comes last: it
// loads over the view, after every feature has let go of the page that ended.
void WebWindow::web_process_ended(WebKitWebProcessTerminationReason reason) {
    shells_load_ = committed_uri_;
    downloads_->page_gone();
    if (permissions_) permissions_->page_gone();
    notifications_->page_gone();
    shortcuts_->web_process_ended();
    hung_->web_process_ended();
    const char* shown = webkit_web_view_get_uri(view_);
    crash_->web_process_ended(reason, shown != nullptr ? shown : "");
}

// The window closes: each feature goes, notifications first (they leave the desktop while
// their page is still there to be told), the permission prompt before the downloads whose
// questions it refuses as it goes, the frame watch last (the others ask it of the user's act).
void WebWindow::closing() noexcept {
    notifications_.reset();
    permissions_.reset();
    hung_.reset();
    pinch_.reset();
    authentication_.reset();
    dialogs_.reset();
    downloads_.reset();
    crash_.reset();
    offline_.reset();
    watch_.reset();
}

void WebWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    switch (event) {
        case WEBKIT_LOAD_STARTED:
            self->load_started();
            break;
        case WEBKIT_LOAD_COMMITTED: {
            const char* uri = webkit_web_view_get_uri(view);
            self->committed(uri != nullptr ? uri : "");
            break;
        }
        case WEBKIT_LOAD_FINISHED:
            probe_script_worlds(view);
            self->load_finished();
            break;
        case WEBKIT_LOAD_REDIRECTED:
            break;
    }
}

gboolean WebWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent event, gchar* uri, GError* error,
                                   gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    // A load that fails before it commits leaves the previous document in place.
    if (event != WEBKIT_LOAD_COMMITTED) self->provisional_ = false;
    // A load the shell stopped shows no error page; the document stays as it was.
    if (uri != nullptr && self->top_load_failed(uri)) return TRUE;
    if (!self->offline_->load_failed(uri, error)) return FALSE;
    if (uri != nullptr) self->shells_load_ = uri;
    return TRUE;
}

void WebWindow::on_uri_changed(GObject* view, GParamSpec*, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    // Within a top-level load the address is the load's; outside one it changes only
    // within the same document (history.pushState, fragments).
    if (self->provisional_) {
        self->unheld_load_started();
        return;
    }
    const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view));
    self->committed_uri_ = uri != nullptr ? uri : "";
}

void WebWindow::on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                              gpointer data) {
    static_cast<WebWindow*>(data)->web_process_ended(reason);
}

void WebWindow::on_responsive(GObject* view, GParamSpec*, gpointer data) {
    static_cast<WebWindow*>(data)->web_process_answers(
        webkit_web_view_get_is_web_process_responsive(WEBKIT_WEB_VIEW(view)) != FALSE);
}

// The page's web process stopped answering and the user asked for the page again: the
// process is ended (its page cannot run again) and the address shown is loaded again.
void WebWindow::reload_hung_page() {
    const std::string address = committed_uri_;
    webkit_web_view_terminate_web_process(view_);
    load_shown_again(address);
}

// A reload while the page's web process is gone, before the product's page stands in for
// it: the engine would reload the empty document of the process that takes over.
void WebWindow::reload_lost_page() {
    const std::string address = committed_uri_;
    if (address.empty()) return;
    crash_->page_reloading();
    load_shown_again(address);
}

// The address shown, loaded as the shell's own load, as the product's page's Reload does.
void WebWindow::load_shown_again(const std::string& address) {
    if (address.empty()) return;
    shells_load_ = address;
    webkit_web_view_load_uri(view_, address.c_str());
}

GtkWidget* WebWindow::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;
}

gboolean WebWindow::on_script_message(WebKitUserContentManager*, JSCValue* message,
                                      WebKitScriptMessageReply* reply, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    std::string answer;
    if (jsc_value_is_string(message)) {
        GCharPtr text(jsc_value_to_string(message));
        answer = self->events_.bridge_message(self->committed_uri_, text ? text.get() : "");
    }
    JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), answer.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    return TRUE;
}

gboolean WebWindow::on_map(GtkWidget* window, GdkEvent*, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    self->mapped_.reset();
    GdkWindow* native = gtk_widget_get_window(window);
    if (native == nullptr) return FALSE;
    GdkRectangle frame{};
    gdk_window_get_frame_extents(native, &frame);
    const int width = gdk_window_get_width(native);
    const int height = gdk_window_get_height(native);
    if (frame.width != width || frame.height != height) {
        center_on_primary(GTK_WINDOW(window), frame.width, frame.height);
    }
    return FALSE;
}

void WebWindow::on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    self->disconnect();
    self->closing();
    self->window_ = nullptr;
    self->view_ = nullptr;
    // Last: the core may release this object from here on.
    self->events_.closed();
}

}  // namespace qv::shell::gtk
