// Punycode (RFC 3492) with the parameters IDNA uses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::url::idna {

// Encodes `input` (code points; no "xn--" prefix is added). nullopt when a delta does not
// fit in 32 bits, which only very long inputs reach.
[[nodiscard]] std::optional<std::string> punycode_encode(std::u32string_view input);
// The same, appended to `output`; false (with `output` holding part of the encoding) where
// punycode_encode gives nullopt.
[[nodiscard]] bool punycode_encode_to(std::u32string_view input, std::string& output);

// Decodes `input` (the part after "xn--"); digits are case-insensitive. nullopt for a
// non-ASCII basic code point, a character that is not a digit, a truncated number, 32-bit
// overflow, or a result outside the Unicode scalar values.
[[nodiscard]] std::optional<std::u32string> punycode_decode(std::string_view input);

}  // namespace qv::url::idna
