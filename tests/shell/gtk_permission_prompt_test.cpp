// When the permission bar takes input, and how it names a site.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "permissions/permission_arming.hpp"
#include "permissions/permission_prompt.hpp"

namespace qv::shell::gtk {
namespace {

using std::chrono::milliseconds;

TEST(PromptArming, InputInTheMomentAfterAChangeDoesNothing) {
    struct Case {
        const char* name;
        milliseconds double_click_time;
        std::vector<milliseconds> shown;  // the bar appeared or changed
        milliseconds input;
        bool accepted;
    };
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
    const PromptArming::Clock::time_point start{std::chrono::hours(1)};
    for (const Case& c : cases) {
        PromptArming arming(c.double_click_time);
        for (const auto shown : c.shown)
            arming.shown(start + shown);
        EXPECT_EQ(arming.accepts(start + c.input), c.accepted) << c.name;
    }
}

TEST(PermissionPrompt, NamesTheRegistrableDomainInBold) {
    struct Case {
        const char* uri;
        const char* markup;
    };
    const Case cases[] = {
        {"https://example.com/x", "https://<b>example.com</b>"},
        {"https://login.example.co.uk:8443/", "https://login.<b>example.co.uk</b>:8443"},
        {"https://example.com.evil.example.org/", "https://example.com.evil.<b>example.org</b>"},
        {"https://a.b.github.io/", "https://a.<b>b.github.io</b>"},
        {"http://192.0.2.1:8080/", "http://<b>192.0.2.1</b>:8080"},
        {"http://[2001:db8::1]:8080/", "http://<b>[2001:db8::1]</b>:8080"},
        {"https://xn--80ak6aa92e.com/", "https://<b>xn--80ak6aa92e.com</b>"},
        {"https://www.пример.рф/", "https://www.<b>xn--e1afmkfd.xn--p1ai</b>"},
        {"quarvel://app/", "quarvel://<b>app</b>"},
        {"https://localhost:3000/", "https://<b>localhost</b>:3000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(origin_markup(origin_of(c.uri)), c.markup) << c.uri;
}

}  // namespace
}  // namespace qv::shell::gtk
