// The scripts the shell runs at the start of every top-level document, and the one
// mechanism that keeps them out of frames.
//
// Why the shell guards this itself: WebView2's AddScriptToExecuteOnDocumentCreated runs
// a script in every frame, iframes included, and offers no top-level-only switch
// (WebKitGTK has one, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, test harnesses such as
// Playwright's init scripts do not). Rather than trust each backend, every script goes
// through top_level_only(), so the guarantee is the same on every platform and is
// tested once.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qv/shell/facility.hpp"

namespace qv::shell {

// Wraps `script` as
//     if (window === window.top) {
//     <script>
//     }
// `window` and `top` are unforgeable properties of the global object, and the check runs
// before any script of the document, so a frame cannot make itself look top-level.
// The wrapped script runs as a block statement of a classic script, so it must not
// depend on being at top level: no "use strict" directive outside a function, and no
// let, const, class or function declarations that are meant to become globals. The
// shell's scripts and the program's page script are self-invoking functions, which
// mean the same in a block.
[[nodiscard]] std::string top_level_only(std::string_view script);

// Every script for a window, in the order the backend injects them, each wrapped with
// top_level_only(): the bridge script, each facility's scripts in registration order,
// then the window's own scripts.
[[nodiscard]] std::vector<std::string> document_scripts(
    std::span<Facility* const> facilities, std::span<const std::string> window_scripts);

}  // namespace qv::shell
