#include "unicode_data.hpp"

#include <algorithm>
#include <bitset>
#include <vector>

#include "tables.hpp"

namespace qv::url::idna {
namespace {

// The value of the run holding `cp` in a table packed as (first code point << 8) | value.
std::uint8_t packed_run_value(std::span<const std::uint32_t> runs, char32_t cp) noexcept {
    const std::uint32_t key = (static_cast<std::uint32_t>(cp) << 8) | 0xFFu;
    const auto it = std::upper_bound(runs.begin(), runs.end(), key);
    // Every table starts at U+0000, so `it` is never the first element for a valid cp.
    return static_cast<std::uint8_t>(*(it - 1) & 0xFFu);
}

constexpr std::uint64_t kCodePointMask = (1u << 21) - 1;

char32_t decomposed_code_point(std::uint64_t word) noexcept {
    return static_cast<char32_t>(word >> 42);
}
char32_t decomposed_first(std::uint64_t word) noexcept {
    return static_cast<char32_t>((word >> 21) & kCodePointMask);
}
char32_t decomposed_second(std::uint64_t word) noexcept {
    return static_cast<char32_t>(word & kCodePointMask);
}

CharProperties unpack_properties(std::uint8_t value) noexcept {
    return {static_cast<BidiClass>(value & 0xFu), static_cast<JoiningType>((value >> 4) & 0x7u),
            (value & 0x80u) != 0};
}

// One bit per block of 256 code points: set when every code point of the block is plain
// (is_plain). Built from the tables' runs and entries, not code point by code point.
class PlainBlocks {
  public:
    PlainBlocks() {
        blocks_.set();
        // Calls not_plain(first, end) for every run of a table packed as (first << 8) | value
        // whose value fails `plain`.
        const auto packed_runs = [this](std::span<const std::uint32_t> runs, auto plain) {
            for (std::size_t i = 0; i < runs.size(); ++i) {
                const std::uint32_t end = i + 1 < runs.size() ? runs[i + 1] >> 8 : kEnd;
                if (!plain(static_cast<std::uint8_t>(runs[i] & 0xFFu)))
                    not_plain(runs[i] >> 8, end);
            }
        };
        const auto& starts = tables::mapping_starts;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            const std::uint32_t end = i + 1 < starts.size() ? starts[i + 1] : kEnd;
            const auto status = static_cast<Uts46Status>(tables::mapping_values[i] & 0x3u);
            if (status != Uts46Status::valid) not_plain(starts[i], end);
        }
        packed_runs(tables::combining_classes, [](std::uint8_t value) { return value == 0; });
        packed_runs(tables::properties, [](std::uint8_t value) {
            const BidiClass bidi = unpack_properties(value).bidi;
            return bidi != BidiClass::R && bidi != BidiClass::AL && bidi != BidiClass::AN;
        });
        for (const std::uint64_t word : tables::decompositions) {
            const char32_t cp = decomposed_code_point(word);
            not_plain(cp, cp + 1);
        }
        for (const std::uint16_t i : tables::compositions) {
            const char32_t second = decomposed_second(tables::decompositions[i]);
            not_plain(second, second + 1);
        }
        // Hangul vowel and trailing jamo join the code point before them (compose in
        // normalize.cpp).
        not_plain(0x1161, 0x1161 + 21);
        not_plain(0x11A8, 0x11A7 + 28);
    }

    [[nodiscard]] bool all_plain(char32_t cp) const noexcept {
        return cp < kEnd && blocks_.test(cp >> kBlockBits);
    }

  private:
    static constexpr unsigned kBlockBits = 8;
    static constexpr std::uint32_t kEnd = 0x110000;

    // Code points first..end-1 (end > first) are not all plain.
    void not_plain(std::uint32_t first, std::uint32_t end) {
        for (std::uint32_t block = first >> kBlockBits; block <= (end - 1) >> kBlockBits; ++block)
            blocks_.reset(block);
    }

    std::bitset<(kEnd >> kBlockBits)> blocks_;
};

}  // namespace

Uts46Entry uts46_entry(char32_t cp) noexcept {
    const auto& starts = tables::mapping_starts;
    const auto it = std::upper_bound(starts.begin(), starts.end(), static_cast<std::uint32_t>(cp));
    const std::uint32_t value =
        tables::mapping_values[static_cast<std::size_t>(it - starts.begin()) - 1];
    const auto status = static_cast<Uts46Status>(value & 0x3u);
    const std::size_t length = (value >> 2) & 0xFFu;
    const std::size_t offset = value >> 10;
    const auto* text = reinterpret_cast<const char*>(tables::mapping_text.data());
    return {status, std::string_view(text + offset, length)};
}

std::uint8_t combining_class(char32_t cp) noexcept {
    if (cp < 0x300) return 0;
    return packed_run_value(tables::combining_classes, cp);
}

Decomposition canonical_decomposition(char32_t cp) noexcept {
    const auto& table = tables::decompositions;
    const auto it = std::lower_bound(
        table.begin(), table.end(), cp,
        [](std::uint64_t word, char32_t key) { return decomposed_code_point(word) < key; });
    if (it == table.end() || decomposed_code_point(*it) != cp) return {};
    return {decomposed_first(*it), decomposed_second(*it)};
}

char32_t primary_composite(char32_t first, char32_t second) noexcept {
    const auto& index = tables::compositions;
    const auto& table = tables::decompositions;
    const auto it = std::lower_bound(
        index.begin(), index.end(), std::pair{first, second},
        [&](std::uint16_t i, const std::pair<char32_t, char32_t>& key) {
            const std::uint64_t word = table[i];
            return std::pair{decomposed_first(word), decomposed_second(word)} < key;
        });
    if (it == index.end()) return 0;
    const std::uint64_t word = table[*it];
    if (decomposed_first(word) != first || decomposed_second(word) != second) return 0;
    return decomposed_code_point(word);
}

bool is_composition_second(char32_t cp) {
    // Built once from the composition table: a few dozen code points, sorted.
    static const std::vector<char32_t> seconds = [] {
        std::vector<char32_t> all;
        for (const std::uint16_t i : tables::compositions)
            all.push_back(decomposed_second(tables::decompositions[i]));
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        return all;
    }();
    return std::binary_search(seconds.begin(), seconds.end(), cp);
}

CharProperties char_properties(char32_t cp) noexcept {
    return unpack_properties(packed_run_value(tables::properties, cp));
}

bool is_plain(char32_t cp) noexcept {
    static const PlainBlocks blocks;
    return blocks.all_plain(cp);
}

}  // namespace qv::url::idna
