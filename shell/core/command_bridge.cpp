#include "command_bridge.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include <nlohmann/json.hpp>

#include "origin.hpp"
#include "qv/url/url.hpp"

namespace qv::shell {

namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 8> builtin_groups = {
    "application", "events", "images", "menus", "paths", "resources", "webview", "window"};

// Deeper messages are refused before the JSON parser sees them; no command needs more.
constexpr int max_nesting = 32;

bool names_facility(const BridgeContext& context, std::string_view name) {
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view group = name.substr(0, dot);
    return std::ranges::find(builtin_groups, group) != builtin_groups.end() ||
           std::ranges::find(context.facilities, group) != context.facilities.end();
}

bool granted(const BridgeContext& context, std::string_view name, bool own_origin,
             const std::optional<url::Url>& source) {
    return std::ranges::any_of(context.grants.allow, [&](const Grant& grant) {
        if (grant.window != context.window_label || grant.command != name) return false;
        if (grant.remote_origin.empty()) return own_origin;
        return source.has_value() && source->origin() == grant.remote_origin;
    });
}

std::string refusal(std::string_view name, std::string_view reason) {
    std::string text = "Command ";
    text.append(name).append(reason);
    return text;
}

bool nesting_within_limit(std::string_view text) {
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max_nesting) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

std::string reply_text(const json& id, const char* key, json value) {
    nlohmann::ordered_json reply = nlohmann::ordered_json::object();
    reply["id"] = id;
    reply[key] = std::move(value);
    return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

std::span<const std::string_view> builtin_command_groups() noexcept {
    return builtin_groups;
}

CommandAnswer decide_command(const BridgeContext& context, std::string_view source,
                             std::string_view name) {
    const auto frontend = url::parse(context.frontend_location);
    std::optional<url::Url> sender;
    if (auto parsed = url::parse(source)) sender = std::move(*parsed);
    const bool own_origin = frontend && sender && same_origin(*frontend, *sender);

    if (granted(context, name, own_origin, sender)) return {.allowed = true, .refusal = {}};
    if (!names_facility(context, name) && own_origin) {
        // Commands of no facility go to the application's handler, which claims none.
        return {.allowed = false, .refusal = refusal(name, " not found")};
    }
    return {.allowed = false, .refusal = refusal(name, " not allowed by ACL")};
}

std::string answer_bridge_message(const BridgeContext& context, std::string_view source,
                                  std::string_view message) {
    try {
        if (message.size() > max_bridge_message_size || !nesting_within_limit(message)) return {};
        // Only what the answer needs is kept: the top-level id, cmd and args (of which only
        // the type counts). Everything else is parsed and checked but not stored, so a
        // message of a million members or array elements costs no more memory than one
        // long string. A message that is not an object gets no answer (the parser would
        // skip a byte order mark and whitespace before it too).
        std::string_view body = message;
        if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
        const std::size_t start = body.find_first_not_of(" \t\n\r");
        if (start == std::string_view::npos || body[start] != '{') return {};
        const json::parser_callback_t answer_needs = [](int depth, json::parse_event_t event,
                                                        json& parsed) {
            if (depth >= 2) return false;
            if (depth == 1 && event == json::parse_event_t::key)
                return parsed == "id" || parsed == "cmd" || parsed == "args";
            return true;
        };
        const json parsed = json::parse(message, answer_needs, /*allow_exceptions=*/false);
        if (!parsed.is_object()) return {};
        const auto id = parsed.find("id");
        if (id == parsed.end() || !id->is_number_integer()) return {};

        const auto cmd = parsed.find("cmd");
        const auto args = parsed.find("args");
        if (cmd == parsed.end() || !cmd->is_string() ||
            (args != parsed.end() && !args->is_object())) {
            return reply_text(*id, "error", "Invalid command message");
        }
        const std::string& name = cmd->get_ref<const std::string&>();
        CommandAnswer answer = decide_command(context, source, name);
        if (!answer.allowed) return reply_text(*id, "error", std::move(answer.refusal));
        // The shell carries no native bodies for its command groups, and the
        // application's command handler claims no command.
        return reply_text(*id, "error", refusal(name, " not found"));
    } catch (...) {
        // Out of memory while answering: the page gets no answer, the program goes on.
        return {};
    }
}

}  // namespace qv::shell
