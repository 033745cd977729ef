// Which navigations may hand an address to the desktop: the one rule every backend's
// navigations go through, whatever the engine can tell about them.
//
// A page, and every frame in it, is untrusted input. A hand-off starts a program of the
// desktop, so it runs only for a navigation that is known to be the top-level document's
// own (its scripts, its links, its redirects) or that the user started. A frame hands off
// only its own address and only on a gesture; its http(s) navigations load in the frame
// and are not judged at all.
#pragma once

#include <optional>
#include <string>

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
};

// What becomes of `verdict` for a navigation to `destination` with these facts.
[[nodiscard]] RuledNavigation apply_navigation_rule(const url::Url& destination,
                                                    NavigationVerdict verdict,
                                                    const backend::NavigationFacts& facts);

}  // namespace qv::shell
