// The navigation filter's decision for the web application host app.quarvel.com: whether
// a navigation proceeds, and the exact text the link-opening facility would receive.
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "navigation_filter.hpp"

namespace {

using qv::program::decide;

constexpr std::string_view host = "app.quarvel.com";

struct Case {
    std::string_view destination;
    bool proceed;
    std::optional<std::string_view> opened;  // what the open operation receives
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.destination;
}

class Decide : public testing::TestWithParam<Case> {};

TEST_P(Decide, ProceedsAndHandsOff) {
    const Case& c = GetParam();
    const auto destination = qv::url::parse(c.destination);
    ASSERT_TRUE(destination) << "the case's destination must parse";
    const qv::program::Verdict verdict = decide(*destination, host);
    EXPECT_EQ(verdict.proceed, c.proceed);
    EXPECT_EQ(verdict.handoff, c.opened ? std::optional<std::string>(*c.opened) : std::nullopt);
}

// The host is the caller's: the same address is a hand-off navigation for one host only.
TEST(DecideHost, OnlyTheGivenHostHasTheHandoffPath) {
    const auto address = qv::url::parse("https://app.quarvel.test/__qv_external?u=tel%3A1");
    ASSERT_TRUE(address);
    const qv::program::Verdict own = decide(*address, "app.quarvel.test");
    EXPECT_FALSE(own.proceed);
    EXPECT_EQ(own.handoff, std::optional<std::string>("tel:1"));
    const qv::program::Verdict other = decide(*address, host);
    EXPECT_TRUE(other.proceed);
    EXPECT_EQ(other.handoff, std::nullopt);
}

// The filter the window gets is decide() for its host, in the shell's terms.
TEST(NavigationFilter, AnswersWithTheDecisionForItsHost) {
    const qv::program::NavigationFilter filter{std::string(host)};
    const auto address = qv::url::parse("https://app.quarvel.com/__qv_external?u=mailto%3Ax%40y.z");
    ASSERT_TRUE(address);
    const qv::shell::NavigationVerdict verdict = filter(*address);
    EXPECT_FALSE(verdict.proceed);
    EXPECT_EQ(verdict.handoff, std::optional<std::string>("mailto:x@y.z"));
}

// Hand-off navigations: never proceed; the first "u" pair decides.
constexpr Case handoff_cases[] = {
    {"https://app.quarvel.com/__qv_external?u=https%3A%2F%2Fexample.com%2Fa%3Fb%3D1%26c%3D2%23d",
     false, "https://example.com/a?b=1&c=2#d"},
    {"https://app.quarvel.com/__qv_external?u=https%3A%2F%2Fapp.quarvel.com%2Fsettings", false,
     "https://app.quarvel.com/settings"},
    {"https://app.quarvel.com/__qv_external", false, std::nullopt},
    {"https://app.quarvel.com/__qv_external?", false, std::nullopt},
    {"https://app.quarvel.com/__qv_external?x=https%3A%2F%2Fexample.com%2F", false, std::nullopt},
    {"https://app.quarvel.com/__qv_external?u=", false, std::nullopt},
    {"https://app.quarvel.com/__qv_external?u", false, std::nullopt},
    {"https://app.quarvel.com/__qv_external?u=%2Fpath%2Fonly", false, std::nullopt},
    {"https://app.quarvel.com/__qv_external?u=example.com", false, std::nullopt},
    {"https://app.quarvel.com/__qv_external?u=javascript%3Aalert(1)", false, std::nullopt},
    {"https://app.quarvel.com/__qv_external?u=file%3A%2F%2F%2Fetc%2Fpasswd", false, std::nullopt},
    {"https://app.quarvel.com/__qv_external?u=ftp%3A%2F%2Fexample.com%2F", false, std::nullopt},
    // The first "u" decides even when it is empty; the second is never read.
    {"https://app.quarvel.com/__qv_external?u=&u=https%3A%2F%2Fexample.com%2F", false,
     std::nullopt},
    {"https://app.quarvel.com/__qv_external?u=https%3A%2F%2Fone.example%2F&u=mailto%3Ax%40y.z",
     false, "https://one.example/"},
    // Empty pieces are skipped, other names passed over.
    {"https://app.quarvel.com/__qv_external?x=1&&u=https%3A%2F%2Fexample.com%2F", false,
     "https://example.com/"},
    {"https://app.quarvel.com/__qv_external?&&&u=tel%3A%2B15550100", false, "tel:+15550100"},
    {"https://app.quarvel.com/__qv_external?U=https%3A%2F%2Fexample.com%2F", false, std::nullopt},
    {"https://app.quarvel.com/__qv_external?%75=https%3A%2F%2Fexample.com%2F", false,
     "https://example.com/"},
    {"https://app.quarvel.com/__qv_external?u+=https%3A%2F%2Fexample.com%2F", false, std::nullopt},
    // "+" reaches the parser as a space.
    {"https://app.quarvel.com/__qv_external?u=https%3A%2F%2Fexample.com%2Fa+b", false,
     "https://example.com/a%20b"},
    {"https://app.quarvel.com/__qv_external?u=+https%3A%2F%2Fexample.com%2F", false,
     "https://example.com/"},
    // An unencoded "&" cuts the value.
    {"https://app.quarvel.com/__qv_external?u=https://example.com/?a=1&b=2", false,
     "https://example.com/?a=1"},
    // The value is split at the first "=" only.
    {"https://app.quarvel.com/__qv_external?u=https://example.com/?a=1=2", false,
     "https://example.com/?a=1=2"},
    // Scheme, port, user information and fragment are not looked at.
    {"http://app.quarvel.com/__qv_external?u=https%3A%2F%2Fexample.com%2F", false,
     "https://example.com/"},
    {"https://app.quarvel.com:8443/__qv_external?u=https%3A%2F%2Fexample.com%2F", false,
     "https://example.com/"},
    {"https://user:pw@app.quarvel.com/__qv_external?u=https%3A%2F%2Fexample.com%2F#top", false,
     "https://example.com/"},
    {"wss://app.quarvel.com/__qv_external?u=mailto%3Ax%40example.com", false,
     "mailto:x@example.com"},
    {"HTTPS://APP.QUARVEL.COM/__qv_external?u=https%3A%2F%2Fexample.com%2F", false,
     "https://example.com/"},
    // Invalid UTF-8 becomes U+FFFD, which the parser then percent-encodes.
    {"https://app.quarvel.com/__qv_external?u=https%3A%2F%2Fexample.com%2F%FF", false,
     "https://example.com/%EF%BF%BD"},
    // The target is parsed and serialised: scheme and host in lower case.
    {"https://app.quarvel.com/__qv_external?u=WhatsApp%3A%2F%2Fsend%3Ftext%3Dhi", false,
     "whatsapp://send?text=hi"},
    {"https://app.quarvel.com/__qv_external?u=HTTP%3A%2F%2FEXAMPLE.COM", false,
     "http://example.com/"},
    // A hand-off address inside a hand-off is opened as it is, not judged again.
    {"https://app.quarvel.com/__qv_external?u=https%3A%2F%2Fapp.quarvel.com%2F__qv_external%3Fu"
     "%3Dtel%3A1",
     false, "https://app.quarvel.com/__qv_external?u=tel:1"},
};
INSTANTIATE_TEST_SUITE_P(Handoff, Decide, testing::ValuesIn(handoff_cases));

// Every other navigation: the scheme decides.
constexpr Case scheme_cases[] = {
    {"https://app.quarvel.com/?utm_source=desktop&utm_medium=windows", true, std::nullopt},
    {"https://example.com/", true, std::nullopt},
    {"HTTPS://EXAMPLE.COM/", true, std::nullopt},
    {"about:blank", true, std::nullopt},
    {"about:srcdoc", true, std::nullopt},
    {"data:text/html,<p>hi</p>", true, std::nullopt},
    {"blob:https://app.quarvel.com/1c9b4a3e-5d2f-4c55-9d1e-3c7b0f4a8e21", true, std::nullopt},
    // Not the hand-off path: an ordinary https page.
    {"https://app.quarvel.com/__qv_external/?u=https%3A%2F%2Fexample.com%2F", true, std::nullopt},
    {"https://app.quarvel.com/__QV_EXTERNAL?u=https%3A%2F%2Fexample.com%2F", true, std::nullopt},
    {"https://app.quarvel.com/__qv_external2?u=https%3A%2F%2Fexample.com%2F", true, std::nullopt},
    {"https://app.quarvel.com/a/__qv_external?u=https%3A%2F%2Fexample.com%2F", true, std::nullopt},
    {"https://evil.app.quarvel.com/__qv_external?u=https%3A%2F%2Fexample.com%2F", true,
     std::nullopt},
    {"https://app.quarvel.com.evil.example/__qv_external?u=tel%3A1", true, std::nullopt},
    // http never loads in the window, whatever its host.
    {"http://app.quarvel.com/", false, "http://app.quarvel.com/"},
    {"http://example.com/a?b#c", false, "http://example.com/a?b#c"},
    {"http://app.quarvel.com/__qv_external/?u=x", false,
     "http://app.quarvel.com/__qv_external/?u=x"},
    {"mailto:someone@example.com?subject=Hi", false, "mailto:someone@example.com?subject=Hi"},
    {"tel:+1-555-0100", false, "tel:+1-555-0100"},
    {"whatsapp://send?phone=15550100", false, "whatsapp://send?phone=15550100"},
    // Cancelled, and dropped by the external hand-off.
    {"ftp://example.com/file", false, std::nullopt},
    {"file:///etc/passwd", false, std::nullopt},
    {"javascript:alert(1)", false, std::nullopt},
    {"wss://example.com/", false, std::nullopt},
    {"chrome://settings/", false, std::nullopt},
    {"view-source:https://example.com/", false, std::nullopt},
    {"telx:1", false, std::nullopt},
    {"mailt:x", false, std::nullopt},
    {"httpss://example.com/", false, std::nullopt},
    {"whatsap://send", false, std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Scheme, Decide, testing::ValuesIn(scheme_cases));

// Hostile targets: the hand-off text never carries a raw quote, space or control.
constexpr Case hostile_cases[] = {
    {"https://app.quarvel.com/__qv_external?u=mailto%3Aa%22+--evil+b%40example.com", false,
     "mailto:a%22%20--evil%20b@example.com"},
    {"https://app.quarvel.com/__qv_external?u=tel%3A1%22%20%2Fc%20calc", false,
     "tel:1%22%20/c%20calc"},
    {"https://app.quarvel.com/__qv_external?u=whatsapp%3Asend%3Ftext%3D%22%7C%5E%60", false,
     "whatsapp:send?text=%22%7C%5E%60"},
    {"https://app.quarvel.com/__qv_external?u=mailto%3Ax%40example.com%23%7B%7D%5C", false,
     "mailto:x@example.com#%7B%7D%5C"},
    {"https://app.quarvel.com/__qv_external?u=mailto%3A100%25%20off", false, "mailto:100%25%20off"},
    {"mailto:a\" --evil b@example.com", false, "mailto:a%22%20--evil%20b@example.com"},
    {"tel:1<2>3", false, "tel:1%3C2%3E3"},
    {"https://example.com/a|b^c`d{e}f\\g", true, std::nullopt},
    {"http://example.com/a|b^c{e}", false, "http://example.com/a%7Cb%5Ec%7Be%7D"},
    {"http://example.com/%zz%4", false, "http://example.com/%25zz%254"},
};
INSTANTIATE_TEST_SUITE_P(Hostile, Decide, testing::ValuesIn(hostile_cases));

}  // namespace
