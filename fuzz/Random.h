// Deterministic random numbers of the fuzz driver. Every input has a
// generator of its own, seeded from (run seed, target, index), so the
// supervisor can make again exactly the input a worker was running.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzz {

class Random {
public:
    explicit Random(uint64_t state) : state_(state) {}

    // SplitMix64: small, fast and the same on every compiler.
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // A number below `bound`; 0 when bound is 0.
    size_t Below(size_t bound) { return bound ? static_cast<size_t>(Next() % bound) : 0; }
    bool OneIn(size_t n) { return Below(n) == 0; }

    // A length from 1 to 2^maxBits, short ones as likely as each longer
    // power of two: runs of a few bytes are common, runs of thousands occur.
    size_t Length(unsigned maxBits) {
        const unsigned bits = static_cast<unsigned>(Below(maxBits + 1));
        return 1 + static_cast<size_t>(Next() & ((uint64_t(1) << bits) - 1));
    }

private:
    uint64_t state_;
};

inline uint64_t InputSeed(uint64_t runSeed, std::string_view target, uint32_t index) {
    uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a of the target's name
    for (const char c : target) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    Random mix(runSeed ^ hash);
    Random again(mix.Next() ^ (uint64_t(index) * 0xD1B54A32D192ED03ull));
    return again.Next();
}

}  // namespace fuzz
