// qv::url::domain_to_ascii: the URL Standard's rules around UTS #46 (ASCII fast path, empty
// result, forbidden domain code points) and the UTS #46 checks that the WPT data touches
// only in passing. Expected values agree with the tr46 reference implementation.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "qv/url/url.hpp"

namespace {

struct Case {
    const char* name;
    std::string input;                  // UTF-8, already percent-decoded
    std::optional<std::string> output;  // nullopt: failure
};

const Case kCases[] = {
    // ASCII: lower-cased and otherwise taken as it is, "xn--" labels included.
    {"ascii_lowercased", "EXAMPLE.Com", "example.com"},
    {"ascii_invalid_punycode_kept", "a.XN--pokxncvks", "a.xn--pokxncvks"},
    {"ascii_bare_ace_prefix_kept", "xn--", "xn--"},
    {"ascii_empty_labels", "a..b.", "a..b."},
    {"ascii_hyphens_anywhere", "-a--b-", "-a--b-"},
    // The URL Standard's own rules after ToASCII.
    {"empty", "", std::nullopt},
    {"empty_after_mapping", "\u00AD\u200B", std::nullopt},
    {"ascii_forbidden_space", "a b", std::nullopt},
    {"ascii_forbidden_percent", "a%b", std::nullopt},
    {"ascii_forbidden_control", "a\x01z", std::nullopt},
    {"ascii_forbidden_delete", "a\x7Fz", std::nullopt},
    {"mapped_to_forbidden_less_than", "\uFF1C", std::nullopt},
    {"mapped_to_forbidden_percent", "\uFF05", std::nullopt},
    // Mapping, normalisation, Punycode.
    {"ideographic_full_stop", "a\u3002B", "a.b"},
    {"umlaut", "B\u00FCcher.de", "xn--bcher-kva.de"},
    {"deviation_kept", "fa\u00DF.de", "xn--fa-hia.de"},
    {"upper_case_ace_label_reencoded", "XN--BCHER-KVA.\u00DF", "xn--bcher-kva.xn--zca"},
    {"invalid_punycode_in_unicode_domain", "xn--a.\u00DF", std::nullopt},
    {"punycode_label_not_nfc", "xn--a-xbb.\u00DF", std::nullopt},
    {"no_dns_length_limit",
     [] {
         std::string s;
         for (int i = 0; i < 100; ++i)
             s += "\u00E4";
         return s;
     }(),
     "xn--4c" + std::string(100, 'a')},
    // Ill-formed UTF-8 decodes to U+FFFD (the URL library's one decoder), which is
    // disallowed.
    {"invalid_utf8", "a\xFF.com", std::nullopt},
    {"truncated_utf8", "\xC3\xBC.\xC3", std::nullopt},
    {"overlong_utf8_slash", "\xC3\xBC\xC0\xAF.com", std::nullopt},
    {"surrogate_utf8", "\xC3\xBC\xED\xA0\x80.com", std::nullopt},
    {"stray_continuation_byte", "\xC3\xBC\x80.com", std::nullopt},
    {"disallowed", "\u0378.net", std::nullopt},
    {"leading_combining_mark", "\u0301a.com", std::nullopt},
    // CheckJoiners (RFC 5892 appendix A).
    {"zwj_after_virama", "\u0915\u094D\u200D\u0937", "xn--11b2ezcw70k"},
    {"zwj_without_virama", "a\u200Db", std::nullopt},
    {"zwnj_between_joining_letters", "\u0628\u200C\u0627", "xn--mgbb899q"},
    {"zwnj_between_latin_letters", "a\u200Cb", std::nullopt},
    // CheckBidi (RFC 5893): every label of a domain with right-to-left characters.
    {"bidi_domain_ltr_label", "a.\u05D0", "a.xn--4db"},
    {"bidi_domain_digit_label", "1.\u05D0", std::nullopt},
    {"rtl_label_with_latin", "\u05D0a", std::nullopt},
};

class DomainToAscii : public testing::TestWithParam<Case> {};

TEST_P(DomainToAscii, GivesTheStandardsAnswer) {
    const auto result = qv::url::domain_to_ascii(GetParam().input);
    if (!GetParam().output) {
        EXPECT_FALSE(result.has_value()) << "gave <" << *result << ">";
    } else {
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, *GetParam().output);
    }
}

INSTANTIATE_TEST_SUITE_P(UrlStandard, DomainToAscii, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param_info) {
                             return param_info.param.name;
                         });

}  // namespace
