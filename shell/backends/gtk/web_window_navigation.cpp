// How a window reports navigations to the shell, although WebKitGTK reports those of every
// frame alike and does not say which frame navigates.
#include "web_window.hpp"

namespace qv::shell::gtk {

namespace {

bool loads_in_frame(std::string_view address) {
    return address.starts_with("http:") || address.starts_with("https:");
}

}  // namespace

// Every navigation is reported as of an unknown frame, with the engine's user-gesture
// flag; the shell decides and performs the hand-off it earns (navigation_rule.hpp). What
// proceeds, proceeds. What is cancelled is cancelled at once when it is the top-level
// document's own (see from_top_document) or cannot load in a frame anyway (any scheme but
// http and https). Otherwise it may be a frame's own navigation, which loads in the frame:
// it is let go with its request held back by the web process (held_navigations.hpp); a
// top-level one then fails without sending anything, and only then is its hand-off, if it
// earned one, performed.
void WebWindow::decide_navigation(WebKitPolicyDecision* decision) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string address = uri != nullptr ? uri : "";
    if (webkit_navigation_action_is_redirect(action)) {
        decide_redirect(decision, address);
        return;
    }
    const backend::NavigationFacts facts{
        .frame = backend::NavigatingFrame::unknown,
        .user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE,
        .by_top_document = from_top_document(action)};
    backend::NavigationOutcome outcome = events_.navigation_starting(address, facts);
    if (outcome.proceed) {
        webkit_policy_decision_use(decision);
        return;
    }
    // Without the extension nothing can be held back: a frame's navigation is cancelled
    // too, and the hand-off it might have earned as a top-level one is dropped.
    if (facts.by_top_document || !loads_in_frame(address) || !guarded_ ||
        !held_.add(address, std::move(outcome.handoff_if_top_level), g_get_monotonic_time(),
                   /*evict=*/false)) {
        webkit_policy_decision_ignore(decision);
        return;
    }
    // Sent before the decision, on the same channel: the web process knows before it goes on.
    webkit_web_view_send_message_to_page(
        view_, webkit_user_message_new(held::hold_message, g_variant_new_string(address.c_str())),
        nullptr, nullptr, nullptr);
    webkit_policy_decision_use(decision);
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
                                             .by_top_document = false};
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
                                         .redirect = true};
    backend::NavigationOutcome outcome = events_.navigation_starting(address, facts);
    if (outcome.proceed) {
        webkit_policy_decision_use(decision);
        return;
    }
    (void)cancelled_redirects_.add(address, std::move(outcome.handoff_if_top_level),
                                   g_get_monotonic_time(), /*evict=*/true);
    webkit_policy_decision_ignore(decision);
}

// A navigation that the top-level document started, with its own full address as
// referrer, is taken as top-level at once: letting a top-level navigation go on, even one
// held back, stops the document's loads in progress (WebKit stops them when a top-level
// navigation proceeds). This is the page script's road for links and pop-up windows,
// which stays on the document's origin. Under the default referrer policy a document's
// full address goes only to its own origin, so a cross-origin frame's navigations, and
// http frames of https pages, take the other road. A same-origin frame that the
// top-level document navigates is taken as top-level, which errs on the safe side.
bool WebWindow::from_top_document(WebKitNavigationAction* action) const {
    SoupMessageHeaders* headers =
        webkit_uri_request_get_http_headers(webkit_navigation_action_get_request(action));
    const char* referrer =
        headers != nullptr ? soup_message_headers_get_one(headers, "Referer") : nullptr;
    if (referrer == nullptr) return false;
    const std::string_view document(committed_uri_);
    return document.substr(0, document.find('#')) == referrer;
}

// The top-level load's address is one the shell cancelled, yet the web process did not
// hold it back (it would show as held_scheme): stop it before it shows, and hand off.
void WebWindow::unheld_load_started() {
    const char* uri = webkit_web_view_get_uri(view_);
    if (uri == nullptr) return;
    Pending handoff;
    if (!held_.take(uri, g_get_monotonic_time(), &handoff)) return;
    webkit_web_view_stop_loading(view_);
    if (handoff) events_.hand_off(std::move(*handoff));
}

// A top-level load failed. If the web process held it back, or the shell cancelled its
// redirect, it was a navigation the shell cancelled, now known to be top-level: perform
// the hand-off it earned. True when the failure is the shell's doing.
bool WebWindow::top_load_failed(std::string_view failing) {
    const std::int64_t now = g_get_monotonic_time();
    Pending handoff;
    bool ours = false;
    if (failing.starts_with(held::held_scheme)) {
        failing.remove_prefix(held::held_scheme.size());
        ours = true;
        (void)held_.take(failing, now, &handoff);
    } else {
        ours = cancelled_redirects_.take(failing, now, &handoff);
    }
    if (handoff) events_.hand_off(std::move(*handoff));
    return ours;
}

}  // namespace qv::shell::gtk
