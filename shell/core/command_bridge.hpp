// The native side of the page-to-native command bridge.
//
// Wire format, the same on every backend (texts are JSON, UTF-8):
//   page -> native   {"id":<integer>,"cmd":"<group>.<command>","args":{...}}
//   native -> page   {"id":<integer>,"ok":<value>}  or  {"id":<integer>,"error":"<text>"}
// The page side is shell/scripts/bridge.js. WebView2 carries the page's text with
// chrome.webview.postMessage and the reply with PostWebMessageAsString; WebKitGTK carries
// it to the script message handler names::message_handler (qv_shell_names.hpp) and
// returns the reply text as the value of the handler's promise. An empty reply text means
// there is nothing to answer (a message too malformed to name its id): WebView2 posts
// nothing, WebKitGTK returns the empty text, which the page side turns into a rejection.
#pragma once

#include <cstddef>

#include <span>
#include <string>
#include <string_view>

#include "qv/shell/config.hpp"

namespace qv::shell {

// The built-in command groups of the shell, e.g. "window" for "window.set_title".
[[nodiscard]] std::span<const std::string_view> builtin_command_groups() noexcept;

// The answer to one command. Refusals carry the message the page's promise rejects with.
struct CommandAnswer {
    bool allowed = false;
    std::string refusal;
};

struct BridgeContext {
    const Grants& grants;
    std::string_view frontend_location;            // decides own-origin pages
    std::span<const std::string_view> facilities;  // registered facility names
    std::string_view window_label;
};

// Decides a command `name` sent by the top-level document at `source` (the address
// the engine reports, never one the page supplies).
[[nodiscard]] CommandAnswer decide_command(const BridgeContext& context, std::string_view source,
                                           std::string_view name);

// Longer messages are dropped unread.
inline constexpr std::size_t max_bridge_message_size = std::size_t{1} << 20;

// Handles one raw bridge message (JSON text) and returns the reply text for the page.
// Malformed messages get a refusal or an empty reply; nothing throws.
[[nodiscard]] std::string answer_bridge_message(const BridgeContext& context,
                                                std::string_view source, std::string_view message);

}  // namespace qv::shell
