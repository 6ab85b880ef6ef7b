#include "production/drifting_dust.h"

#include <cmath>

#include "engine/mosk.h"
#include "engine/sincos4.h"
#include "particles/draw.h"
#include "particles/spritesheet.h"
#include "production/resources.h"

static const float pi = 3.14159265358979f;

// fmodf(x, 20), exactly and without the library's bit loop: while the
// quotient stays below 1e11, its double never rounds up to the next whole
// number and x - 20 q is exact, so only the sign of a zero result may
// differ, which the callers do not see. Beyond that, the library's fmodf.
static inline float remainderOf20(float x) {
    double q = (double)x / 20.0;
    if (!(q > -1.0e11 && q < 1.0e11)) return fmodf(x, 20.0f);
    return (float)((double)x - 20.0 * (double)(int64_t)q);
}

// The terms of each particle that do not change with time, worked out on
// the first call: its grey, its spin rate, the size its grey gives and the
// three weights of its jitter.
struct DustConstants {
    bool ready;
    alignas(16) float grey[driftingDustCount];
    alignas(16) float spin[driftingDustCount];
    alignas(16) float greySize[driftingDustCount];
    alignas(16) float jitter[3][driftingDustCount];
};
static DustConstants dustConstants;

static const DustConstants &constantTerms() {
    DustConstants &k = dustConstants;
    if (k.ready) return k;
    for (int n = 0; n < driftingDustCount; n++) {
        float i = (float)n;
        k.grey[n] = 0.45f * sinf(0.375f * i) + 0.55f;
        k.spin[n] = 0.4f * sinf(0.1323f * i) + 0.9f;
        k.greySize[n] = 0.5f * cosf(1.32f * k.grey[n]) + 0.5f;
        k.jitter[0][n] = (float)(n % 7) / 7.3f - 0.5f;
        k.jitter[1][n] = (float)(n % 9) / 9.0f - 0.5f;
        k.jitter[2][n] = 0.25f * (float)(n % 5) - 0.5f;
    }
    k.ready = true;
    return k;
}

// What every particle of one call shares, each term rounded as the
// formula rounds it.
struct DustFrame {
    float t, sumV, vLength10, c[3], v[3], s[3], twoS[3], drift[3];
    float t03, t12953, t6pi, t4pi, t9pi, t8pi, t2pi;
};

static DustFrame dustFrame(float t, const float *c, const float *v, const float *s) {
    DustFrame f;
    f.t = t;
    f.sumV = v[0] + v[1] + v[2];
    f.vLength10 = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) * 10.0f;
    for (int a = 0; a < 3; a++) {
        f.c[a] = c[a];
        f.v[a] = v[a];
        f.s[a] = s[a];
        f.twoS[a] = 2.0f * s[a];
        f.drift[a] = 0.05f * t * v[a];
    }
    f.t03 = 0.3f * t;
    f.t12953 = 12.953f * t;
    f.t6pi = 6.0f * pi * t;
    f.t4pi = 4.0f * pi * t;
    f.t9pi = 9.0f * pi * t;
    f.t8pi = 8.0f * pi * t;
    f.t2pi = 2.0f * pi * t;
    return f;
}

static inline __m128 fourOf(float v) { return _mm_set1_ps(v); }
static inline __m128 madd(__m128 a, float b, __m128 c) {
    return _mm_add_ps(_mm_mul_ps(a, fourOf(b)), c);
}

