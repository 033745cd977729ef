// Which navigations may hand an address to the desktop, and which may take the window:
// the one rule every backend's navigations go through, whatever the engine can tell.
//
// A page, and every frame in it, is untrusted input; so is every top-level document but
// the application's own. A hand-off starts a program of the desktop, so it runs without
// the user only for a navigation that the top-level document started while it is on the
// application's own origin (as the engine reports the committed document, never as a
// request says). Any other top-level document hands off only what the user started. A
// frame hands off only its own address and only on input that landed in it; its http(s)
// navigations load in the frame and are not judged at all. A frame of another origin
// never navigates the top-level document without the user's act in it, as in Chromium: a
// gesture it borrowed in its focus or blur handler from input elsewhere does not count
// (page_authority.hpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "backend.hpp"
#include "qv/shell/window.hpp"
#include "qv/url/url.hpp"

namespace qv::shell {

// http and https: what a frame loads by itself.
[[nodiscard]] bool loads_in_frame(const url::Url& destination) noexcept;

struct RuledNavigation {
    bool proceed = true;
    std::optional<std::string> handoff_now;
    std::optional<std::string> handoff_if_top_level;
    bool cancel_if_top_level = false;
};

// What becomes of `verdict` for a navigation to `destination` with these facts, in an
// application whose own pages are those of `frontend_location`'s origin.
[[nodiscard]] RuledNavigation apply_navigation_rule(const url::Url& destination,
                                                    NavigationVerdict verdict,
                                                    const backend::NavigationFacts& facts,
                                                    std::string_view frontend_location);

}  // namespace qv::shell
