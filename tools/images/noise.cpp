/*
 * Turns integer lattice cells into repeatable pseudo-random values and builds smooth noise from
 * them. The hash underneath holds no state, so a point and seed give the same result in any call
 * order. Value and gradient noise floor the position to a cell, wrap its corners to the period,
 * hash them and blend; fbm and ridged stack such layers through octaveSum, while worley measures
 * distances to hashed points instead. In the period arguments, a negative periodY takes the value
 * of period, and 0 leaves that axis untiled.
 */
#include "noise.h"

#include <cmath>

uint32_t hashU32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// The unsigned casts give negative cells a defined wraparound. Hashing y and seed before mixing in
// x keeps the two axes from being interchangeable.
static uint32_t hashCell(int x, int y, uint32_t seed) {
    return hashU32(uint32_t(x) * 0x8da6b343u ^
                   hashU32(uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu));
}

// 24 bits fit a float exactly, so the largest result is 16777215 / 16777216 and never rounds up to
// 1.
float hash2(int x, int y, uint32_t seed) { return (hashCell(x, y, seed) & 0xFFFFFF) / 16777216.0f; }

// % keeps the sign of i, hence the second step: i = -1 with period 4 gives -1 + 4 = 3, the last
// cell.
static int wrapCell(int i, int period) { return period > 0 ? ((i % period) + period) % period : i; }
static float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

float valueNoise(float x, float y, uint32_t seed, int period, int periodY) {
    if (periodY < 0) periodY = period;
    int xi = int(std::floor(x)), yi = int(std::floor(y));
    float fx = fade(x - xi), fy = fade(y - yi);
    int x0 = wrapCell(xi, period), x1 = wrapCell(xi + 1, period);
    int y0 = wrapCell(yi, periodY), y1 = wrapCell(yi + 1, periodY);
    float a = hash2(x0, y0, seed), b = hash2(x1, y0, seed);
    float c = hash2(x0, y1, seed), d = hash2(x1, y1, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

static float gradDot(int cx, int cy, uint32_t seed, float dx, float dy) {
    float angle = hash2(cx, cy, seed ^ 0x5bd1e995u) * 6.2831853f;
    return std::cos(angle) * dx + std::sin(angle) * dy;
}

float perlinNoise(float x, float y, uint32_t seed, int period, int periodY) {
    if (periodY < 0) periodY = period;
    int xi = int(std::floor(x)), yi = int(std::floor(y));
    float dx = x - xi, dy = y - yi;
    int x0 = wrapCell(xi, period), x1 = wrapCell(xi + 1, period);
    int y0 = wrapCell(yi, periodY), y1 = wrapCell(yi + 1, periodY);
    float a = gradDot(x0, y0, seed, dx, dy), b = gradDot(x1, y0, seed, dx - 1, dy);
    float c = gradDot(x0, y1, seed, dx, dy - 1), d = gradDot(x1, y1, seed, dx - 1, dy - 1);
    float u = fade(dx), v = fade(dy);
    // With unit gradients the blend peaks near 0.707, so 1.41 stretches it to about 1.
    return 1.41f * ((a + (b - a) * u) + ((c + (d - c) * u) - (a + (b - a) * u)) * v);
}

// Sum of `octaves` layers, each at twice the frequency (and period) of the
// one before and `gain` times its weight, over the total weight.
// layer(x, y, octave, period, periodY, amp) returns the layer's weighted value.
template <class Layer>
static float octaveSum(float x, float y, int octaves, int period, int periodY, float gain,
                       Layer layer) {
    if (periodY < 0) periodY = period;
    float sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; o++) {
        sum += layer(x, y, o, period, periodY, amp);
        norm += amp;
        amp *= gain;
        x *= 2, y *= 2;
        // Doubling the period along with the frequency keeps every octave seamless over the same
        // span; 0 stays untiled.
        if (period > 0) period *= 2;
        if (periodY > 0) periodY *= 2;
    }
    // Needs octaves of at least 1, otherwise this is 0 / 0.
    return sum / norm;
}

float fbm(float x, float y, uint32_t seed, int octaves, int period, int periodY, float gain) {
    return octaveSum(x, y, octaves, period, periodY, gain,
                     [&](float ox, float oy, int o, int px, int py, float amp) {
                         return amp * valueNoise(ox, oy, seed + 1013u * o, px, py);
                     });
}

float ridged(float x, float y, uint32_t seed, int octaves, int period, int periodY) {
    return octaveSum(x, y, octaves, period, periodY, 0.5f,
                     [&](float ox, float oy, int o, int px, int py, float amp) {
                         float n = 1.0f - std::fabs(perlinNoise(ox, oy, seed + 7919u * o, px, py));
                         return amp * n * n;
                     });
}

CellSample worley(float x, float y, uint32_t seed, int period, int periodY) {
    if (periodY < 0) periodY = period;
    int xi = int(std::floor(x)), yi = int(std::floor(y));
    CellSample s{1e9f, 1e9f, 0};
    for (int j = -1; j <= 1; j++)
        for (int i = -1; i <= 1; i++) {
            // The hash takes the wrapped cell but px and py the unwrapped one, so points repeat
            // across the seam while their distances stay continuous.
            int cx = wrapCell(xi + i, period), cy = wrapCell(yi + j, periodY);
            uint32_t h = hashCell(cx, cy, seed);
            float px = xi + i + (h & 0xFFFF) / 65536.0f;
            float py = yi + j + (h >> 16) / 65536.0f;
            float d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
            if (d < s.f1) {
                s.f2 = s.f1;
                s.f1 = d;
                s.id = h;
            } else if (d < s.f2) {
                s.f2 = d;
            }
        }
    return s;
}
