// Sine and cosine of four floats at once (SSE2), for formulas that take
// thousands of them a frame. Within two units in the last place of sinf
// and cosf (2.4e-7 absolute, and as accurate relative to the value near
// the zeros); angles beyond 8192 radians, NaN and infinities take sinf and
// cosf themselves, lane by lane.
#pragma once
#include <emmintrin.h>

#include <cmath>

#define MOSK_INLINE inline __attribute__((always_inline))

// x - n pi/2 with n the nearest whole number of quarter turns: pi/2 is
// split into four parts, the first three short enough that n times them is
// exact for |n| < 2^13, so the remainder keeps its accuracy relative to
// its own size however near x lies to a multiple of pi/2.
static MOSK_INLINE __m128 moskQuarterTurns(__m128 x, __m128i *n) {
    *n = _mm_cvtps_epi32(_mm_mul_ps(x, _mm_set1_ps(0.63661977236758134f)));
    const __m128 q = _mm_cvtepi32_ps(*n);
    __m128 r = _mm_sub_ps(x, _mm_mul_ps(q, _mm_set1_ps(1.5703125f)));
    r = _mm_sub_ps(r, _mm_mul_ps(q, _mm_set1_ps(4.837512969970703125e-4f)));
    r = _mm_sub_ps(r, _mm_mul_ps(q, _mm_set1_ps(7.549533620476723e-8f)));
    return _mm_sub_ps(r, _mm_mul_ps(q, _mm_set1_ps(2.5633440682570896e-12f)));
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
        _mm_movemask_ps(_mm_cmpnle_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), x), _mm_set1_ps(8192.0f)));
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

// The same, bit for bit what sincosf gives, for simulations whose later
// steps would carry a last-place difference on. Angle and polynomials are
// worked out in double precision; a lane whose value lies too near half
// way between two floats for that to settle the rounding, beyond 8192
// radians or not a number takes sincosf itself.
static MOSK_INLINE __m128d moskQuarterTurnsExact(__m128d x, __m128i *n) {
    const __m128d shifter = _mm_set1_pd(6755399441055744.0);  // 1.5 * 2^52
    const __m128d k = _mm_add_pd(_mm_mul_pd(x, _mm_set1_pd(6.36619772367581382433e-01)), shifter);
    const __m128d q = _mm_sub_pd(k, shifter);
    *n = _mm_shuffle_epi32(_mm_castpd_si128(k), 0x08);  // low words of the two lanes
    const __m128d r = _mm_sub_pd(x, _mm_mul_pd(q, _mm_set1_pd(1.57079632673412561417e+00)));
    return _mm_sub_pd(r, _mm_mul_pd(q, _mm_set1_pd(6.07710050650619224932e-11)));
}

// sin and cos of two reduced angles |r| <= pi/4, to double accuracy.
static MOSK_INLINE void moskSinCosExactKernel(__m128d r, __m128d *s, __m128d *c) {
    const __m128d z = _mm_mul_pd(r, r);
    __m128d p = _mm_set1_pd(1.58969099521155010221e-10);
    p = _mm_add_pd(_mm_mul_pd(p, z), _mm_set1_pd(-2.50507602534068634195e-08));
    p = _mm_add_pd(_mm_mul_pd(p, z), _mm_set1_pd(2.75573137070700676789e-06));
    p = _mm_add_pd(_mm_mul_pd(p, z), _mm_set1_pd(-1.98412698298579493134e-04));
    p = _mm_add_pd(_mm_mul_pd(p, z), _mm_set1_pd(8.33333333332248946124e-03));
    p = _mm_add_pd(_mm_mul_pd(p, z), _mm_set1_pd(-1.66666666666666324348e-01));
    *s = _mm_add_pd(r, _mm_mul_pd(_mm_mul_pd(p, z), r));
    __m128d q = _mm_set1_pd(-1.13596475577881948265e-11);
    q = _mm_add_pd(_mm_mul_pd(q, z), _mm_set1_pd(2.08757232129817482790e-09));
    q = _mm_add_pd(_mm_mul_pd(q, z), _mm_set1_pd(-2.75573143513906633035e-07));
    q = _mm_add_pd(_mm_mul_pd(q, z), _mm_set1_pd(2.48015872894767294178e-05));
    q = _mm_add_pd(_mm_mul_pd(q, z), _mm_set1_pd(-1.38888888888741095749e-03));
    q = _mm_add_pd(_mm_mul_pd(q, z), _mm_set1_pd(4.16666666666666019037e-02));
    *c = _mm_add_pd(_mm_sub_pd(_mm_set1_pd(1.0), _mm_mul_pd(_mm_set1_pd(0.5), z)),
                    _mm_mul_pd(_mm_mul_pd(z, z), q));
}