// Offsets of four raw coordinates from the centre, wrapped into -10..10
// and stretched by the box scale. The remainder is taken positive so that
// the box stays around the centre also when the centre lies more than 1000
// units ahead of the raw coordinate. Where a quotient by 20 leaves the
// range of a 32-bit integer, the four take remainderOf20 one by one.
static __m128 wrapAround4(__m128 raw, float centre, float scale) {
    const __m128 x = _mm_add_ps(_mm_sub_ps(raw, fourOf(centre)), fourOf(1000.0f));
    __m128d halves[2] = {_mm_cvtps_pd(x), _mm_cvtps_pd(_mm_movehl_ps(x, x))};
    __m128 r[2];
    bool inRange = true;
    for (int h = 0; h < 2; h++) {
        const __m128d q = _mm_div_pd(halves[h], _mm_set1_pd(20.0));
        const __m128d limit = _mm_set1_pd(2.0e9), magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), q);
        inRange = inRange && _mm_movemask_pd(_mm_cmplt_pd(magnitude, limit)) == 3;
        const __m128d whole = _mm_cvtepi32_pd(_mm_cvttpd_epi32(q));
        r[h] = _mm_cvtpd_ps(_mm_sub_pd(halves[h], _mm_mul_pd(_mm_set1_pd(20.0), whole)));
    }
    __m128 rem = _mm_movelh_ps(r[0], r[1]);
    if (!inRange) {
        alignas(16) float xs[4], rs[4];
        _mm_store_ps(xs, x);
        for (int k = 0; k < 4; k++) rs[k] = remainderOf20(xs[k]);
        rem = _mm_load_ps(rs);
    }
    rem = _mm_add_ps(rem, _mm_and_ps(_mm_cmplt_ps(rem, _mm_setzero_ps()), fourOf(20.0f)));
    return _mm_mul_ps(_mm_sub_ps(rem, fourOf(10.0f)), fourOf(scale));
}

// The raw (unwrapped) position of four particles from n on.
static void rawPositions4(const DustConstants &k, const DustFrame &f, int n, __m128 i,
                          __m128 raw[3]) {
    const __m128 t = fourOf(f.t), sumV = fourOf(f.sumV), twenty = fourOf(20.0f);
    __m128 inner = _mm_mul_ps(fourOf(0.03f), _mm_add_ps(_mm_mul_ps(fourOf(0.653f), i), t));
    __m128 wave = moskSin4(madd(i, 0.3532f, inner));
    __m128 jitter = moskSin4(_mm_add_ps(madd(i, 0.33f, fourOf(f.t6pi)), sumV));
    raw[0] =
        _mm_add_ps(_mm_mul_ps(twenty, _mm_add_ps(wave, fourOf(f.drift[0]))),
                   _mm_div_ps(_mm_mul_ps(jitter, _mm_load_ps(k.jitter[0] + n)), fourOf(f.twoS[0])));
    inner = _mm_mul_ps(fourOf(0.03f), _mm_add_ps(_mm_mul_ps(fourOf(0.418f), i), t));
    wave = moskCos4(madd(i, 0.1532f, inner));
    jitter = moskCos4(_mm_add_ps(madd(i, 0.27f, fourOf(f.t4pi)), sumV));
    raw[1] =
        _mm_add_ps(_mm_mul_ps(twenty, _mm_add_ps(wave, fourOf(f.drift[1]))),
                   _mm_div_ps(_mm_mul_ps(jitter, _mm_load_ps(k.jitter[1] + n)), fourOf(f.twoS[1])));
    inner = _mm_mul_ps(fourOf(0.03f), _mm_add_ps(_mm_mul_ps(fourOf(0.737f), i), t));
    wave = moskSin4(madd(i, 0.2789f, inner));
    jitter = moskSin4(_mm_add_ps(madd(i, 0.19f, fourOf(f.t9pi)), sumV));
    raw[2] =
        _mm_add_ps(_mm_mul_ps(twenty, _mm_sub_ps(fourOf(f.drift[2]), wave)),
                   _mm_div_ps(_mm_mul_ps(jitter, _mm_load_ps(k.jitter[2] + n)), fourOf(f.twoS[2])));
}

// Writes lane k of the three vectors as the k-th of four interleaved triples.
static void storeTriples(const __m128 v[3], float *out) {
    alignas(16) float lanes[3][4];
    for (int a = 0; a < 3; a++) _mm_store_ps(lanes[a], v[a]);
    for (int k = 0; k < 4; k++)
        for (int a = 0; a < 3; a++) out[3 * k + a] = lanes[a][k];
}

