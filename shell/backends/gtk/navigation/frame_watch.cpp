#include "navigation/frame_watch.hpp"

#include <glib.h>

#include <cstddef>
#include <string>
#include <utility>

#include "qv_gtk_scripts.hpp"
#include "qv_shell_names.hpp"
#include "support/e2e_probe.hpp"
#include "support/gobject_ptr.hpp"

namespace qv::shell::gtk {

namespace {

// A document's token: 16 random bytes in hexadecimal (navigation/frame_watch.js).
constexpr std::size_t token_size = 32;
// The longest report kept (a token and an address); the script sends none longer.
constexpr auto report_max = static_cast<std::size_t>(names::watch_report_max_bytes);

// A frame's place as its script reports it: "s", "n" or "x", then its depth (frame_watch.js).
DocumentPlace frame_place(std::string_view said) {
    DocumentPlace place{.depth = 1, .app_origin = false, .top_origin = false};
    if (said.empty()) return place;
    place.top_origin = said[0] == 's' || said[0] == 'n';
    place.foreign_ancestor = said[0] == 'n';
    std::size_t depth = 0;
    for (const char digit : said.substr(1)) {
        if (digit < '0' || digit > '9' || depth > 1000) return place;
        depth = depth * 10 + static_cast<std::size_t>(digit - '0');
    }
    if (depth > 0) place.depth = depth;
    return place;
}

// Part `index` of a message (frame_watch.js: an array of strings), copied out of the
// engine's value; null when there is no such string.
GCharPtr part(JSCValue* message, unsigned index) {
    GObjectPtr<JSCValue> value = adopt(jsc_value_object_get_property_at_index(message, index));
    if (!value || !jsc_value_is_string(value.get())) return nullptr;
    return GCharPtr(jsc_value_to_string(value.get()));
}

std::string_view text_of(const GCharPtr& text) {
    return text ? std::string_view(text.get()) : std::string_view();
}

}  // namespace

FrameWatch::FrameWatch(WebKitUserContentManager* content, Clock clock)
    : content_(content),
      clock_(clock),
      started_(held::max_entries, report_max),
      frame_started_(held::max_entries, report_max),
      message_(content,
               (std::string("script-message-with-reply-received::") + names::watch_handler).c_str(),
               G_CALLBACK(&FrameWatch::on_message), this) {
    const std::string source(scripts::frame_watch);
    WebKitUserScript* script = webkit_user_script_new_for_world(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, names::watch_world, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content, names::watch_handler, names::watch_world);
}

FrameWatch::~FrameWatch() {
    webkit_user_content_manager_unregister_script_message_handler_in_world(
        content_, names::watch_handler, names::watch_world);
}

bool FrameWatch::started_by_top_origin(std::string_view address, bool user_gesture,
                                       std::int64_t now) {
    if (!started_.take(address, now)) return false;
    return !nested_in_foreign() || (user_gesture && activation_.place().depth == 0 &&
                                    activation_.unnamed_act(clock_.now()) == Act::fresh);
}

bool FrameWatch::started_by_input_frame(std::string_view address, std::int64_t now) {
    if (!input_in_frame_) return false;
    std::string key = input_document_;
    key += address;
    if (!frame_started_.take(key, now)) return false;
    input_frame_navigated_ = true;
    return true;
}

void FrameWatch::committed() noexcept {
    started_.clear();
    frame_started_.clear();
    nested_.clear();
    nested_overflow_ = false;
    activation_.top_changed();
}

void FrameWatch::press(const GdkEvent* event) {
    switch (gdk_event_get_event_type(event)) {
        case GDK_BUTTON_PRESS:
        case GDK_TOUCH_BEGIN:
            break;
        case GDK_KEY_PRESS:
            // Not reported: they give no document the act (frame_watch.js).
            if (event->key.keyval == GDK_KEY_Escape || event->key.is_modifier) return;
            break;
        default:
            return;
    }
    activation_.input_unnamed();
    input_document_.clear();
    input_in_frame_ = false;
    input_frame_navigated_ = false;
    gesture_borrowed_ = false;
    frame_started_.clear();
}

void FrameWatch::input(std::string_view document, std::string_view place, bool in_frame) {
    if (document.size() != token_size) return;
    activation_.input(document, in_frame ? frame_place(place) : DocumentPlace{.depth = 0},
                      clock_.now());
    if (document != input_document_) {
        input_document_ = document;
        input_frame_navigated_ = false;
        gesture_borrowed_ = false;
        // What the frame of earlier input started is no longer the user's doing.
        frame_started_.clear();
    }
    input_in_frame_ = in_frame;
}

// Only the input's frame's reports are kept, so that other frames cannot crowd them out;
// a link's navigation may be reported twice (its click, then "navigate"), and counts once.
// The address is read out of the message only for such a report.
void FrameWatch::frame_navigates(std::string_view document, JSCValue* message) {
    if (!input_in_frame_ || document != input_document_) return;
    const GCharPtr address = part(message, 2);
    if (text_of(address).empty() || document.size() + text_of(address).size() > report_max) return;
    std::string key(document);
    key += text_of(address);
    const std::int64_t now = clock_.now_us();
    (void)frame_started_.take(key, now);
    (void)frame_started_.add(std::move(key), Nothing{}, now, /*evict=*/true);
}

gboolean FrameWatch::on_message(WebKitUserContentManager*, JSCValue* message,
                                WebKitScriptMessageReply* reply, gpointer data) {
    auto* self = static_cast<FrameWatch*>(data);
    // The script waits for no answer; the engine wants one all the same.
    GObjectPtr<JSCValue> nothing = adopt(jsc_value_new_undefined(jsc_value_get_context(message)));
    webkit_script_message_reply_return_value(reply, nothing.get());
    if (!jsc_value_is_array(message)) return TRUE;
    const GCharPtr kind_text = part(message, 0);
    const std::string_view kind = text_of(kind_text);
    // Then the document's token, or for the top-level document's navigations the address.
    const GCharPtr second = part(message, 1);
    if (kind == names::watch_navigate) {
        if (text_of(second).size() > report_max) return TRUE;
        (void)self->started_.add(std::string(text_of(second)), Nothing{}, self->clock_.now_us(),
                                 /*evict=*/true);
        return TRUE;
    }
    const std::string_view document = text_of(second);
    if (document.size() != token_size) return TRUE;
    if (kind == names::watch_input_top) {
        self->input(document, {}, /*in_frame=*/false);
    } else if (kind == names::watch_input_frame) {
        self->input(document, text_of(part(message, 2)), /*in_frame=*/true);
    } else if (kind == names::watch_frame_navigate) {
        e2e_probe("frame navigation report", document);
        self->frame_navigates(document, message);
    } else if (kind == names::watch_frame_focus) {
        self->activation_.focus_moved(document);
    } else if (kind == names::watch_nested) {
        if (self->nested_.size() < max_nested) {
            self->nested_.emplace(document);
        } else {
            self->nested_overflow_ = true;
        }
    } else if (kind == names::watch_nested_gone) {
        if (const auto found = self->nested_.find(document); found != self->nested_.end()) {
            self->nested_.erase(found);
        }
    }
    return TRUE;
}

}  // namespace qv::shell::gtk
