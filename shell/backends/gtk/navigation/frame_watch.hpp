// What the shell's script in every frame (navigation/frame_watch.js) reports of a window's
// view: in which document the user's last input landed and where that document sits
// (which makes the window's user activation, page_authority.hpp), whether a frame's focus
// moved since, the navigations that a frame's document started of its own frame, and the
// top-level navigations that a document of the top-level document's origin started. All
// come from the engine (trusted events, the Navigation API), never from a page.
//
// The script runs in a script world of its own (names::watch_world), in every frame: its
// handler is the one thing that world reaches, and the bridge's world, which holds the
// handler whose messages are credited to the top-level page, has nothing of it.
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "navigation/held_navigations.hpp"
#include "page_authority.hpp"
#include "support/clock.hpp"
#include "support/signal_connection.hpp"

namespace qv::shell::gtk {

class FrameWatch {
  public:
    // Adds the script and its handler to `content`, in the watch's world.
    FrameWatch(WebKitUserContentManager* content, Clock clock);
    ~FrameWatch();
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

    // The user's act, by document. The places it gives say nothing of the application's
    // origin (app_origin is false): the rules asked here do not depend on it.
    [[nodiscard]] const UserActivation& activation() const noexcept { return activation_; }
    [[nodiscard]] UserActivation& activation() noexcept { return activation_; }

    // The window's view got a press (a button, a key, a touch) that the script reports
    // from the document it lands in. Until that report comes, where the press landed is
    // unknown, and what the last report named is no longer the user's latest act: the
    // press may have landed where nothing reports (a frame where no script runs) while a
    // frame the user clicked earlier borrows it in a blur handler.
    void press(const GdkEvent* event);

    // The frame whose document the last input event went to started a navigation of
    // itself to `address` (and this answer uses that report up). A frame that navigates
    // while the user's input goes elsewhere (a blur handler running inside a click on
    // another frame) has no such report.
    [[nodiscard]] bool started_by_input_frame(std::string_view address, std::int64_t now);
    // A navigation carrying the user's gesture started that neither the top-level
    // document's origin nor the input's frame started: a frame borrowed the gesture.
    void gesture_borrowed() noexcept { gesture_borrowed_ = true; }
    // Since the input went to its frame, a navigation of that frame was found and no
    // frame borrowed the gesture: a redirect now can only be of the input frame's
    // navigation (the engine does not say which navigation a redirect continues).
    [[nodiscard]] bool redirect_of_input_frame() const noexcept {
        return input_frame_navigated_ && !gesture_borrowed_;
    }
    // The top-level document's origin started a navigation of it to `address` (and this
    // answer uses that report up). The Navigation API does not say which document of that
    // origin did: once a frame of it sits under a frame of another origin, where that
    // frame may make it act, the report is taken as the top-level document's own only in
    // the user's act in the top-level document, carried by the navigation (`user_gesture`).
    [[nodiscard]] bool started_by_top_origin(std::string_view address, bool user_gesture,
                                             std::int64_t now);
    // A frame of the top-level document's origin under a frame of another is in the page.
    [[nodiscard]] bool nested_in_foreign() const noexcept {
        return !nested_.empty() || nested_overflow_;
    }
    // A new top-level document: what the old one started is over.
    void committed() noexcept;

  private:
    struct Nothing {};

    static gboolean on_message(WebKitUserContentManager*, JSCValue* message,
                               WebKitScriptMessageReply* reply, gpointer self);

    void input(std::string_view document, std::string_view place, bool in_frame);
    void frame_navigates(std::string_view document, JSCValue* message);

    WebKitUserContentManager* content_;
    Clock clock_;
    bool input_in_frame_ = false;
    bool input_frame_navigated_ = false;
    bool gesture_borrowed_ = false;
    // The tokens of the documents of the top-level document's origin under a frame of
    // another that are in the page; past the bound, taken to be there until the top-level
    // document changes.
    static constexpr std::size_t max_nested = 64;
    std::set<std::string, std::less<>> nested_;
    bool nested_overflow_ = false;
    UserActivation activation_;
    // The token of the document that the last input event went to (navigation/frame_watch.js).
    std::string input_document_;
    // Both within names::watch_report_max_bytes, the script's bound too.
    held::Table<Nothing> started_;
    // Token and address of the navigations that the input's frame started.
    held::Table<Nothing> frame_started_;
    // Last: it points at the members above.
    SignalConnection message_;
};

}  // namespace qv::shell::gtk
