// https://www.rfc-editor.org/rfc/rfc3492
#include "punycode.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "position_set.hpp"

namespace qv::url::idna {
namespace {

// Section 5, parameter values for Punycode.
constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kTMin = 1;
constexpr std::uint32_t kTMax = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr std::uint32_t kInitialN = 0x80;
constexpr char kDelimiter = '-';
constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

// The last term of section 6.1's bias, (base - tmin + 1) * delta / (delta + skew), for
// every delta the loop before it leaves.
constexpr std::uint32_t kAdaptedMax = ((kBase - kTMin) * kTMax) / 2;
constexpr auto kAdaptTail = [] {
    std::array<std::uint8_t, kAdaptedMax + 1> tail{};
    for (std::uint32_t delta = 0; delta <= kAdaptedMax; ++delta)
        tail[delta] = static_cast<std::uint8_t>((kBase - kTMin + 1) * delta / (delta + kSkew));
    return tail;
}();

// Section 6.1
// NOTE: a division by a number only known at run time costs about as much as the rest of
// a code point's decoding; the delta is mostly below the number of points (the quotient
// is then 0), and the last division is a table.
std::uint32_t adapt(std::uint32_t delta, std::uint32_t num_points, bool first_time) {
    delta = first_time ? delta / kDamp : delta / 2;
    if (delta >= num_points) delta += delta / num_points;
    std::uint32_t k = 0;
    while (delta > kAdaptedMax) {
        delta /= kBase - kTMin;
        k += kBase;
    }
    return k + kAdaptTail[delta];
}

std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
    if (k <= bias) return kTMin;
    if (k >= bias + kTMax) return kTMax;
    return k - bias;
}

char encode_digit(std::uint32_t d) {
    return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

// kBase for a character that is not a digit.
std::uint32_t decode_digit(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<std::uint32_t>(c - 'a');
    if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(c - 'A');
    if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0') + 26;
    return kBase;
}

// Section 6.3's inner loop: `q` as a generalized variable-length integer. Its digits are
// gathered first and appended at once: 32 bits take at most 11 (each digit but the last
// divides by at least kBase - kTMax = 10).
void append_number(std::string& output, std::uint32_t q, std::uint32_t bias) {
    char digits[16];
    std::size_t length = 0;
    for (std::uint32_t k = kBase;; k += kBase) {
        const std::uint32_t t = threshold(k, bias);
        if (q < t) break;
        digits[length++] = encode_digit(t + (q - t) % (kBase - t));
        q = (q - t) / (kBase - t);
    }
    digits[length++] = encode_digit(q);
    output.append(digits, length);
}

// The positions of the non-basic code points of `input`, ordered by code point and then by
// position (the order in which the RFC's passes reach them). A stable counting sort on 11
// bits of the code point and then on the 10 above them (code points have 21 bits) for a
// long text, where it is linear and needs two arrays of positions; std::sort of
// (code point << 32 | position) numbers for a short one, where clearing the counts would
// cost more, or for one holding a number beyond the code points.
std::vector<std::uint32_t> non_basic_in_order(std::u32string_view input) {
    constexpr std::size_t kCountingFrom = 1024;
    std::vector<std::uint32_t> positions;
    if (input.size() < kCountingFrom ||
        !std::all_of(input.begin(), input.end(), [](char32_t c) { return c <= 0x10FFFF; })) {
        std::vector<std::uint64_t> entries;
        for (std::size_t i = 0; i < input.size(); ++i) {
            if (input[i] >= 0x80) entries.push_back(std::uint64_t{input[i]} << 32 | i);
        }
        std::sort(entries.begin(), entries.end());
        positions.reserve(entries.size());
        for (const std::uint64_t entry : entries)
            positions.push_back(static_cast<std::uint32_t>(entry));
        return positions;
    }
    constexpr unsigned kDigitBits = 11;
    const auto low = [](char32_t c) {
        return static_cast<std::size_t>(c & ((1u << kDigitBits) - 1));
    };
    const auto high = [](char32_t c) { return static_cast<std::size_t>(c >> kDigitBits); };
    std::vector<std::uint32_t> counts(std::size_t{1} << kDigitBits);
    const auto count_to_starts = [&counts] {
        std::uint32_t next = 0;
        for (std::uint32_t& count : counts)
            next += std::exchange(count, next);
        return next;
    };
    for (const char32_t c : input) {
        if (c >= 0x80) ++counts[low(c)];
    }
    // The result first, so that the array freed on return is the last one allocated (the
    // caller's next allocation can take its place).
    const std::uint32_t non_basic = count_to_starts();
    positions.resize(non_basic);
    std::vector<std::uint32_t> by_low(non_basic);
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] >= 0x80) by_low[counts[low(input[i])]++] = static_cast<std::uint32_t>(i);
    }
    std::fill(counts.begin(), counts.end(), 0);
    for (const std::uint32_t i : by_low)
        ++counts[high(input[i])];
    count_to_starts();
    for (const std::uint32_t i : by_low)
        positions[counts[high(input[i])]++] = i;
    return positions;
}

}  // namespace

