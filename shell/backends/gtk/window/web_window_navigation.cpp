// How a window reports navigations to the shell, although WebKitGTK reports those of every
// frame alike and does not say which frame navigates nor which document started it.
#include <utility>

#include "window/web_window.hpp"

namespace qv::shell::gtk {

namespace {

bool loads_in_frame(std::string_view address) {
    return address.starts_with("http:") || address.starts_with("https:");
}

// Loads the engine starts by itself or for the shell, which no document of a page starts.
bool by_engine(WebKitNavigationAction* action) {
    switch (webkit_navigation_action_get_navigation_type(action)) {
        case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
        case WEBKIT_NAVIGATION_TYPE_RELOAD:
        case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
            return true;
        default:
            return false;
    }
}

// Who started a navigation, for the download it may become (download_starts.hpp): the
// top-level document, or a frame. A frame's may become one when it carries a user's act
// (`user_gesture`, the engine's flag: the navigation started in the handling of input, not
// in a script later) and the frame that the last input landed in started it
// (`by_input_frame`), as the window's rule judges that frame's act (a frame's first
// download is as its later ones).
DownloadStarter download_starter(bool by_top_document, bool user_gesture, bool by_input_frame,
                                 const UserActivation& activation) {
    if (by_top_document) return DownloadStarter::top_document;
    if (!user_gesture || !by_input_frame) return DownloadStarter::other;
    const Act act = activation.act(activation.document(), std::chrono::steady_clock::now());
    return judge(Request::first_download, activation.place(), act) == shell::Answer::allowed
               ? DownloadStarter::user_in_frame
               : DownloadStarter::other;
}

// The user's act in the top-level document that a navigation carries (`user_gesture`, the
// engine's flag), for the downloads: the act of the document the last input landed in when
// that is the top-level document and no frame's focus moved in it (a frame's focus or blur
// handler runs in that act, and the engine does not say which document starts a
// navigation); 0 for none.
UserAct act_in_top(bool user_gesture, const UserActivation& activation) {
    return user_gesture && activation.place().depth == 0 &&
                   activation.unnamed_act(std::chrono::steady_clock::now()) == Act::fresh
               ? activation.number()
               : 0;
}

}  // namespace

// Every navigation is reported as of an unknown frame, with the engine's user-gesture
// flag, whether the frame that the user's last input landed in started it and whether the
// top-level document's origin started it (frame_watch.hpp), whether the gesture is one a
// frame borrowed (the window's user activation says the act is not a frame's that could
// have started it), and told to the downloads with the same facts; the shell decides and
// performs the hand-off it earns (navigation_rule.hpp). What is cancelled is cancelled at
// once, unless it earned a hand-off should it be top-level and could load in a frame: it
// is then let go with its request held back by the web process (held_navigations.hpp); a
// top-level one fails without sending anything, and only then is its hand-off performed.
// What proceeds but must not take the window (framebusting) is held back the same way.
void WebWindow::decide_navigation(WebKitPolicyDecision* decision) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string address = uri != nullptr ? uri : "";
    const std::int64_t now = clock_.now_us();
    const bool user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE;
    if (webkit_navigation_action_is_redirect(action)) {
        // The engine's gesture flag is the redirected navigation's.
        downloads_->navigation_starting(
            address,
            download_starter(false, user_gesture, watch_->redirect_of_input_frame(),
                             watch_->activation()),
            0, now);
        decide_redirect(decision, address);
        return;
    }
    const bool shells_own =
        by_engine(action) || std::exchange(shells_load_, std::string()) == address;
    const bool by_top_document =
        shells_own || watch_->started_by_top_origin(address, user_gesture, now);
    const bool input_in_frame = watch_->started_by_input_frame(address, now);
    const backend::NavigationFacts facts{.frame = backend::NavigatingFrame::unknown,
                                         .user_gesture = user_gesture,
                                         .by_top_document = by_top_document,
                                         .redirect = false,
                                         .input_in_frame = input_in_frame,
                                         .gesture_borrowed = user_gesture && !by_top_document &&
                                                             !input_in_frame &&
                                                             gesture_borrowed(address),
                                         .top_document = committed_uri_};
    if (facts.user_gesture && !facts.by_top_document && !facts.input_in_frame) {
        watch_->gesture_borrowed();
    }
    downloads_->navigation_starting(address,
                                    download_starter(facts.by_top_document, facts.user_gesture,
                                                     facts.input_in_frame, watch_->activation()),
                                    act_in_top(facts.user_gesture, watch_->activation()), now);
    backend::NavigationOutcome outcome = events_.navigation_starting(address, facts);
    // A frame's navigation held back for the same address must not catch this one.
    if (facts.by_top_document && framebusting_.take(address, now) && guarded_) {
        webkit_web_view_send_message_to_page(
            view_,
            webkit_user_message_new(held::release_message, g_variant_new_string(address.c_str())),
            nullptr, nullptr, nullptr);
    }
    if (outcome.proceed) {
        // Without the extension it is only stopped when its load shows as top-level
        // (unheld_load_started), which is too late to keep its request from being sent.
        if (outcome.cancel_if_top_level &&
            !(guarded_ ? hold(framebusting_, address, Pending{}, now)
                       : framebusting_.add(address, Pending{}, now, /*evict=*/false))) {
            webkit_policy_decision_ignore(decision);
            return;
        }
        webkit_policy_decision_use(decision);
        return;
    }
    // Only what a click made is held, so that nothing else can crowd it out.
    if (!outcome.handoff_if_top_level || !loads_in_frame(address) ||
        !hold(held_, address, std::move(outcome.handoff_if_top_level), now)) {
        webkit_policy_decision_ignore(decision);
        return;
    }
    webkit_policy_decision_use(decision);
}

