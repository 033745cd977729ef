#include "uts46.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "../utf8.hpp"
#include "normalize.hpp"
#include "punycode.hpp"
#include "unicode_data.hpp"

namespace qv::url::idna {
namespace {

constexpr char32_t kZwnj = 0x200C;
constexpr char32_t kZwj = 0x200D;
constexpr std::uint8_t kVirama = 9;

bool is_ascii(std::u32string_view text) {
    return std::all_of(text.begin(), text.end(), [](char32_t c) { return c < 0x80; });
}

bool starts_with_ace_prefix(std::u32string_view label) {
    return label.size() >= 4 && label[0] == U'x' && label[1] == U'n' && label[2] == U'-' &&
           label[3] == U'-';
}

bool is_valid(char32_t cp) {
    return cp < 0x80 || uts46_entry(cp).status == Uts46Status::valid;
}

struct Mapped {
    std::u32string text;
    bool all_valid = true;  // every code point of `text` has the status valid
};

// https://www.unicode.org/reports/tr46/#ProcessingStepMap (nontransitional). An ill-formed
// UTF-8 sequence in `domain` becomes U+FFFD (which is disallowed, so the domain fails).
// The statuses looked up here are kept for the validity criteria (Mapped::all_valid), so
// that they need not be looked up again for every code point.
Mapped map(std::string_view domain) {
    Mapped result;
    std::u32string& out = result.text;
    // As many code points as `domain` has bytes that do not continue a UTF-8 sequence (more
    // where a mapping is longer).
    out.reserve(static_cast<std::size_t>(std::count_if(domain.begin(), domain.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    })));
    for (std::size_t pos = 0; pos < domain.size();) {
        const detail::DecodedCodePoint decoded = detail::decode_utf8(domain, pos);
        pos += decoded.length;
        const char32_t cp = decoded.code_point;
        if (cp < 0x80) {
            // ASCII is valid except the upper-case letters, which map to lower case.
            out.push_back(cp >= U'A' && cp <= U'Z' ? cp + (U'a' - U'A') : cp);
            continue;
        }
        if (is_plain(cp)) {  // valid
            out.push_back(cp);
            continue;
        }
        const Uts46Entry entry = uts46_entry(cp);
        switch (entry.status) {
            case Uts46Status::valid:
                out.push_back(cp);
                break;
            case Uts46Status::disallowed:  // kept; the validity criteria reject it
                out.push_back(cp);
                result.all_valid = false;
                break;
            case Uts46Status::mapped:
                // The table's mappings are well-formed UTF-8.
                for (std::size_t i = 0; i < entry.mapping.size();) {
                    const detail::DecodedCodePoint mapped = detail::decode_utf8(entry.mapping, i);
                    out.push_back(mapped.code_point);
                    if (result.all_valid && !is_valid(mapped.code_point)) result.all_valid = false;
                    i += mapped.length;
                }
                break;
            case Uts46Status::ignored:
                break;
        }
    }
    return result;
}

// RFC 5892 Appendix A.1 and A.2 (CONTEXTJ).
bool joiners_allowed(std::u32string_view label) {
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] != kZwnj && label[i] != kZwj) continue;
        if (i > 0 && combining_class(label[i - 1]) == kVirama) continue;
        if (label[i] == kZwj) return false;
        // (Joining_Type:{L,D})(Joining_Type:T)*\u200C(Joining_Type:T)*(Joining_Type:{R,D})
        std::size_t before = i;
        JoiningType left = JoiningType::U;
        while (before > 0) {
            left = char_properties(label[--before]).joining;
            if (left != JoiningType::T) break;
        }
        if (left != JoiningType::L && left != JoiningType::D) return false;
        JoiningType right = JoiningType::U;
        for (std::size_t after = i + 1; after < label.size(); ++after) {
            right = char_properties(label[after]).joining;
            if (right != JoiningType::T) break;
        }
        if (right != JoiningType::R && right != JoiningType::D) return false;
    }
    return true;
}

// RFC 5893 section 2, conditions 1-6.
bool bidi_rule_holds(std::u32string_view label) {
    using B = BidiClass;
    const auto bidi = [](char32_t c) { return char_properties(c).bidi; };
    const B first = bidi(label.front());
    if (first != B::L && first != B::R && first != B::AL) return false;
    // The last character that is not NSM.
    std::size_t end = label.size();
    while (end > 0 && bidi(label[end - 1]) == B::NSM)
        --end;
    if (end == 0) return false;
    const B last = bidi(label[end - 1]);

    if (first == B::L) {
        for (const char32_t c : label) {
            switch (bidi(c)) {
                case B::L:
                case B::EN:
                case B::ES:
                case B::CS:
                case B::ET:
                case B::ON:
                case B::BN:
                case B::NSM:
                    break;
                default:
                    return false;
            }
        }
        return last == B::L || last == B::EN;
    }
    bool has_en = false;
    bool has_an = false;
    for (const char32_t c : label) {
        switch (bidi(c)) {
            case B::EN:
                has_en = true;
                break;
            case B::AN:
                has_an = true;
                break;
            case B::R:
            case B::AL:
            case B::ES:
            case B::CS:
            case B::ET:
            case B::ON:
            case B::BN:
            case B::NSM:
                break;
            default:
                return false;
        }
    }
    if (has_en && has_an) return false;
    return last == B::R || last == B::AL || last == B::EN || last == B::AN;
}

