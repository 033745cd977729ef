#include "permissions/permission_prompt.hpp"

#include <libsoup/soup.h>

#include <chrono>
#include <memory>
#include <string_view>
#include <utility>

#include "profile/translate.hpp"
#include "support/e2e_probe.hpp"
#include "support/page_origin.hpp"

namespace qv::shell::gtk {

namespace {

enum Response { allow_response = 1, block_response = 2 };

// What a request asks the user about; empty for a request settled without asking.
KindSet kinds_of(WebKitPermissionRequest* request) {
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return {PermissionKind::notifications};
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return {PermissionKind::geolocation};
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return {PermissionKind::clipboard_read};
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        KindSet kinds;
        // Sharing the screen goes through the desktop's own picker, which this window does
        // not run: refused, with nothing to ask.
        if (webkit_user_media_permission_is_for_display_device(media)) return kinds;
        if (webkit_user_media_permission_is_for_video_device(media))
            kinds.add(PermissionKind::camera);
        if (webkit_user_media_permission_is_for_audio_device(media))
            kinds.add(PermissionKind::microphone);
        return kinds;
    }
    return {};
}

// Requests settled without asking: pointer lock is granted as browsers do (the user takes
// the pointer back with Escape); the rest are refused: device names follow a granted
// camera or microphone by the engine's own rule, there is no content decryption module,
// storage access would undo the partitioning of other sites' storage, and missing media
// plug-ins are not installed from a page.
bool granted_without_asking(WebKitPermissionRequest* request) {
    return WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request);
}

// What the window's rule (page_authority.hpp) calls a request for `kinds`.
shell::Request request_of(KindSet kinds) {
    if (kinds.has(PermissionKind::clipboard_read)) return shell::Request::clipboard_read;
    if (kinds.has(PermissionKind::notifications)) return shell::Request::notification_permission;
    return shell::Request::permission;
}

const char* sentence_template(const PermissionAsk& ask) {
    const char* text = nullptr;
    if (ask.kinds.has(PermissionKind::camera) && ask.kinds.has(PermissionKind::microphone)) {
        text = tr("{origin} wants to use your camera and microphone.");
    } else if (ask.kinds.has(PermissionKind::camera)) {
        text = tr("{origin} wants to use your camera.");
    } else if (ask.kinds.has(PermissionKind::microphone)) {
        text = tr("{origin} wants to use your microphone.");
    } else if (ask.kinds.has(PermissionKind::notifications)) {
        text = tr("{origin} wants to show notifications.");
    } else if (ask.kinds.has(PermissionKind::several_downloads)) {
        text = tr("{origin} wants to download several files.");
    } else if (ask.kinds.has(PermissionKind::geolocation)) {
        text = tr("{origin} wants to know your location.");
    } else {
        text = tr("{origin} wants to read text and images you copied.");
    }
    return text;
}

std::string escaped(std::string_view text) {
    GCharPtr markup(g_markup_escape_text(text.data(), static_cast<gssize>(text.size())));
    return markup.get();
}

PromptArming::Clock::duration double_click_time(GtkWidget* widget) {
    gint milliseconds = 0;
    g_object_get(gtk_widget_get_settings(widget), "gtk-double-click-time", &milliseconds, nullptr);
    return std::chrono::milliseconds(milliseconds);
}

}  // namespace

std::string origin_markup(std::string_view origin) {
    const Origin parsed = Origin::of(origin);
    if (parsed.opaque() || parsed.serialization() != origin) return escaped(origin);
    // scheme "://" host [":" port]
    const std::size_t start = origin.find("://") + 3;
    const std::string host(parsed.host());
    const char* base = soup_tld_get_base_domain(host.c_str(), nullptr);
    const std::size_t bold =
        base != nullptr ? start + static_cast<std::size_t>(base - host.c_str()) : start;
    const std::size_t bold_end = start + host.size();
    return escaped(origin.substr(0, bold)) + "<b>" + escaped(origin.substr(bold, bold_end - bold)) +
           "</b>" + escaped(origin.substr(bold_end));
}

