// The searches' random numbers: a small fast generator (xorshift*), seeded through a mixing
// function so that nearby seeds give unrelated sequences.
#pragma once

#include <cstdint>

namespace gf::solver {

// A strong 64-bit mix (splitmix64's finaliser): every input bit changes every output bit.
inline std::uint64_t mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

struct Random {
    std::uint64_t state;
    explicit Random(std::uint64_t seed) : state(mix(seed) | 1) {}
    std::uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545f4914f6cdd1dull;
    }
    // A whole number in [0, n).
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>((next() >> 32) * n >> 32); }
    // A number in [0, 1).
    float unit() { return static_cast<float>(next() >> 40) * (1.0f / 16777216.0f); }
};

}  // namespace gf::solver