// Section 6.3.
// NOTE: the RFC's loop passes over the whole input once per distinct code point, which
// costs length × distinct code points. The same deltas come out here in the same order
// from one sort: the non-basic code points are visited by value and then by position (the
// order in which the RFC's passes reach them), and a set of positions with ranks counts
// the code points below the current one (the RFC's "c < n" increments) between two
// occurrences. O(n log n) for any input.
bool punycode_encode_to(std::u32string_view input, std::string& output) {
    if (input.size() >= kMax) return false;
    const std::vector<std::uint32_t> order = non_basic_in_order(input);
    PositionSet below(input.size(), false);  // positions of code points below n
    const std::size_t output_start = output.size();
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] < 0x80) {
            output.push_back(static_cast<char>(input[i]));
            below.mark(i);
        }
    }
    const auto basic_count = static_cast<std::uint32_t>(output.size() - output_start);
    std::uint32_t handled = basic_count;
    if (basic_count > 0) output.push_back(kDelimiter);
    const auto code_point = [input](std::uint32_t i) { return input[i]; };

    // 64 bits hold every sum below; anything above kMax is the RFC's overflow.
    std::uint64_t n = kInitialN;
    std::uint64_t delta = 0;
    std::uint32_t bias = kInitialBias;
    for (std::size_t group = 0; group < order.size();) {
        // m is the smallest code point >= n; delta += (m - n) * (h + 1).
        const char32_t m = code_point(order[group]);
        delta += (m - n) * (handled + std::uint64_t{1});
        if (delta > kMax) return false;
        n = m;
        const std::uint32_t below_total = handled;
        std::uint32_t counted = 0;  // code points below n before the previous occurrence
        std::size_t end = group;
        for (; end < order.size() && code_point(order[end]) == m; ++end) {
            const std::uint32_t before = below.count_before(order[end]);
            delta += before - counted;
            counted = before;
            if (delta > kMax) return false;
            append_number(output, static_cast<std::uint32_t>(delta), bias);
            bias = adapt(static_cast<std::uint32_t>(delta), handled + 1, handled == basic_count);
            delta = 0;
            ++handled;
        }
        // The rest of the pass, then "increment delta and n".
        delta += below_total - counted;
        if (delta >= kMax || n >= kMax) return false;
        ++delta;
        ++n;
        for (; group < end; ++group)
            below.mark(order[group]);
    }
    return true;
}

std::optional<std::string> punycode_encode(std::u32string_view input) {
    std::string output;
    output.reserve(input.size() * 2);
    if (!punycode_encode_to(input, output)) return std::nullopt;
    return output;
}

// Section 6.2.
// NOTE: the RFC inserts each code point into the output as it is decoded, which costs
// length² for a label whose insertions land at its front. Here the decoding loop records
// each insertion's code point and index; the output is placed afterwards, from the last
// insertion back: an insertion at index i takes the i-th slot that no later insertion has
// taken, and the basic code points fill the slots that remain, in order. O(n log n).
std::optional<std::u32string> punycode_decode(std::string_view input) {
    const std::size_t delimiter = input.rfind(kDelimiter);
    const std::size_t basic_end = delimiter == std::string_view::npos ? 0 : delimiter;
    for (std::size_t j = 0; j < basic_end; ++j) {
        if (static_cast<unsigned char>(input[j]) >= 0x80) return std::nullopt;
    }

    struct Insertion {
        char32_t code_point;
        std::uint32_t index;
    };
    std::vector<Insertion> insertions;
    insertions.reserve(input.size() - basic_end);  // one digit at least per insertion
    std::uint32_t n = kInitialN;
    std::uint32_t i = 0;
    std::uint32_t bias = kInitialBias;
    for (std::size_t in = basic_end > 0 ? basic_end + 1 : 0; in < input.size();) {
        const std::uint32_t old_i = i;
        std::uint32_t w = 1;
        for (std::uint32_t k = kBase;; k += kBase) {
            if (in >= input.size()) return std::nullopt;
            const std::uint32_t digit = decode_digit(input[in++]);
            if (digit >= kBase) return std::nullopt;
            // In 64 bits, the RFC's overflow tests are comparisons instead of divisions.
            const std::uint64_t sum = i + std::uint64_t{digit} * w;
            if (sum > kMax) return std::nullopt;
            i = static_cast<std::uint32_t>(sum);
            const std::uint32_t t = threshold(k, bias);
            if (digit < t) break;
            const std::uint64_t weight = std::uint64_t{w} * (kBase - t);
            if (weight > kMax) return std::nullopt;
            w = static_cast<std::uint32_t>(weight);
        }
        const auto length = static_cast<std::uint32_t>(basic_end + insertions.size() + 1);
        bias = adapt(i - old_i, length, old_i == 0);
        if (i / length > kMax - n) return std::nullopt;
        n += i / length;
        i %= length;
        if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
        insertions.push_back({static_cast<char32_t>(n), i});
        ++i;
    }

    // Slots still holding `free` (no code point) after the insertions are the basic ones'.
    constexpr char32_t free = 0xFFFFFFFF;
    std::u32string output(basic_end + insertions.size(), free);
    PositionSet free_slots(output.size(), true);
    for (auto it = insertions.rbegin(); it != insertions.rend(); ++it) {
        output[free_slots.take(it->index)] = it->code_point;
    }
    std::size_t basic = 0;
    for (char32_t& slot : output) {
        if (slot == free) slot = static_cast<unsigned char>(input[basic++]);
    }
    return output;
}

}  // namespace qv::url::idna
