// The Unicode pieces of domain-to-ASCII on their own: NFC and the generated tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "normalize.hpp"
#include "unicode_data.hpp"

namespace {

using namespace qv::url::idna;

struct NfcCase {
    const char* name;
    std::u32string input;
    std::u32string expected;
};

const NfcCase kNfcCases[] = {
    {"composes_pair", U"a\u0301", U"\u00E1"},
    {"reorders_then_composes", U"a\u0323\u0302", U"\u1EAD"},  // dot below before circumflex
    {"reorders_marks_by_class", U"a\u0302\u0323", U"\u1EAD"},
    {"blocked_by_same_class", U"a\u0301\u0301", U"\u00E1\u0301"},
    {"singleton_never_recomposes", U"\u212B", U"\u00C5"},  // ANGSTROM SIGN
    {"excluded_composite_stays_decomposed", U"\u0958", U"\u0915\u093C"},
    {"hangul_lv_and_t", U"\u1100\u1161\u11A8", U"\uAC01"},
    {"hangul_syllable_kept", U"\uAC01", U"\uAC01"},
    {"starter_pair", U"\u0B47\u0B3E", U"\u0B4B"},  // both class 0
    {"leading_mark_not_composed", U"\u0301a", U"\u0301a"},
    {"less_than_with_stroke", U"<\u0338", U"\u226E"},
    {"ascii_untouched", U"example", U"example"},
};

class Nfc : public testing::TestWithParam<NfcCase> {};

TEST_P(Nfc, MatchesTheNormalForm) {
    std::u32string text = GetParam().input;
    to_nfc(text);
    EXPECT_TRUE(text == GetParam().expected);
    EXPECT_TRUE(is_nfc(GetParam().expected));
    EXPECT_EQ(is_nfc(GetParam().input), GetParam().input == GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Uax15, Nfc, testing::ValuesIn(kNfcCases),
                         [](const testing::TestParamInfo<NfcCase>& param_info) {
                             return param_info.param.name;
                         });

TEST(Nfc, LongRunOfMarksIsOrderedStably) {
    // Alternating classes 230 and 220 after "a": canonical ordering moves every U+0316
    // before every U+0301, keeping each class in its order; then the first U+0301 composes
    // with "a" (the class-220 marks between them do not block it), the others cannot;
    // "b" takes the dot below that ordering puts before its circumflex.
    constexpr std::size_t count = 20000;
    std::u32string text = U"a";
    for (std::size_t i = 0; i < count; ++i)
        text += U"\u0301\u0316";
    text += U"b\u0302\u0323";
    std::u32string expected = U"\u00E1" + std::u32string(count, U'\u0316') +
                              std::u32string(count - 1, U'\u0301') + U"\u1E05\u0302";
    to_nfc(text);
    EXPECT_TRUE(text == expected);
    EXPECT_TRUE(is_nfc(expected));
}

TEST(UnicodeTables, MappingTableSamples) {
    EXPECT_EQ(uts46_entry(U'a').status, Uts46Status::valid);
    EXPECT_EQ(uts46_entry(U'\u00DF').status, Uts46Status::valid);  // deviation, nontransitional
    EXPECT_EQ(uts46_entry(U'\u00AD').status, Uts46Status::ignored);
    EXPECT_EQ(uts46_entry(U'\uFFFD').status, Uts46Status::disallowed);
    EXPECT_EQ(uts46_entry(U'\U0010FFFF').status, Uts46Status::disallowed);
    const Uts46Entry fullwidth = uts46_entry(U'\uFF21');  // FULLWIDTH LATIN CAPITAL LETTER A
    EXPECT_EQ(fullwidth.status, Uts46Status::mapped);
    EXPECT_EQ(fullwidth.mapping, "a");
    EXPECT_EQ(uts46_entry(U'\u1E9E').mapping, "\xC3\x9F");  // CAPITAL SHARP S -> sharp s
    EXPECT_EQ(uts46_entry(U'\u3002').mapping, ".");         // IDEOGRAPHIC FULL STOP
}

TEST(UnicodeTables, PropertySamples) {
    EXPECT_EQ(combining_class(U'\u0301'), 230);
    EXPECT_EQ(combining_class(U'\u094D'), 9);  // DEVANAGARI SIGN VIRAMA
    EXPECT_EQ(combining_class(U'a'), 0);
    EXPECT_EQ(char_properties(U'a').bidi, BidiClass::L);
    EXPECT_EQ(char_properties(U'\u05D0').bidi, BidiClass::R);
    EXPECT_EQ(char_properties(U'\u0628').bidi, BidiClass::AL);
    EXPECT_EQ(char_properties(U'\u0660').bidi, BidiClass::AN);
    EXPECT_EQ(char_properties(U'1').bidi, BidiClass::EN);
    EXPECT_EQ(char_properties(U'\u0300').bidi, BidiClass::NSM);
    EXPECT_EQ(char_properties(U'\u0628').joining, JoiningType::D);
    EXPECT_EQ(char_properties(U'\u0627').joining, JoiningType::R);
    EXPECT_EQ(char_properties(U'\u0300').joining, JoiningType::T);
    EXPECT_TRUE(char_properties(U'\u0300').mark);
    EXPECT_FALSE(char_properties(U'a').mark);
}

// Every code point said to be plain has each property that lets domain-to-ASCII skip its
// lookups, and the large blocks of ideographs and syllables are plain.
TEST(UnicodeTables, PlainCodePointsHaveThePlainProperties) {
    std::size_t plain = 0;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (!is_plain(cp)) continue;
        ++plain;
        ASSERT_EQ(uts46_entry(cp).status, Uts46Status::valid)
            << std::hex << static_cast<std::uint32_t>(cp);
        ASSERT_EQ(combining_class(cp), 0) << std::hex << static_cast<std::uint32_t>(cp);
        ASSERT_EQ(canonical_decomposition(cp).first, 0u)
            << std::hex << static_cast<std::uint32_t>(cp);
        ASSERT_FALSE(is_composition_second(cp)) << std::hex << static_cast<std::uint32_t>(cp);
        ASSERT_FALSE(cp >= 0x1161 && cp <= 0x11C2)
            << std::hex << static_cast<std::uint32_t>(cp);  // Hangul V and T jamo
        const BidiClass bidi = char_properties(cp).bidi;
        ASSERT_TRUE(bidi != BidiClass::R && bidi != BidiClass::AL && bidi != BidiClass::AN)
            << std::hex << static_cast<std::uint32_t>(cp);
    }
    EXPECT_FALSE(is_plain(U'\u05D0'));
    EXPECT_FALSE(is_plain(U'\u0301'));
    EXPECT_FALSE(is_plain(U'\uFFFD'));
    for (const char32_t cp :
         {U'\u4E00', U'\u9FA5', U'\uAC00', U'\uD6FF', U'\u3400', U'\U00020000', U'\U0002A5FF'}) {
        EXPECT_TRUE(is_plain(cp)) << std::hex << static_cast<std::uint32_t>(cp);
    }
    EXPECT_GT(plain, 70'000u);
}

}  // namespace
