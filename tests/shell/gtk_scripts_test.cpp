// The GTK backend's transport, relay and frame-watch scripts as the backend carries them:
// they name the message handlers the backend registers, and the transport and the relay
// each listen for the events the other dispatches.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "qv_gtk_scripts.hpp"
#include "qv_shell_names.hpp"

namespace {

using qv::shell::gtk::scripts::frame_watch;
using qv::shell::gtk::scripts::relay;
using qv::shell::gtk::scripts::transport;

std::string concat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts)
        text.append(part);
    return text;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The string literal that follows `prefix` in `script`; empty when there is none.
std::string quoted_after(std::string_view script, std::string_view prefix) {
    const std::size_t at = script.find(concat({prefix, "\""}));
    if (at == std::string_view::npos) return {};
    const std::size_t start = at + prefix.size() + 1;
    const std::size_t end = script.find('"', start);
    if (end == std::string_view::npos) return {};
    return std::string(script.substr(start, end - start));
}

TEST(GtkScripts, AreAsciiWithEveryNameReplaced) {
    for (std::string_view script : {transport, relay, frame_watch}) {
        EXPECT_TRUE(std::ranges::all_of(
            script, [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
        EXPECT_EQ(script.find('@'), std::string_view::npos) << "unreplaced variable";
    }
}

TEST(GtkScripts, NameTheMessageHandlerTheBackendRegisters) {
    const std::string handler =
        concat({"\"", qv::shell::names::message_handler, "\": Object.freeze({ postMessage"});
    EXPECT_TRUE(contains(transport, handler));
    EXPECT_TRUE(contains(relay, concat({"window.webkit.messageHandlers[\"",
                                        qv::shell::names::message_handler, "\"];"})));
    EXPECT_TRUE(contains(frame_watch, concat({"window.webkit.messageHandlers[\"",
                                              qv::shell::names::watch_handler, "\"];"})));
}

TEST(GtkScripts, ListenForTheEventsTheOtherDispatches) {
    const std::string reply = quoted_after(transport, "listen.call(doc, ");
    const std::string request = quoted_after(relay, "document.addEventListener(");
    ASSERT_FALSE(reply.empty());
    ASSERT_FALSE(request.empty());
    EXPECT_NE(reply, request);
    EXPECT_TRUE(contains(relay, concat({"new CustomEvent(\"", reply, "\","})));
    EXPECT_TRUE(contains(transport, concat({"new EventCtor(\"", request, "\","})));
}

}  // namespace
