// The page scripts as the executable carries them, and the top-level-only wrapping.
// Their behaviour in a browser engine is tested in tests/page.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "navigation_filter.hpp"
#include "page_scripts.hpp"
#include "quarvel-desktop_page_script.hpp"
#include "qv/app_config.hpp"
#include "qv/shell/link_opener.hpp"
#include "qv_shell_names.hpp"
#include "qv_shell_scripts.hpp"

namespace {

using qv::program::scripts::desktop_page_script;

// Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on operator+ chains here.
std::string concat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts)
        text.append(part);
    return text;
}

bool is_ascii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

TEST(DesktopPageScript, IsPlainAsciiWithTheHostAsALiteral) {
    EXPECT_TRUE(is_ascii(desktop_page_script));
    EXPECT_EQ(desktop_page_script.find('@'), std::string_view::npos) << "unreplaced variable";
    const std::string guard =
        concat({"location.hostname !== \"", qv::app_config::web_app_host, "\""});
    EXPECT_NE(desktop_page_script.find(guard), std::string_view::npos);
    EXPECT_TRUE(desktop_page_script.starts_with("(function () {"));
}

TEST(DesktopPageScript, SendsHandOffsToThePathTheFilterRecognises) {
    const std::string assign =
        concat({"location.assign(\"", qv::program::handoff_path, "?u=\" + encodeURIComponent("});
    EXPECT_NE(desktop_page_script.find(assign), std::string_view::npos);
}

TEST(ShellScripts, NameTheCommandAndGlobalsTheNativeSideUses) {
    EXPECT_TRUE(is_ascii(qv::shell::scripts::bridge));
    EXPECT_TRUE(is_ascii(qv::shell::scripts::link_opener_click));
    EXPECT_EQ(qv::shell::scripts::bridge.find('@'), std::string_view::npos);
    EXPECT_EQ(qv::shell::scripts::link_opener_click.find('@'), std::string_view::npos);
    const auto quoted = [](std::string_view s) { return concat({"\"", s, "\""}); };
    EXPECT_NE(qv::shell::scripts::link_opener_click.find(
                  quoted(qv::shell::LinkOpener::open_address_command)),
              std::string_view::npos);
    const std::string global = concat({"window[", quoted(qv::shell::names::bridge_global), "]"});
    EXPECT_NE(qv::shell::scripts::link_opener_click.find(global), std::string_view::npos);
    EXPECT_NE(qv::shell::scripts::bridge.find(
                  concat({"defineProperty(window, ", quoted(qv::shell::names::bridge_global)})),
              std::string_view::npos);
    EXPECT_NE(qv::shell::scripts::bridge.find(
                  concat({"messageHandlers[", quoted(qv::shell::names::message_handler), "]"})),
              std::string_view::npos);
}

TEST(TopLevelOnly, GuardsTheWholeScript) {
    EXPECT_EQ(qv::shell::top_level_only("f(); // last line"),
              "if (window === window.top) {\nf(); // last line\n}\n");
}

TEST(DocumentScripts, AreTheBridgeThenFacilitiesThenTheWindowsOwnAllWrapped) {
    qv::shell::LinkOpener opener;
    qv::shell::Facility* facilities[] = {&opener};
    const std::vector<std::string> own = {"own();"};
    const std::vector<std::string> scripts = qv::shell::document_scripts(facilities, own);
    const std::vector<std::string> expected = {
        qv::shell::top_level_only(qv::shell::scripts::bridge),
        qv::shell::top_level_only(qv::shell::scripts::link_opener_click),
        qv::shell::top_level_only("own();"),
    };
    EXPECT_EQ(scripts, expected);
}

}  // namespace