// An http(s) navigation that carries the user's gesture and that the top-level document's
// origin did not start (the Navigation API reports all it starts) is a frame's: the act is
// that frame's only if it landed in a frame and no other frame's focus moved in it.
bool WebWindow::gesture_borrowed(std::string_view address) const {
    if (!navigation_api_ || !loads_in_frame(address)) return false;
    const UserActivation& activation = watch_->activation();
    return activation.place().depth == 0 || activation.unnamed_act(clock_.now()) != Act::fresh;
}

// Keeps `address` in `table` and has the web process hold its request back. False when
// that cannot be done (no extension, or the table is full): the caller cancels.
bool WebWindow::hold(held::Table<Pending>& table, const std::string& address, Pending handoff,
                     std::int64_t now) {
    if (!guarded_ || !table.add(address, std::move(handoff), now, /*evict=*/false)) return false;
    // Sent before the decision, on the same channel: the web process knows before it goes on.
    webkit_web_view_send_message_to_page(
        view_, webkit_user_message_new(held::hold_message, g_variant_new_string(address.c_str())),
        nullptr, nullptr, nullptr);
    return true;
}

// A server redirect belongs to a load in progress. With no top-level load in progress it
// is a frame's: its http(s) destination loads in the frame, unjudged. Otherwise it may be
// the top-level load's own: what the shell cancels is cancelled, and its hand-off waits
// until the top-level load fails for that address (a frame's redirect fails in the frame,
// which the view does not report).
void WebWindow::decide_redirect(WebKitPolicyDecision* decision, const std::string& address) {
    if (!provisional_) {
        const backend::NavigationFacts frame{.frame = backend::NavigatingFrame::child,
                                             .user_gesture = false,
                                             .by_top_document = false,
                                             .redirect = true,
                                             .input_in_frame = false,
                                             .top_document = committed_uri_};
        if (events_.navigation_starting(address, frame).proceed) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
        return;
    }
    const backend::NavigationFacts facts{.frame = backend::NavigatingFrame::unknown,
                                         .user_gesture = false,
                                         .by_top_document = false,
                                         .redirect = true,
                                         .input_in_frame = false,
                                         .top_document = committed_uri_};
    backend::NavigationOutcome outcome = events_.navigation_starting(address, facts);
    if (outcome.proceed) {
        webkit_policy_decision_use(decision);
        return;
    }
    (void)cancelled_redirects_.add(address, std::move(outcome.handoff_if_top_level),
                                   clock_.now_us(), /*evict=*/true);
    webkit_policy_decision_ignore(decision);
}

// The top-level load's address is one the shell cancelled or held back, yet the web
// process did not hold it back (it would show as held_scheme): stop it before it shows,
// and hand off what it earned.
void WebWindow::unheld_load_started() {
    const char* uri = webkit_web_view_get_uri(view_);
    if (uri == nullptr) return;
    const std::int64_t now = clock_.now_us();
    Pending handoff;
    if (held_.take(uri, now, &handoff)) {
        webkit_web_view_stop_loading(view_);
        if (handoff) events_.hand_off(std::move(*handoff));
    } else if (framebusting_.take(uri, now)) {
        webkit_web_view_stop_loading(view_);
        framebusting_stopped();
    }
}

// A top-level load failed. If the web process held it back, or the shell cancelled its
// redirect, it was a navigation the shell cancelled, now known to be top-level: perform
// the hand-off it earned. True when the failure is the shell's doing.
bool WebWindow::top_load_failed(std::string_view failing) {
    const std::int64_t now = clock_.now_us();
    Pending handoff;
    bool ours = false;
    if (failing.starts_with(held::held_scheme)) {
        failing.remove_prefix(held::held_scheme.size());
        ours = true;
        if (!held_.take(failing, now, &handoff) && framebusting_.take(failing, now)) {
            framebusting_stopped();
        }
    } else {
        ours = cancelled_redirects_.take(failing, now, &handoff);
    }
    if (handoff) events_.hand_off(std::move(*handoff));
    return ours;
}

void WebWindow::framebusting_stopped() {
    framebusting_said_.say(
        "cancelled a navigation of the window that a frame of another origin started without "
        "the user");
}

}  // namespace qv::shell::gtk
