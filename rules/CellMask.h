// A set of cells as 256 bits, a row to every 16 (bit row × 16 + col), so that the neighbours of a
// whole set are found at once: left and right are shifts by one, below and above shifts by 16.
// Columns stop at 15, so bit 15 of every row stays clear and a shift sideways never carries a
// cell into the next row.
#pragma once

#include <cstdint>

namespace rules {

struct CellMask {
    std::uint64_t w[4] = {0, 0, 0, 0};

    static constexpr int bitOf(int row, int col) { return row * 16 + col; }
    void set(int bit) { w[bit >> 6] |= std::uint64_t{1} << (bit & 63); }
    bool test(int bit) const { return (w[bit >> 6] >> (bit & 63)) & 1; }
    bool empty() const { return (w[0] | w[1] | w[2] | w[3]) == 0; }
    friend bool operator==(const CellMask&, const CellMask&) = default;

    CellMask operator|(const CellMask& o) const { return {{w[0] | o.w[0], w[1] | o.w[1], w[2] | o.w[2], w[3] | o.w[3]}}; }
    CellMask operator&(const CellMask& o) const { return {{w[0] & o.w[0], w[1] & o.w[1], w[2] & o.w[2], w[3] & o.w[3]}}; }
    CellMask without(const CellMask& o) const { return {{w[0] & ~o.w[0], w[1] & ~o.w[1], w[2] & ~o.w[2], w[3] & ~o.w[3]}}; }
    CellMask& operator|=(const CellMask& o) { return *this = *this | o; }

    // Every cell moved one to the right (col + 1) / left, one row up (row + 1) / down.
    CellMask right() const {
        return {{w[0] << 1, w[1] << 1 | w[0] >> 63, w[2] << 1 | w[1] >> 63, w[3] << 1 | w[2] >> 63}};
    }
    CellMask left() const {
        return {{w[0] >> 1 | w[1] << 63, w[1] >> 1 | w[2] << 63, w[2] >> 1 | w[3] << 63, w[3] >> 1}};
    }
    CellMask up() const {
        return {{w[0] << 16, w[1] << 16 | w[0] >> 48, w[2] << 16 | w[1] >> 48, w[3] << 16 | w[2] >> 48}};
    }
    CellMask down() const {
        return {{w[0] >> 16 | w[1] << 48, w[1] >> 16 | w[2] << 48, w[2] >> 16 | w[3] << 48, w[3] >> 16}};
    }
    CellMask neighbours() const { return right() | left() | up() | down(); }

    int count() const { return popcount(w[0]) + popcount(w[1]) + popcount(w[2]) + popcount(w[3]); }
    // The bit of the n-th cell (from 0) in bit order; n must be below count().
    int nth(int n) const {
        int word = 0;
        for (int c = popcount(w[0]); n >= c; c = popcount(w[++word])) n -= c;
        std::uint64_t x = w[word];
        int bit = 0;
        for (int half = 32; half >= 1; half /= 2) {
            const int low = popcount(x & ((std::uint64_t{1} << half) - 1));
            if (n >= low) {
                n -= low;
                x >>= half;
                bit += half;
            }
        }
        return word * 64 + bit;
    }
    // The cells of this set that have a neighbour in it (the cells of its groups of two or more).
    CellMask paired() const { return *this & neighbours(); }
    // The cells of this set connected to `bit` (which must be in it).
    CellMask floodFrom(int bit) const {
        CellMask group;
        group.set(bit);
        for (;;) {
            const CellMask grown = (group | group.neighbours()) & *this;
            if (grown == group) return group;
            group = grown;
        }
    }

    static int popcount(std::uint64_t x) {
#if defined(__GNUC__) && defined(__x86_64__)
        // One instruction where the caller is compiled for it (the solver's games played on are,
        // on processors that have it).
        return __builtin_popcountll(x);
#else
        x = x - ((x >> 1) & 0x5555555555555555ull);
        x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
        x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
        return static_cast<int>((x * 0x0101010101010101ull) >> 56);
#endif
    }
};

}  // namespace rules