PermissionPrompt::PermissionPrompt(GtkWindow* window, WebKitWebView* view, PermissionStore& store,
                                   const FrameWatch& watch, Clock clock)
    : view_(view),
      watch_(watch),
      clock_(clock),
      bar_(gtk_info_bar_new()),
      label_(gtk_label_new(nullptr)),
      allow_(nullptr),
      block_(nullptr),
      queue_(store) {
    GtkInfoBar* bar = GTK_INFO_BAR(bar_);
    gtk_info_bar_set_message_type(bar, GTK_MESSAGE_QUESTION);
    gtk_info_bar_set_show_close_button(bar, TRUE);
    gtk_label_set_line_wrap(GTK_LABEL(label_), TRUE);
    // A host is one long word: it breaks anywhere rather than widen the window.
    gtk_label_set_line_wrap_mode(GTK_LABEL(label_), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_xalign(GTK_LABEL(label_), 0);
    gtk_widget_set_hexpand(label_, TRUE);
    gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(bar)), label_);
    allow_ = gtk_info_bar_add_button(bar, tr("Allow"), allow_response);
    block_ = gtk_info_bar_add_button(bar, tr("Block"), block_response);
    gtk_widget_show_all(bar_);
    gtk_widget_set_no_show_all(bar_, TRUE);
    gtk_widget_hide(bar_);
    origin_ = page_origin(view);

    connections_.emplace_back(view, "permission-request", G_CALLBACK(&PermissionPrompt::on_request),
                              this);
    connections_.emplace_back(bar_, "response", G_CALLBACK(&PermissionPrompt::on_response), this);
    connections_.emplace_back(window, "key-press-event", G_CALLBACK(&PermissionPrompt::on_key),
                              this);
    connections_.emplace_back(bar_, "focus", G_CALLBACK(&PermissionPrompt::on_focus), this);
    connections_.emplace_back(bar_, "draw", G_CALLBACK(&PermissionPrompt::on_draw), this);
    // Every button of the bar, its close button too: a press in the moment after a change
    // never starts a click.
    std::vector<GtkWidget*> buttons;
    const auto collect = [](GtkWidget* widget, gpointer found) {
        static_cast<std::vector<GtkWidget*>*>(found)->push_back(widget);
    };
    gtk_container_forall(GTK_CONTAINER(bar_), collect, &buttons);
    for (std::size_t next = 0; next < buttons.size(); ++next) {
        GtkWidget* widget = buttons[next];
        if (GTK_IS_CONTAINER(widget) && !GTK_IS_BUTTON(widget))
            gtk_container_forall(GTK_CONTAINER(widget), collect, &buttons);
        if (!GTK_IS_BUTTON(widget)) continue;
        for (const char* signal : {"button-press-event", "button-release-event"})
            connections_.emplace_back(widget, signal, G_CALLBACK(&PermissionPrompt::on_button),
                                      this);
    }
}

PermissionPrompt::~PermissionPrompt() {
    connections_.clear();
    settle(queue_.page_gone());
}

