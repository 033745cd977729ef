// What a page may have the window do, asked in one place (header-only: the core and every
// backend use it): whose document asks (the
// application's own top-level document, another top-level document, or a frame, and
// under which origins) and whether the user acted in that very document.
//
// The user's act follows the HTML Standard's user activation
// (https://html.spec.whatwg.org/#tracking-user-activation): trusted input that landed in a
// document (a pointer or touch going down, a key that is neither Escape nor a modifier
// alone) gives that document, and it alone, an act that is transient (five seconds, as in
// Chromium) and that what consumes it uses up (a dialog it opens). Focus and blur handlers
// run inside the input that moved the focus, which landed elsewhere: they never count, and
// a document whose focus moved in the act of another cannot be told from that other.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::shell {

// Where a document sits in its window's page.
struct DocumentPlace {
    // 0 for the top-level document; 1 for its frames, 2 for theirs, and so on.
    std::size_t depth = 0;
    // Its origin is the application's (https://html.spec.whatwg.org/#same-origin).
    bool app_origin = false;
    // Its origin is the top-level document's; true for the top-level document.
    bool top_origin = true;
    // A frame between it and the top-level document is of another origin than its own.
    bool foreign_ancestor = false;

    // The top-level document on the application's origin: the application's own. Never a
    // frame, whatever its origin.
    [[nodiscard]] bool own() const noexcept { return depth == 0 && app_origin; }
};

// What the user's act is to a document.
enum class Act {
    none,      // no input landed in it (it may have landed in another, or only moved a focus)
    fresh,     // input landed in it less than UserActivation::transient ago, not used up
    expired,   // input landed in it, longer ago
    consumed,  // input landed in it and what it allowed has been done
};

// What a document may ask of the window.
enum class Request {
    hand_off,         // give an address to a program of the desktop
    navigate_window,  // take the window to another top-level document
    print,            // the print dialog
    chooser,          // the engine's file chooser or colour picker
    sign_in,          // the engine's name-and-password panel for its server
    clipboard_read,   // read the clipboard (the permission prompt asks the user)
    first_download,   // a download while the document has had none without the user's act
    later_download,   // a download after that one
    permission,       // location, camera or microphone (the permission prompt asks the user)
    notification_permission,  // show notifications (the permission prompt asks the user)
    notification,             // show one notification on the desktop
};

enum class Answer {
    allowed,  // done without asking
    asks,     // the user decides in a dialog, panel or prompt
    refused,  // nothing happens, nothing is shown
};

// The rule: what becomes of `request` from a document at `place`, to which the user's act
// is `act`.
[[nodiscard]] inline Answer judge(Request request, const DocumentPlace& place, Act act) noexcept;

// The user's last act in one window's page, by document. Documents are named by tokens
// that only the shell's own script in each document knows.
class UserActivation {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration transient = std::chrono::seconds(5);

    // Trusted input landed in `document`, at `place`.
    void input(std::string_view document, const DocumentPlace& place, Clock::time_point now);
    // Trusted input went to the page and no document has said yet that it landed there:
    // its report is on its way, or it landed where no report comes from (a frame where no
    // script runs). Until one does, no document has the act: the last one named has not.
    void input_unnamed() noexcept;
    // The focus moved into or out of `document`: its focus and blur handlers run in the
    // act of the document the input landed in.
    void focus_moved(std::string_view document);
    // The act of the document the last input landed in is used up.
    void consume() noexcept;
    // A new top-level document: no act of the old page counts in it.
    void top_changed() noexcept;

    // The act of the document the last input landed in, numbered by the input that made
    // it (input_unnamed counts them; the documents' reports of one input, several for a
    // click, are one act); 0 before any and while no document has said it landed there.
    // A new top-level document does not number afresh: no act of the old page is taken for
    // one of the new.
    [[nodiscard]] std::uint64_t number() const noexcept { return document_.empty() ? 0 : number_; }
    // What the act is to `document`.
    [[nodiscard]] Act act(std::string_view document, Clock::time_point now) const noexcept;
    // The document the last input landed in, with its place; empty before any.
    [[nodiscard]] const std::string& document() const noexcept { return document_; }
    [[nodiscard]] const DocumentPlace& place() const noexcept { return place_; }
    // What the act is to a request that names no document (the engine does not say
    // which asks): the act of the document the last input landed in, or none when another
    // document's focus moved in it, as that one's handler may be the one asking.
    [[nodiscard]] Act unnamed_act(Clock::time_point now) const noexcept;
    // Since the last input, a document other than the one it landed in had its focus
    // moved: code running now in the act may be that document's handler.
    [[nodiscard]] bool others_focus_moved() const noexcept { return others_focus_moved_; }

