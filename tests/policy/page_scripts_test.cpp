// The order of the scripts each top-level document gets. What the scripts do in a browser
// engine is tested in tests/page (Chromium) and tests/linux-e2e (WebKitGTK).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "page_scripts.hpp"
#include "qv/shell/link_opener.hpp"
#include "qv_shell_scripts.hpp"

namespace {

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
