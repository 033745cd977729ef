// Per-code-point Unicode properties that UTS #46 processing needs (Unicode 18.0.0).
#pragma once

#include <cstdint>
#include <string_view>

namespace qv::url::idna {

enum class Uts46Status : std::uint8_t { valid, mapped, ignored, disallowed };

struct Uts46Entry {
    Uts46Status status;
    std::string_view mapping;  // UTF-8; empty unless status is mapped
};

// https://www.unicode.org/reports/tr46/#IDNA_Mapping_Table
[[nodiscard]] Uts46Entry uts46_entry(char32_t cp) noexcept;

[[nodiscard]] std::uint8_t combining_class(char32_t cp) noexcept;

// One level of the canonical decomposition; `first` is 0 when the code point has none and
// `second` is 0 for a singleton. Hangul syllables are left to the caller.
struct Decomposition {
    char32_t first = 0;
    char32_t second = 0;
};
[[nodiscard]] Decomposition canonical_decomposition(char32_t cp) noexcept;

// The primary composite of `first` and `second`, or 0. Hangul syllables are left to the caller.
[[nodiscard]] char32_t primary_composite(char32_t first, char32_t second) noexcept;

// Whether `cp` is the second code point of a primary composite (a pair that canonical
// composition joins). Hangul jamo are left to the caller.
[[nodiscard]] bool is_composition_second(char32_t cp);

// The Bidi_Class values RFC 5893 names; every other class is `other`.
enum class BidiClass : std::uint8_t { other, L, R, AL, AN, EN, ES, CS, ET, ON, BN, NSM };

// Joining_Type (U non-joining, D dual, R right, L left, T transparent, C join causing).
enum class JoiningType : std::uint8_t { U, D, R, L, T, C };

struct CharProperties {
    BidiClass bidi;
    JoiningType joining;
    bool mark;  // General_Category is Mn, Mc or Me
};
[[nodiscard]] CharProperties char_properties(char32_t cp) noexcept;

// A code point that every step of domain-to-ASCII before Punycode leaves as it is, and that
// makes no domain a Bidi domain name: UTS #46 status valid, combining class 0, no canonical
// decomposition, never the second code point of a composite (Hangul jamo included), and a
// Bidi_Class other than R, AL and AN. Answered for blocks of 256 code points by one bit, so
// false also for some code points that are all of this; true for the large blocks of CJK
// ideographs and Hangul syllables that long non-ASCII domains are made of.
[[nodiscard]] bool is_plain(char32_t cp) noexcept;

}  // namespace qv::url::idna