// https://www.unicode.org/reports/tr46/#Validity_Criteria (nontransitional), for a label that
// is not empty. NFC holds already for labels that did not come from Punycode, and
// `statuses_valid` tells that every code point of the label is known to have the status
// valid already (criterion 6 holds).
// NOTE: criterion 1 (NFC) is checked after the cheaper per-code-point criteria; every
// criterion must hold, so the order changes only how soon a bad label is refused.
bool valid_label(std::u32string_view label, bool from_punycode, bool statuses_valid,
                 bool bidi_domain) {
    // CheckHyphens=false: only the ACE prefix is excluded.
    if (starts_with_ace_prefix(label)) return false;
    if (label.find(U'.') != std::u32string_view::npos) return false;
    if (char_properties(label.front()).mark) return false;
    if (!statuses_valid && !std::all_of(label.begin(), label.end(), is_valid)) return false;
    if (from_punycode && !is_nfc(label)) return false;
    if (!joiners_allowed(label)) return false;
    return !bidi_domain || bidi_rule_holds(label);
}

// Steps 3 ("Break" at U+002E FULL STOP) and 4 ("Convert") of
// https://www.unicode.org/reports/tr46/#Processing, walked as often as the caller needs: a
// label with the ACE prefix is replaced by its Punycode decoding. The first walk decodes
// and keeps the decodings one after another; later walks read them back.
class LabelWalk {
  public:
    explicit LabelWalk(std::u32string_view processed) : processed_(processed) {}

    // Calls visit(text, from_punycode) for every label until it returns false; false
    // when a conversion or a visit failed.
    template <typename Visit>
    bool each(Visit visit) {
        const bool first_walk = !walked_;
        walked_ = true;
        std::size_t decoding = 0;
        for (std::size_t start = 0;;) {
            const std::size_t dot = processed_.find(U'.', start);
            const std::size_t end = dot == std::u32string_view::npos ? processed_.size() : dot;
            std::u32string_view text = processed_.substr(start, end - start);
            const bool from_punycode = starts_with_ace_prefix(text);
            if (from_punycode) {
                if (first_walk && !decode(text)) return false;
                const std::size_t begin = decoding == 0 ? 0 : ends_[decoding - 1];
                text = std::u32string_view(decoded_).substr(begin, ends_[decoding] - begin);
                ++decoding;
            }
            if (!visit(text, from_punycode)) return false;
            if (dot == std::u32string_view::npos) return true;
            start = dot + 1;
        }
    }

  private:
    bool decode(std::u32string_view label) {
        if (!is_ascii(label)) return false;
        std::string ascii;
        ascii.reserve(label.size() - 4);
        for (std::size_t i = 4; i < label.size(); ++i)
            ascii.push_back(static_cast<char>(label[i]));
        const auto text = punycode_decode(ascii);
        if (!text || text->empty() || is_ascii(*text)) return false;
        decoded_ += *text;
        ends_.push_back(decoded_.size());
        return true;
    }

    std::u32string_view processed_;
    std::u32string decoded_;
    std::vector<std::size_t> ends_;
    bool walked_ = false;
};

}  // namespace

// https://www.unicode.org/reports/tr46/#Processing then the rest of ToASCII. NOTE: the
// first recorded error ends the work, since ToASCII then fails whatever else happens. The
// labels are walked twice instead of being collected: first to learn whether the domain is
// a Bidi domain name, which the validity of every label depends on, then to validate and
// write them. Memory stays a small multiple of the domain's length however many labels
// it has.
std::optional<std::string> to_ascii(std::string_view domain) {
    // 1. Map. 2. Normalize. When normalising left every code point as it was mapped, the
    // statuses found while mapping are those of the labels' code points (other than the
    // decodings of Punycode labels), and a disallowed one fails the domain: the label that
    // holds it is not empty, or starts with "xn--" and is not ASCII.
    auto [processed, all_valid] = map(domain);
    const bool as_mapped = to_nfc(processed);
    if (as_mapped && !all_valid) return std::nullopt;
    const bool statuses_valid = as_mapped;

    // 3. Break. 4. Convert. A Bidi domain name has a character of class R, AL or AN in
    // any label (none of them is ASCII).
    LabelWalk labels(processed);
    bool bidi_domain = false;
    const bool converted = labels.each([&bidi_domain](std::u32string_view text, bool) {
        for (const char32_t c : text) {
            if (c < 0x80 || is_plain(c)) continue;
            const BidiClass b = char_properties(c).bidi;
            if (b == BidiClass::R || b == BidiClass::AL || b == BidiClass::AN) {
                bidi_domain = true;
                break;
            }
        }
        return true;
    });
    if (!converted) return std::nullopt;

    // 4. Validate, then ToASCII step 2: Punycode for every label that is not ASCII.
    std::string result;
    // Punycode of a long label of many distinct code points runs a little longer than its
    // UTF-8 (as many digits as bytes, give or take); a quarter more spares the copy of a
    // second allocation.
    result.reserve(domain.size() + domain.size() / 4 + 8);
    bool first = true;
    const bool valid = labels.each([&](std::u32string_view text, bool from_punycode) {
        if (!text.empty() &&
            !valid_label(text, from_punycode, statuses_valid && !from_punycode, bidi_domain)) {
            return false;
        }
        if (!first) result.push_back('.');
        first = false;
        if (is_ascii(text)) {
            for (const char32_t c : text)
                result.push_back(static_cast<char>(c));
            return true;
        }
        result += "xn--";
        return punycode_encode_to(text, result);
    });
    if (!valid) return std::nullopt;
    return result;
}

}  // namespace qv::url::idna