// Four floats of two double pairs; *unsettled gets the lanes whose
// rounding a relative change of 2^-28 would alter.
static MOSK_INLINE __m128 moskRoundSettled(__m128d lo, __m128d hi, __m128 *unsettled) {
    const __m128d up = _mm_set1_pd(1.0 + 0x1p-28), down = _mm_set1_pd(1.0 - 0x1p-28);
    const __m128 v = _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
    const __m128 above =
        _mm_movelh_ps(_mm_cvtpd_ps(_mm_mul_pd(lo, up)), _mm_cvtpd_ps(_mm_mul_pd(hi, up)));
    const __m128 below =
        _mm_movelh_ps(_mm_cvtpd_ps(_mm_mul_pd(lo, down)), _mm_cvtpd_ps(_mm_mul_pd(hi, down)));
    *unsettled = _mm_or_ps(*unsettled, _mm_cmpneq_ps(above, below));
    return v;
}

static inline void moskSinCos4Exact(__m128 x, __m128 *sinOut, __m128 *cosOut) {
    const __m128d lo = _mm_cvtps_pd(x), hi = _mm_cvtps_pd(_mm_movehl_ps(x, x));
    __m128i nLo, nHi;
    __m128d sLo, cLo, sHi, cHi;
    moskSinCosExactKernel(moskQuarterTurnsExact(lo, &nLo), &sLo, &cLo);
    moskSinCosExactKernel(moskQuarterTurnsExact(hi, &nHi), &sHi, &cHi);
    __m128 unsettled = _mm_cmpnle_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), x), _mm_set1_ps(8192.0f));
    const __m128 s = moskRoundSettled(sLo, sHi, &unsettled);
    const __m128 c = moskRoundSettled(cLo, cHi, &unsettled);
    const __m128i n = _mm_unpacklo_epi64(nLo, nHi);
    const __m128 swap =
        _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(n, _mm_set1_epi32(1)), _mm_set1_epi32(1)));
    const __m128i signBit = _mm_set1_epi32((int)0x80000000u);
    const __m128 sinSign = _mm_castsi128_ps(_mm_and_si128(_mm_slli_epi32(n, 30), signBit));
    const __m128 cosSign = _mm_castsi128_ps(
        _mm_and_si128(_mm_slli_epi32(_mm_add_epi32(n, _mm_set1_epi32(1)), 30), signBit));
    __m128 sv = _mm_xor_ps(_mm_or_ps(_mm_and_ps(swap, c), _mm_andnot_ps(swap, s)), sinSign);
    __m128 cv = _mm_xor_ps(_mm_or_ps(_mm_and_ps(swap, s), _mm_andnot_ps(swap, c)), cosSign);
    const int hard = _mm_movemask_ps(unsettled);
    if (hard) {
        alignas(16) float xs[4], ss[4], cs[4];
        _mm_store_ps(xs, x);
        _mm_store_ps(ss, sv);
        _mm_store_ps(cs, cv);
        for (int i = 0; i < 4; i++)
            if (hard & (1 << i)) sincosf(xs[i], &ss[i], &cs[i]);
        sv = _mm_load_ps(ss);
        cv = _mm_load_ps(cs);
    }
    *sinOut = sv;
    *cosOut = cv;
}

#undef MOSK_INLINE
