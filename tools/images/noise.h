// Deterministic noise: integer hashing, value and gradient noise, fractal
// sums and cellular (Worley) distances. A positive period makes a function
// tile with that many lattice cells, so textures wrap without seams.
#pragma once
#include <cstdint>

uint32_t hashU32(uint32_t x);
// Uniform in [0, 1) for a lattice point and a seed.
float hash2(int x, int y, uint32_t seed);

// Value noise in [0, 1].
float valueNoise(float x, float y, uint32_t seed, int period = 0, int periodY = -1);
// Gradient (Perlin) noise, roughly in [-1, 1].
float perlinNoise(float x, float y, uint32_t seed, int period = 0, int periodY = -1);
// Sum of value-noise octaves (frequency x2, amplitude x gain), normalised to [0, 1].
float fbm(float x, float y, uint32_t seed, int octaves, int period = 0, int periodY = -1,
          float gain = 0.5f);
// Ridged sum of Perlin octaves in [0, 1]: sharp crests where the noise crosses zero.
float ridged(float x, float y, uint32_t seed, int octaves, int period = 0, int periodY = -1);

struct CellSample {
    float f1, f2;  // distances to the nearest and second-nearest feature point
    uint32_t id;   // hash of the nearest point's cell
};
// One jittered feature point per lattice cell.
CellSample worley(float x, float y, uint32_t seed, int period = 0, int periodY = -1);
