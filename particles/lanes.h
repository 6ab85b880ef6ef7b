// SSE2 helpers shared by the particle units: four particles' positions
// (x y z packed one after another) turned into one vector per axis.
#pragma once
#include <emmintrin.h>

// x, y and z of particles p[0..3], from the 12 floats at p.
static inline void loadFourXyz(const float *p, __m128 *x, __m128 *y, __m128 *z) {
    __m128 v0 = _mm_loadu_ps(p), v1 = _mm_loadu_ps(p + 4), v2 = _mm_loadu_ps(p + 8);
    // v0 = x0 y0 z0 x1, v1 = y1 z1 x2 y2, v2 = z2 x3 y3 z3
    __m128 x23 = _mm_shuffle_ps(v1, v2, _MM_SHUFFLE(1, 1, 2, 2));
    *x = _mm_shuffle_ps(v0, x23, _MM_SHUFFLE(2, 0, 3, 0));
    __m128 y01 = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(0, 0, 1, 1));
    __m128 y23 = _mm_shuffle_ps(v1, v2, _MM_SHUFFLE(2, 2, 3, 3));
    *y = _mm_shuffle_ps(y01, y23, _MM_SHUFFLE(2, 0, 2, 0));
    __m128 z01 = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(1, 1, 2, 2));
    *z = _mm_shuffle_ps(z01, v2, _MM_SHUFFLE(3, 0, 2, 0));
}

// ((x - e0) a0 + (y - e1) a1) + (z - e2) a2 for four particles, in the
// order the scalar code adds, so that each lane equals its scalar value.
static inline __m128 fourAlongAxis(const float *p, const float *e, const float *a) {
    __m128 x, y, z;
    loadFourXyz(p, &x, &y, &z);
    __m128 dx = _mm_mul_ps(_mm_sub_ps(x, _mm_set1_ps(e[0])), _mm_set1_ps(a[0]));
    __m128 dy = _mm_mul_ps(_mm_sub_ps(y, _mm_set1_ps(e[1])), _mm_set1_ps(a[1]));
    __m128 dz = _mm_mul_ps(_mm_sub_ps(z, _mm_set1_ps(e[2])), _mm_set1_ps(a[2]));
    return _mm_add_ps(_mm_add_ps(dx, dy), dz);
}
