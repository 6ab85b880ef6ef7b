// Sine and cosine of four floats at once (SSE2), for formulas that take
// thousands of them a frame. Within two units in the last place of sinf
// and cosf (2.4e-7 absolute, and as accurate relative to the value near
// the zeros); angles beyond 25000 radians, NaN and infinities take sinf
// and cosf themselves, lane by lane.
#pragma once
#include <emmintrin.h>

#include <cmath>

#define MOSK_INLINE inline __attribute__((always_inline))

// x - n pi/2 with n the nearest whole number of quarter turns: pi/2 is
// split into five parts, the first four short enough that n times them is
// exact for |n| < 2^14, so the remainder keeps its accuracy relative to
// its own size however near x lies to a multiple of pi/2.
static MOSK_INLINE __m128 moskQuarterTurns(__m128 x, __m128i *n) {
    *n = _mm_cvtps_epi32(_mm_mul_ps(x, _mm_set1_ps(0.63661977236758134f)));
    const __m128 q = _mm_cvtepi32_ps(*n);
    __m128 r = _mm_sub_ps(x, _mm_mul_ps(q, _mm_set1_ps(1.5625f)));
    r = _mm_sub_ps(r, _mm_mul_ps(q, _mm_set1_ps(0.0082855224609375f)));
    r = _mm_sub_ps(r, _mm_mul_ps(q, _mm_set1_ps(1.080334186553955e-05f)));
    r = _mm_sub_ps(r, _mm_mul_ps(q, _mm_set1_ps(9.913492249324918e-10f)));
    return _mm_sub_ps(r, _mm_mul_ps(q, _mm_set1_ps(7.443547731314504e-13f)));
}

static MOSK_INLINE void moskSinCos4(__m128 x, __m128 *sinOut, __m128 *cosOut) {
    __m128i n;
    const __m128 r = moskQuarterTurns(x, &n), z = _mm_mul_ps(r, r);
    // Polynomials for |r| <= pi/4.
    __m128 s =
        _mm_add_ps(_mm_mul_ps(_mm_set1_ps(-1.9515295891e-4f), z), _mm_set1_ps(8.3321608736e-3f));
    s = _mm_add_ps(_mm_mul_ps(s, z), _mm_set1_ps(-1.6666654611e-1f));
    s = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(s, z), r), r);
    __m128 c = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(2.443315711809948e-5f), z),
                          _mm_set1_ps(-1.388731625493765e-3f));
    c = _mm_add_ps(_mm_mul_ps(c, z), _mm_set1_ps(4.166664568298827e-2f));
    c = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(_mm_mul_ps(c, z), z), _mm_mul_ps(_mm_set1_ps(0.5f), z)),
                   _mm_set1_ps(1.0f));
    // Odd quarter turns swap the two; turns 2 and 3 negate the sine, turns
    // 1 and 2 the cosine.
    const __m128 swap =
        _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(n, _mm_set1_epi32(1)), _mm_set1_epi32(1)));
    const __m128i signBit = _mm_set1_epi32((int)0x80000000u);
    const __m128 sinSign = _mm_castsi128_ps(_mm_and_si128(_mm_slli_epi32(n, 30), signBit));
    const __m128 cosSign = _mm_castsi128_ps(
        _mm_and_si128(_mm_slli_epi32(_mm_add_epi32(n, _mm_set1_epi32(1)), 30), signBit));
    __m128 sv = _mm_xor_ps(_mm_or_ps(_mm_and_ps(swap, c), _mm_andnot_ps(swap, s)), sinSign);
    __m128 cv = _mm_xor_ps(_mm_or_ps(_mm_and_ps(swap, s), _mm_andnot_ps(swap, c)), cosSign);
    // Lanes out of the exact range (or not numbers) take the library's way.
    const int far =
        _mm_movemask_ps(_mm_cmpnle_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), x), _mm_set1_ps(25000.0f)));
    if (__builtin_expect(far != 0, 0)) {
        alignas(16) float xs[4], ss[4], cs[4];
        _mm_store_ps(xs, x);
        _mm_store_ps(ss, sv);
        _mm_store_ps(cs, cv);
        for (int i = 0; i < 4; i++)
            if (far & (1 << i)) {
                ss[i] = sinf(xs[i]);
                cs[i] = cosf(xs[i]);
            }
        sv = _mm_load_ps(ss);
        cv = _mm_load_ps(cs);
    }
    *sinOut = sv;
    *cosOut = cv;
}

static MOSK_INLINE __m128 moskSin4(__m128 x) {
    __m128 s, c;
    moskSinCos4(x, &s, &c);
    return s;
}

static MOSK_INLINE __m128 moskCos4(__m128 x) {
    __m128 s, c;
    moskSinCos4(x, &s, &c);
    return c;
}

#undef MOSK_INLINE
