// A set of positions 0..size-1 with ranks, for the Punycode encoder and decoder.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::url::idna {

// Marks in a bit set of 64-bit words, under a complete binary tree over the words whose
// every node holds the number of marks in its left half. Marking, counting the marks
// before a position, and finding and unmarking the mark of a given rank are each one walk
// between the root and a word, O(log(size / 64)), and a look at that word.
// NOTE: a Fenwick tree over the positions costs the same in theory, but it walks six more
// levels, its table is 32 times the size of the bits (on a label of tens of thousands of
// code points it leaves the cache), and finding a mark and unmarking it are two walks,
// the second waiting on the first's stores. That was most of the time spent decoding a
// long label.
class PositionSet {
  public:
    PositionSet(std::size_t size, bool all_marked)
        : words_((size + kWordBits - 1) / kWordBits, all_marked ? ~std::uint64_t{0} : 0),
          leaves_(std::bit_ceil(std::max<std::size_t>(words_.size(), 1))),
          left_counts_(leaves_, 0) {
        if (!all_marked) return;
        if (size % kWordBits != 0) words_.back() = (std::uint64_t{1} << (size % kWordBits)) - 1;
        // The marks under every node, from the words up: node k's halves are 2k and 2k + 1,
        // word w is node leaves_ + w.
        std::vector<std::uint32_t> totals(2 * leaves_, 0);
        for (std::size_t w = 0; w < words_.size(); ++w)
            totals[leaves_ + w] = popcount(words_[w]);
        for (std::size_t node = leaves_ - 1; node > 0; --node) {
            totals[node] = totals[2 * node] + totals[2 * node + 1];
            left_counts_[node] = totals[2 * node];
        }
    }

    // `position` (below the size) must not be marked.
    void mark(std::size_t position) {
        const std::size_t word = position / kWordBits;
        // Up from the word: every node it is left of counts one more. Arithmetic rather
        // than branches, which positions in no order would mispredict.
        for (std::size_t node = leaves_ + word; node > 1; node /= 2)
            left_counts_[node / 2] += static_cast<std::uint32_t>(1 - node % 2);
        words_[word] |= bit(position);
    }

    // The number of marked positions below `position` (which is below the size).
    [[nodiscard]] std::uint32_t count_before(std::size_t position) const {
        const std::size_t word = position / kWordBits;
        std::uint32_t sum = popcount(words_[word] & (bit(position) - 1));
        // Up from the word: the left half of every node it is right of comes before it.
        for (std::size_t node = leaves_ + word; node > 1; node /= 2)
            sum += left_counts_[node / 2] * static_cast<std::uint32_t>(node % 2);
        return sum;
    }

    // Unmarks the marked position of rank `rank` (0 for the first), which there must be,
    // and returns it.
    std::size_t take(std::uint32_t rank) {
        std::size_t node = 1;
        while (node < leaves_) {
            std::uint32_t& left = left_counts_[node];
            const bool right = rank >= left;
            rank -= right ? left : 0;
            left -= right ? 0 : 1;
            node = 2 * node + (right ? 1 : 0);
        }
        const std::size_t word = node - leaves_;
        const std::size_t position = word * kWordBits + select(words_[word], rank);
        words_[word] &= ~bit(position);
        return position;
    }

  private:
    static constexpr std::size_t kWordBits = 64;
    static constexpr std::uint64_t kOnes = 0x0101010101010101;  // 1 in every byte

    static std::uint64_t bit(std::size_t position) {
        return std::uint64_t{1} << (position % kWordBits);
    }

    // The number of set bits in each byte of `word`, in that byte. Without a processor
    // instruction that counts bits, which this library does not require, std::popcount is a
    // call into the compiler's runtime.
    static std::uint64_t byte_counts(std::uint64_t word) {
        word -= (word >> 1) & 0x5555555555555555;
        word = (word & 0x3333333333333333) + ((word >> 2) & 0x3333333333333333);
        return (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0F;
    }

    static std::uint32_t popcount(std::uint64_t word) {
        return static_cast<std::uint32_t>((byte_counts(word) * kOnes) >> 56);
    }

    // The index of the set bit of rank `rank` in `word`, which has more set bits than that:
    // the byte that holds it is the first whose running count exceeds `rank`, found for all
    // eight bytes at once; in it, the lower set bits are cleared.
    static std::size_t select(std::uint64_t word, std::uint32_t rank) {
        // Byte k of `running` holds the count of bytes 0..k (at most 64, so no carries).
        const std::uint64_t running = byte_counts(word) * kOnes;
        // The high bit of byte k is set where running count k <= rank.
        const std::uint64_t at_most = (((rank * kOnes) | (kOnes << 7)) - running) & (kOnes << 7);
        const auto byte = static_cast<unsigned>(((at_most >> 7) * kOnes) >> 56);
        if (byte > 0) rank -= static_cast<std::uint32_t>((running >> (8 * byte - 8)) & 0xFF);
        auto bits = static_cast<unsigned>((word >> (8 * byte)) & 0xFF);
        for (; rank > 0; --rank)
            bits &= bits - 1;
        return 8 * std::size_t{byte} + static_cast<std::size_t>(std::countr_zero(bits));
    }

    std::vector<std::uint64_t> words_;
    std::size_t leaves_;                      // the words rounded up to a power of two
    std::vector<std::uint32_t> left_counts_;  // by node, from 1 (the root)
};

}  // namespace qv::url::idna
