#include "navigation_rule.hpp"

#include <string_view>
#include <utility>

#include "origin.hpp"

namespace qv::shell {

namespace {

using backend::NavigatingFrame;

// A hand-off of the navigation's own address, never of a target it carries (a frame may
// not use the hand-off path of the top-level document).
bool hands_off_own_address(const std::string& text, const url::Url& destination) {
    const std::string_view scheme = destination.scheme();
    return text.size() > scheme.size() && std::string_view(text).starts_with(scheme) &&
           text[scheme.size()] == ':';
}

}  // namespace

bool loads_in_frame(const url::Url& destination) noexcept {
    return destination.scheme() == "https" || destination.scheme() == "http";
}

RuledNavigation apply_navigation_rule(const url::Url& destination, NavigationVerdict verdict,
                                      const backend::NavigationFacts& facts,
                                      std::string_view frontend_location) {
    RuledNavigation ruled{.proceed = verdict.proceed,
                          .handoff_now = std::nullopt,
                          .handoff_if_top_level = std::nullopt};
    const bool top_is_app = is_own_origin(frontend_location, facts.top_document);
    const bool own = facts.by_top_document && top_is_app;
    // The act is the navigating document's own, as far as anyone can tell.
    const bool acted = facts.user_gesture && !facts.gesture_borrowed;

    // Framebusting: neither the user nor the top-level document's origin started it, so a
    // frame of another origin may have. Known to be top-level, it is cancelled; otherwise
    // it goes on only if it turns out to be a frame's own.
    if (ruled.proceed && facts.frame != NavigatingFrame::child && !acted &&
        !facts.by_top_document && !facts.redirect) {
        if (facts.frame == NavigatingFrame::top) {
            ruled.proceed = false;
        } else {
            ruled.cancel_if_top_level = true;
        }
    }

    if (!verdict.handoff) return ruled;
    std::string& text = *verdict.handoff;
    const bool own_frame_address = facts.user_gesture && hands_off_own_address(text, destination);

    switch (facts.frame) {
        case NavigatingFrame::top:
            if (own || facts.user_gesture) ruled.handoff_now = std::move(text);
            break;
        case NavigatingFrame::child:
            if (!loads_in_frame(destination) && own_frame_address && facts.input_in_frame) {
                ruled.handoff_now = std::move(text);
            }
            break;
        case NavigatingFrame::unknown:
            if (own) {
                ruled.handoff_now = std::move(text);
            } else if (facts.redirect) {
                if (top_is_app) ruled.handoff_if_top_level = std::move(text);
            } else if (!loads_in_frame(destination)) {
                // Top-level or a frame's: the frame's rule is the stricter. A click that
                // landed in a foreign top-level document is that document's, whichever of
                // its frames uses it; in the application's, a frame may not borrow it (the
                // application hands off through the hand-off path, which it starts itself).
                if (own_frame_address && (facts.input_in_frame || !top_is_app)) {
                    ruled.handoff_now = std::move(text);
                }
            } else if (acted) {
                ruled.handoff_if_top_level = std::move(text);
            }
            break;
    }
    return ruled;
}

}  // namespace qv::shell
