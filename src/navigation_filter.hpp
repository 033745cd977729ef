// The navigation filter: decides, for a navigation, whether it proceeds in the window and
// what, if anything, is handed to the desktop. The decision is a pure function of the
// destination and the web application host; the shell acts on it (Part of the window's
// navigation callback, below).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "qv/shell/window.hpp"
#include "qv/url/url.hpp"
#include "qv_program_names.hpp"

namespace qv::program {

// The path of hand-off navigations on the web application host; the page script sends
// links and pop-up windows there with the target address in the query key "u". Defined
// in src/CMakeLists.txt (qv_program_names), which also writes it into the page script.
inline constexpr std::string_view handoff_path = names::handoff_path;

struct Verdict {
    bool proceed = true;
    // The exact text for the link-opening facility's open operation (handoff_text()), or
    // nullopt when nothing is handed off.
    std::optional<std::string> handoff;
};

// The decision for a navigation to `destination` in a window of the web application
// served from `host`.
[[nodiscard]] Verdict decide(const url::Url& destination, std::string_view host);

// The window's navigation callback: decide() for one host, as the shell's verdict.
class NavigationFilter {
  public:
    explicit NavigationFilter(std::string host) : host_(std::move(host)) {}

    shell::NavigationVerdict operator()(const url::Url& destination) const {
        Verdict verdict = decide(destination, host_);
        return {.proceed = verdict.proceed, .handoff = std::move(verdict.handoff)};
    }

  private:
    std::string host_;
};

}  // namespace qv::program
