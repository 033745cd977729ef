#include "unicode_data.hpp"

#include <algorithm>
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
    const std::uint8_t value = packed_run_value(tables::properties, cp);
    return {static_cast<BidiClass>(value & 0xFu), static_cast<JoiningType>((value >> 4) & 0x7u),
            (value & 0x80u) != 0};
}

}  // namespace qv::url::idna