void PermissionPrompt::request(WebKitPermissionRequest* request) {
    const KindSet kinds = kinds_of(request);
    if (kinds.empty()) {
        const bool grant = granted_without_asking(request);
        if (grant) {
            webkit_permission_request_allow(request);
        } else {
            webkit_permission_request_deny(request);
        }
        e2e_probe("permission", grant ? "granted by its kind" : "refused by its kind");
        return;
    }
    // No document with an origin to name: nobody to ask about.
    if (origin_.opaque()) {
        webkit_permission_request_deny(request);
        e2e_probe("permission", "refused: no page origin");
        return;
    }
    PermissionAsk asking{.origin = origin_.serialization(),
                         .kinds = kinds,
                         .place = asker(kinds),
                         .act = watch_.activation().unnamed_act(clock_.now())};
    if (shell::judge(request_of(kinds), asking.place, asking.act) != shell::Answer::asks) {
        webkit_permission_request_deny(request);
        e2e_probe("permission", "refused: a frame asks");
        return;
    }
    // Shared, as a std::function is copied.
    const std::shared_ptr<WebKitPermissionRequest> held(retain(request).release(), GObjectUnref{});
    ask(std::move(asking), [request = held](bool allowed) {
        if (allowed) {
            webkit_permission_request_allow(request.get());
        } else {
            webkit_permission_request_deny(request.get());
        }
    });
}

void PermissionPrompt::ask_several_downloads(Reply answer) {
    if (origin_.opaque()) {
        e2e_probe("permission", "refused: no page origin");
        answer(false);
        return;
    }
    // Whose downloads may go on is PageDownloads' rule; the prompt only asks.
    ask({.origin = origin_.serialization(),
         .kinds = {PermissionKind::several_downloads},
         .place = DocumentPlace{.depth = 0},
         .act = Act::none},
        std::move(answer));
}

void PermissionPrompt::ask(PermissionAsk asking, Reply reply) {
    const auto id = next_id_++;
    const auto verdict = queue_.ask(id, std::move(asking), PermissionStore::WallClock::now());
    switch (verdict) {
        case PermissionQueue::Verdict::allow:
            e2e_probe("permission", "allowed without asking");
            reply(true);
            return;
        case PermissionQueue::Verdict::refuse:
            e2e_probe("permission", "refused without asking");
            reply(false);
            return;
        case PermissionQueue::Verdict::prompt:
        case PermissionQueue::Verdict::wait:
            held_.emplace(id, std::move(reply));
            break;
    }
    if (verdict == PermissionQueue::Verdict::prompt) show_current();
}

void PermissionPrompt::settle(const PermissionQueue::Settled& settled) {
    // An answer may ask again or end the page: each is taken out before it runs.
    const auto finish = [this](PermissionQueue::RequestId id, bool allowed) {
        const auto found = held_.find(id);
        if (found == held_.end()) return;
        Reply reply = std::move(found->second);
        held_.erase(found);
        reply(allowed);
    };
    for (const auto id : settled.allowed)
        finish(id, true);
    for (const auto id : settled.refused)
        finish(id, false);
}

void PermissionPrompt::show_current() {
    const PermissionAsk* ask = queue_.showing();
    if (ask == nullptr) {
        const bool had_focus = focus_in_bar();
        gtk_widget_hide(bar_);
        if (had_focus) gtk_widget_grab_focus(GTK_WIDGET(view_));
        return;
    }
    const char* text = sentence_template(*ask);
    const std::string sentence = fill_names(text, {{"origin", ask->origin}});
    // A host broken across lines gets no hyphen that it does not have.
    const std::string markup = "<span insert_hyphens=\"false\">" +
                               fill_names(escaped(text), {{"origin", origin_markup(ask->origin)}}) +
                               "</span>";
    gtk_label_set_markup(GTK_LABEL(label_), markup.c_str());
    gtk_widget_show(bar_);
    // Whatever the bar showed before, it shows something new now.
    arming_ = PromptArming(double_click_time(bar_));
    arming_.shown(clock_.now());
    arm_on_draw_ = true;
    gtk_widget_queue_draw(bar_);
    e2e_probe("permission prompt", sentence);
}

void PermissionPrompt::page_gone() {
    settle(queue_.page_gone());
    show_current();
}

gboolean PermissionPrompt::on_request(WebKitWebView*, WebKitPermissionRequest* request,
                                      gpointer data) {
    static_cast<PermissionPrompt*>(data)->request(request);
    return TRUE;
}

