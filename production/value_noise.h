// Lattice value noise over the production's permutation table.
#pragma once
#include <cstdint>

// A permutation of 0..1023, shuffled once at set-up.
extern int32_t noiseTable[1024];

// Trilinear blend of table values at the lattice corners around (X, Y, Z),
// coordinates with 10 fractional bits (1024 = one cell); 0..1023.
// Integer arithmetic throughout, so it is exact and repeatable.
int valueNoise3(int32_t x, int32_t y, int32_t z);
