#include "normalize.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "unicode_data.hpp"

namespace qv::url::idna {
namespace {

// https://www.unicode.org/versions/latest/core-spec/chapter-3/#G56669 (Hangul syllables)
constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28;
constexpr char32_t kNCount = kVCount * kTCount, kSCount = kLCount * kNCount;

void decompose(char32_t cp, std::u32string& out) {
    if (cp >= kSBase && cp < kSBase + kSCount) {
        const char32_t index = cp - kSBase;
        out.push_back(kLBase + index / kNCount);
        out.push_back(kVBase + (index % kNCount) / kTCount);
        if (index % kTCount != 0) out.push_back(kTBase + index % kTCount);
        return;
    }
    const Decomposition d = canonical_decomposition(cp);
    if (d.first == 0) {
        out.push_back(cp);
        return;
    }
    decompose(d.first, out);
    if (d.second != 0) decompose(d.second, out);
}

char32_t compose(char32_t first, char32_t second) {
    if (first >= kLBase && first < kLBase + kLCount && second >= kVBase &&
        second < kVBase + kVCount) {
        return kSBase + ((first - kLBase) * kVCount + (second - kVBase)) * kTCount;
    }
    if (first >= kSBase && first < kSBase + kSCount && (first - kSBase) % kTCount == 0 &&
        second > kTBase && second < kTBase + kTCount) {
        return first + (second - kTBase);
    }
    return primary_composite(first, second);
}

// Canonical ordering: a stable sort by combining class of every run of non-starters.
// NOTE: a sort per run rather than the usual insertion sort, which costs the square of a
// run's length (a page can send a host of a million marks of alternating classes).
void reorder(std::u32string& text) {
    struct Mark {
        std::uint8_t combining_class;
        char32_t code_point;
    };
    std::vector<Mark> run;
    for (std::size_t i = 0; i < text.size();) {
        const std::uint8_t cc = combining_class(text[i]);
        if (cc == 0) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        run.clear();
        run.push_back({cc, text[i]});
        for (++i; i < text.size(); ++i) {
            const std::uint8_t next = combining_class(text[i]);
            if (next == 0) break;
            run.push_back({next, text[i]});
        }
        if (run.size() < 2) continue;
        std::stable_sort(run.begin(), run.end(), [](const Mark& a, const Mark& b) {
            return a.combining_class < b.combining_class;
        });
        for (std::size_t k = 0; k < run.size(); ++k)
            text[start + k] = run[k].code_point;
    }
}

// Canonical composition of a canonically ordered, fully decomposed text.
void compose_all(std::u32string& text) {
    if (text.empty()) return;
    std::size_t starter = 0;
    // 256 marks "no composable starter before this point".
    unsigned last_class = combining_class(text[0]) == 0 ? 0 : 256;
    std::size_t out = 1;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char32_t cp = text[i];
        const unsigned cc = combining_class(cp);
        const bool blocked = last_class != 0 && last_class >= cc;
        if (!blocked && last_class != 256) {
            if (const char32_t composite = compose(text[starter], cp); composite != 0) {
                text[starter] = composite;
                continue;
            }
        }
        if (cc == 0) starter = out;
        last_class = cc;
        text[out++] = cp;
    }
    text.resize(out);
}

// A code point that leaves any text made only of such code points as it is under NFC (a
// conservative NFC_Quick_Check=Yes): every code point below U+0300; Hangul syllables (they
// decompose but always compose again); and any other code point that has no canonical
// decomposition, has combining class 0 and never joins a starter before it. Most domains
// are made of these, and skip the normalisation.
bool stays_in_nfc(char32_t cp) {
    if (cp < 0x300 || (cp >= kSBase && cp < kSBase + kSCount) || is_plain(cp)) return true;
    const bool jamo_vowel_or_trailing =
        (cp >= kVBase && cp < kVBase + kVCount) || (cp > kTBase && cp < kTBase + kTCount);
    return !jamo_vowel_or_trailing && combining_class(cp) == 0 &&
           canonical_decomposition(cp).first == 0 && !is_composition_second(cp);
}

}  // namespace

bool to_nfc(std::u32string& text) {
    if (std::all_of(text.begin(), text.end(), stays_in_nfc)) return true;
    std::u32string decomposed;
    decomposed.reserve(text.size() + text.size() / 2);
    for (const char32_t cp : text)
        decompose(cp, decomposed);
    reorder(decomposed);
    compose_all(decomposed);
    text = std::move(decomposed);
    return false;
}

bool is_nfc(std::u32string_view text) {
    if (std::all_of(text.begin(), text.end(), stays_in_nfc)) return true;
    std::u32string copy(text);
    return to_nfc(copy) || copy == text;
}

}  // namespace qv::url::idna