// Particles n ... n + 3.
static void dustParticles4(const DustConstants &k, const DustFrame &f, int n, float *pos,
                           float *rot, float *size, float *col) {
    const float fn = (float)n;
    const __m128 i = _mm_add_ps(fourOf(fn), _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f));
    const __m128 size0 = madd(moskCos4(madd(i, 0.04167f, fourOf(f.t03))), 0.45f, fourOf(1.55f));
    const __m128 spinTerm =
        _mm_mul_ps(_mm_mul_ps(_mm_load_ps(k.spin + n), fourOf(0.1f)), fourOf(f.t));
    const __m128 r = _mm_add_ps(
        madd(moskSin4(madd(i, 0.131f, fourOf(f.t12953))), 0.45f, fourOf(0.55f)), spinTerm);
    _mm_storeu_ps(rot, r);
    const __m128 size1 =
        _mm_mul_ps(_mm_mul_ps(_mm_add_ps(_mm_load_ps(k.greySize + n), r), fourOf(0.1f)), size0);
    __m128 raw[3], p[3];
    rawPositions4(k, f, n, i, raw);
    __m128 A = _mm_setzero_ps(), along = _mm_setzero_ps();
    for (int a = 0; a < 3; a++) {
        const __m128 off = wrapAround4(raw[a], f.c[a], f.s[a]);
        p[a] = _mm_add_ps(fourOf(f.c[a]), off);
        const __m128 share = _mm_div_ps(off, fourOf(20.0f));
        A = _mm_add_ps(A, _mm_mul_ps(share, share));
        along = _mm_add_ps(along, _mm_mul_ps(off, fourOf(f.v[a])));
    }
    storeTriples(p, pos);
    A = _mm_min_ps(_mm_max_ps(_mm_mul_ps(A, fourOf(0.3333f)), _mm_setzero_ps()), fourOf(1.0f));
    const __m128 d = _mm_div_ps(_mm_andnot_ps(fourOf(-0.0f), along), fourOf(f.vLength10));
    const __m128 one = fourOf(1.0f);
    _mm_storeu_ps(size, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_sub_ps(one, A), _mm_sub_ps(one, d)),
                                              fourOf(0.2f)),
                                   size1));
    const __m128 grey = _mm_load_ps(k.grey + n);
    __m128 c[3];
    c[0] = _mm_mul_ps(grey, madd(moskSin4(madd(i, 0.217f, fourOf(f.t8pi))), 0.3f, fourOf(0.7f)));
    c[1] = _mm_mul_ps(grey, madd(moskSin4(madd(i, 0.139f, fourOf(f.t4pi))), 0.15f, fourOf(0.6f)));
    c[2] = _mm_mul_ps(grey, madd(moskCos4(madd(i, 0.363f, fourOf(f.t2pi))), 0.1f, fourOf(0.5f)));
    storeTriples(c, col);
}

void driftingDustParticles(float now, const float *centre, const float *drift, const float *box,
                           float *positions, float *rotations, float *sizes, float *colours,
                           int32_t *rows) {
    static_assert(driftingDustCount % 4 == 0, "the dust is worked out four at a time");
    const DustConstants &k = constantTerms();
    const DustFrame f = dustFrame(now, centre, drift, box);
    for (int n = 0; n < driftingDustCount; n += 4)
        dustParticles4(k, f, n, positions + 3 * n, rotations + n, sizes + n, colours + 3 * n);
    for (int n = 0; n < driftingDustCount; n++) rows[n] = n % 8;
}

void drawDriftingDust(float now, Camera camera, const float *centre, const float *,
                      const float *drift, const float *box, float sizeScale) {
    static float positions[driftingDustCount * 3];
    static float fade[driftingDustCount];
    static int32_t rows[driftingDustCount];
    float rotations[driftingDustCount], sizes[driftingDustCount];
    float colours[driftingDustCount * 3];
    driftingDustParticles(now, centre, drift, box, positions, rotations, sizes, colours, rows);
    moskComputeFade(explosionSheet2, positions, fade, driftingDustCount, &camera, 0.01f);
    moskDrawSpriteParticles(explosionSheet2, positions, rotations, sizes, colours,
                            driftingDustCount, &camera, fade, rows, sizeScale, 1.0f,
                            SpriteSort | SpriteRotate, BlendAdd | NoDepthWrite);
}
