// When the permission bar takes input.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "permissions/permission_arming.hpp"

namespace qv::shell::gtk {
namespace {

using std::chrono::milliseconds;

// Checks how long PromptArming refuses input after the permission bar appears or changes. The wait
// is the double-click time but at least 500 ms, and input exactly at its end is accepted. Each
// call of shown starts the wait again, and before the first one nothing is accepted.
TEST(PromptArming, InputInTheMomentAfterAChangeDoesNothing) {
    struct Case {
        const char* name;
        milliseconds double_click_time;
        std::vector<milliseconds> shown;  // the bar appeared or changed
        milliseconds input;
        bool accepted;
    };
    // With changes at 0 and 600 ms the wait ends at 1100, so input at 900 is refused although it
    // comes well after the first showing.
    const Case cases[] = {
        {"never shown", milliseconds(400), {}, milliseconds(5000), false},
        {"at once", milliseconds(400), {milliseconds(0)}, milliseconds(0), false},
        {"a double-click later", milliseconds(400), {milliseconds(0)}, milliseconds(400), false},
        {"half a second at least", milliseconds(400), {milliseconds(0)}, milliseconds(499), false},
        {"after half a second", milliseconds(400), {milliseconds(0)}, milliseconds(500), true},
        {"a slower double-click", milliseconds(800), {milliseconds(0)}, milliseconds(799), false},
        {"after the slower double-click",
         milliseconds(800),
         {milliseconds(0)},
         milliseconds(800),
         true},
        {"the words changed",
         milliseconds(400),
         {milliseconds(0), milliseconds(600)},
         milliseconds(900),
         false},
        {"after the change",
         milliseconds(400),
         {milliseconds(0), milliseconds(600)},
         milliseconds(1100),
         true},
    };
    // Lies away from the clock's epoch, so a bar shown at 0 ms differs from a default time_point.
    const PromptArming::Clock::time_point start{std::chrono::hours(1)};
    for (const Case& c : cases) {
        PromptArming arming(c.double_click_time);
        for (const auto shown : c.shown)
            arming.shown(start + shown);
        EXPECT_EQ(arming.accepts(start + c.input), c.accepted) << c.name;
    }
}

}  // namespace
}  // namespace qv::shell::gtk
