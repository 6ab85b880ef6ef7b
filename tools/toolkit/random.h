// The random generator of the data tools and the test fixtures: xorshift64
// on a 64-bit state, so the same seed gives the same sequence on every
// machine and in every build. Each user seeds its own record (one per
// picture, model part or voice); nothing here is process-wide, so threads
// never share a sequence.
//
//   Rng rng = rngMake(4201);
//   float x = rngRange(rng, 0, 640);   // [0, 640)
//   int pick = rngBelow(rng, 3);       // 0, 1 or 2
#pragma once
#include <cstdint>

struct Rng {
    uint64_t state;  // never 0 (xorshift would stay there)
};

// Spreads small neighbouring seeds (1, 2, 3, ...) over the state space.
inline Rng rngMake(uint64_t seed) {
    Rng r = {seed * 0x9E3779B97F4A7C15ull + 1};
    if (r.state == 0) r.state = 1;
    return r;
}
// Next 32 bits.
inline uint32_t rngNext(Rng &r) {
    r.state ^= r.state << 13, r.state ^= r.state >> 7, r.state ^= r.state << 17;
    return uint32_t(r.state >> 16);
}
// Uniform in [0, 1), 24 bits (every value exact in a float).
inline float rngUnit(Rng &r) { return (rngNext(r) & 0xFFFFFF) / 16777216.0f; }
// Uniform from lo up to hi (hi itself only through rounding).
inline float rngRange(Rng &r, float lo, float hi) { return lo + (hi - lo) * rngUnit(r); }
// Uniform in [-1, 1], 32 bits: audio noise.
inline float rngBipolar(Rng &r) { return float(int32_t(rngNext(r))) * (1.0f / 2147483648.0f); }
// Uniform integer in [0, n), n > 0.
inline int rngBelow(Rng &r, int n) { return int(rngNext(r) % uint32_t(n)); }
