/*
 * Blends pseudo-random lattice values from noiseTable in fixed point, with 1024 units to a cell.
 * Two z layers are each blended in x and y, then with each other.
 */
#include "production/value_noise.h"

namespace {

int32_t corner(int32_t xi, int32_t yi, int32_t zi) {
    const int32_t *t = noiseTable;
    // Masking every index keeps negative cells inside the table and repeats the noise every 1024
    // cells.
    return t[(xi + t[(yi + t[zi & 1023]) & 1023]) & 1023];
}

// One z layer: bilinear in x and y, 15 bits of the 20-bit weights dropped.
int32_t layer(int32_t xi, int32_t yi, int32_t zi, int32_t xf, int32_t yf) {
    int32_t bottom = (1024 - xf) * corner(xi, yi, zi) + xf * corner(xi + 1, yi, zi);
    int32_t top = (1024 - xf) * corner(xi, yi + 1, zi) + xf * corner(xi + 1, yi + 1, zi);
    return ((1024 - yf) * bottom + yf * top) >> 15;
}

}  // namespace

int valueNoise3(int32_t x, int32_t y, int32_t z) {
    int32_t xi = x >> 10, yi = y >> 10, zi = z >> 10;
    int32_t xf = x & 1023, yf = y & 1023, zf = z & 1023;
    int32_t l0 = layer(xi, yi, zi, xf, yf), l1 = layer(xi, yi, zi + 1, xf, yf);
    // The layers arrive 32 times too large and this shift removes that: eight corners of 100 give
    // layers of 3200 and a result of 100.
    return ((1024 - zf) * l0 + zf * l1) >> 15;
}
