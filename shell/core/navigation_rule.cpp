#include "navigation_rule.hpp"

#include <string_view>
#include <utility>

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
                                      const backend::NavigationFacts& facts) {
    RuledNavigation ruled{.proceed = verdict.proceed,
                          .handoff_now = std::nullopt,
                          .handoff_if_top_level = std::nullopt};
    if (!verdict.handoff) return ruled;
    std::string& text = *verdict.handoff;
    const bool own_frame_address = facts.user_gesture && hands_off_own_address(text, destination);

    switch (facts.frame) {
        case NavigatingFrame::top:
            if (facts.by_top_document || facts.user_gesture) ruled.handoff_now = std::move(text);
            break;
        case NavigatingFrame::child:
            if (!loads_in_frame(destination) && own_frame_address) {
                ruled.handoff_now = std::move(text);
            }
            break;
        case NavigatingFrame::unknown:
            if (facts.by_top_document) {
                ruled.handoff_now = std::move(text);
            } else if (facts.redirect) {
                ruled.handoff_if_top_level = std::move(text);
            } else if (!loads_in_frame(destination)) {
                // Top-level or a frame's: the frame's rule is the stricter, and a gesture
                // satisfies the top-level one.
                if (own_frame_address) ruled.handoff_now = std::move(text);
            } else if (facts.user_gesture) {
                ruled.handoff_if_top_level = std::move(text);
            }
            break;
    }
    return ruled;
}

}  // namespace qv::shell