  private:
    std::string document_;
    DocumentPlace place_;
    Clock::time_point at_{};
    bool consumed_ = false;
    bool others_focus_moved_ = false;
    std::uint64_t number_ = 0;
};

inline Answer judge(Request request, const DocumentPlace& place, Act act) noexcept {
    const bool top = place.depth == 0;
    const bool acted = act == Act::fresh;
    const auto only_if = [](bool condition, Answer answer) {
        return condition ? answer : Answer::refused;
    };
    switch (request) {
        case Request::hand_off:
            // The application hands off as it likes; any other document only what the user
            // started in it.
            return only_if(place.own() || acted, Answer::allowed);
        case Request::navigate_window:
            // A top-level document navigates itself; a frame of its origin could do it by
            // the top-level document's own script. Chromium's framebusting rule: any other
            // frame only on the user's act in it. A frame of the top-level document's origin
            // under a frame of another origin is judged as the latter would be: what it may
            // be made to do there is no longer the top-level document's doing.
            return only_if(top || (place.top_origin && !place.foreign_ancestor) || acted,
                           Answer::allowed);
        case Request::print:
            // Frames of another origin than the top-level document's have no print().
            return only_if(place.top_origin && acted, Answer::asks);
        case Request::chooser:
            return only_if(acted, Answer::asks);
        case Request::sign_in:
            // The panel names the server of the top-level document, never a frame's.
            return only_if(top, Answer::asks);
        case Request::clipboard_read:
            // The prompt names the top-level document, so only it may ask.
            return only_if(top && acted, Answer::asks);
        case Request::first_download:
            // As browsers do: a top-level document gets one download without the user's act
            // (each act of the user in it starts one more, which uses the act up for
            // downloads); a frame none, only on the user's act in it.
            return only_if(top || acted, Answer::allowed);
        case Request::later_download:
            // After that the user is asked whether the top-level document may download
            // several files.
            if (acted) return Answer::allowed;
            return only_if(top, Answer::asks);
        case Request::permission:
            // The prompt names the top-level document's origin: only documents of that origin
            // with no frame of another between may ask (the engine refuses the others too).
            return only_if(place.top_origin && !place.foreign_ancestor, Answer::asks);
        case Request::notification_permission:
            // The engine lets a page ask only in the user's act; one that reached the window
            // in none is a focus or blur handler's, in an act made elsewhere.
            return only_if(place.top_origin && !place.foreign_ancestor && acted, Answer::asks);
        case Request::notification:
            // Shown as the permission for its origin allows (named_by_origin says how).
            return only_if(place.top_origin && !place.foreign_ancestor, Answer::allowed);
    }
    return Answer::refused;
}

// Whether what a document at `place` shows outside the page (a notification on the desktop)
// names the document's origin first: all but the application's own do, so that no site's
// passes for the application's.
[[nodiscard]] inline bool named_by_origin(const DocumentPlace& place) noexcept {
    return !place.own();
}

inline void UserActivation::input(std::string_view document, const DocumentPlace& place,
                                  Clock::time_point now) {
    // The press's next report (a click's mousedown after its pointerdown): the same act,
    // which what the first report allowed may have used up already.
    if (!document_.empty() && document == document_) return;
    document_ = document;
    place_ = place;
    at_ = now;
    consumed_ = false;
    others_focus_moved_ = false;
}

inline void UserActivation::input_unnamed() noexcept {
    const std::uint64_t number = number_ + 1;
    *this = UserActivation{};
    number_ = number;
}

inline void UserActivation::focus_moved(std::string_view document) {
    if (document != document_) others_focus_moved_ = true;
}

inline void UserActivation::consume() noexcept {
    consumed_ = true;
}

inline void UserActivation::top_changed() noexcept {
    const std::uint64_t number = number_;
    *this = UserActivation{};
    number_ = number;
}

inline Act UserActivation::act(std::string_view document, Clock::time_point now) const noexcept {
    if (document_.empty() || document != document_) return Act::none;
    if (consumed_) return Act::consumed;
    if (now - at_ >= transient) return Act::expired;
    return Act::fresh;
}

inline Act UserActivation::unnamed_act(Clock::time_point now) const noexcept {
    return others_focus_moved_ ? Act::none : act(document_, now);
}

}  // namespace qv::shell