// The document that asks for `kinds`, as far as the window can tell: the engine names none.
// It lets a page ask for notifications only in the user's act, and reading the clipboard
// comes in one too (from a click or key press, or from a focus or blur handler running in
// the act of the input that moved the focus): such a request is the document's the user's
// last input landed in, with the act the window's rule gives it (none once another
// document's focus moved in it). The engine refuses frames of other origins than the
// top-level document's their requests for the location, the camera and the microphone
// before they reach the window: those are of the top-level document's origin.
shell::DocumentPlace PermissionPrompt::asker(KindSet kinds) const {
    if (request_of(kinds) == shell::Request::permission) return shell::DocumentPlace{};
    return watch_.activation().place();
}

bool PermissionPrompt::armed() const {
    return arming_.accepts(clock_.now());
}

bool PermissionPrompt::focus_in_bar() const {
    GtkWidget* top = gtk_widget_get_toplevel(bar_);
    GtkWidget* focus = GTK_IS_WINDOW(top) ? gtk_window_get_focus(GTK_WINDOW(top)) : nullptr;
    return focus != nullptr && gtk_widget_is_ancestor(focus, bar_);
}

void PermissionPrompt::on_response(GtkInfoBar*, gint response, gpointer data) {
    auto* self = static_cast<PermissionPrompt*>(data);
    // Through the accessibility tree too: no answer in the moment after a change.
    if (!self->armed()) {
        e2e_probe("permission", "answer ignored: the prompt just changed");
        return;
    }
    const auto choice = response == allow_response   ? PermissionQueue::Choice::allow
                        : response == block_response ? PermissionQueue::Choice::block
                                                     : PermissionQueue::Choice::dismiss;
    self->settle(self->queue_.choose(choice, PermissionStore::WallClock::now()));
    self->show_current();
}

void PermissionPrompt::page_committed(const Origin& origin) {
    page_gone();
    origin_ = origin;
}

gboolean PermissionPrompt::on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* self = static_cast<PermissionPrompt*>(data);
    if (!gtk_widget_get_visible(self->bar_)) return FALSE;
    if (event->keyval == GDK_KEY_F6) {
        gtk_widget_grab_focus(self->block_);
        return TRUE;
    }
    // A key held or typed on as the bar changed under it does nothing.
    if (self->focus_in_bar() && !self->armed()) {
        e2e_probe("permission", "key ignored: the prompt just changed");
        return TRUE;
    }
    return FALSE;
}

gboolean PermissionPrompt::on_button(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<PermissionPrompt*>(data);
    if (self->armed()) return FALSE;
    e2e_probe("permission", "click ignored: the prompt just changed");
    return TRUE;
}

gboolean PermissionPrompt::on_focus(GtkWidget* bar, GtkDirectionType, gpointer data) {
    // Moving the focus with Tab, Shift+Tab or the arrows: within the bar once F6 put it
    // there, never into it from the page.
    if (static_cast<PermissionPrompt*>(data)->focus_in_bar()) return FALSE;
    g_signal_stop_emission_by_name(bar, "focus");
    return FALSE;
}

gboolean PermissionPrompt::on_draw(GtkWidget*, cairo_t*, gpointer data) {
    auto* self = static_cast<PermissionPrompt*>(data);
    // The user sees the change only now, which may be a while after it under load.
    if (self->arm_on_draw_) {
        self->arm_on_draw_ = false;
        self->arming_.shown(self->clock_.now());
        int x = 0, y = 0;
        GtkWidget* allow = self->allow_;
        if (gtk_widget_translate_coordinates(allow, gtk_widget_get_toplevel(allow),
                                             gtk_widget_get_allocated_width(allow) / 2,
                                             gtk_widget_get_allocated_height(allow) / 2, &x, &y))
            e2e_probe("permission prompt drawn, Allow at",
                      std::to_string(x) + "," + std::to_string(y));
    }
    return FALSE;
}

}  // namespace qv::shell::gtk
