#include "production/drifting_dust.h"

#include <cmath>

#include "engine/mosk.h"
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

// Offset of a raw coordinate from the centre, wrapped into -10..10 and
// stretched by the box scale. The remainder is taken positive so that the
// box stays around the centre also when the centre lies more than 1000
// units ahead of the raw coordinate.
static float wrapAround(float raw, float centre, float scale) {
    float r = remainderOf20(raw - centre + 1000.0f);
    if (r < 0.0f) r += 20.0f;
    return (r - 10.0f) * scale;
}

// The terms of each particle that do not change with time, worked out on
// the first call: its grey, its spin rate and the size its grey gives.
struct DustConstants {
    bool ready;
    float grey[driftingDustCount], spin[driftingDustCount], greySize[driftingDustCount];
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
    }
    k.ready = true;
    return k;
}

// vLength is |v|, the same for every particle.
static void dustParticle(const DustConstants &k, float t, int n, const float *c, const float *v,
                         float vLength, const float *s, float *pos, float *rot, float *size,
                         float *col) {
    float i = (float)n, sumV = v[0] + v[1] + v[2];
    float grey = k.grey[n];
    float size0 = 0.45f * cosf(0.3f * t + 0.04167f * i) + 1.55f;
    *rot = 0.45f * sinf(12.953f * t + 0.131f * i) + 0.55f + k.spin[n] * 0.1f * t;
    float size1 = (k.greySize[n] + *rot) * 0.1f * size0;
    float raw[3] = {
        20.0f * (sinf(0.3532f * i + 0.03f * (0.653f * i + t)) + 0.05f * t * v[0]) +
            sinf(6.0f * pi * t + 0.33f * i + sumV) * ((float)(n % 7) / 7.3f - 0.5f) / (2.0f * s[0]),
        20.0f * (cosf(0.1532f * i + 0.03f * (0.418f * i + t)) + 0.05f * t * v[1]) +
            cosf(0.27f * i + 4.0f * pi * t + sumV) * ((float)(n % 9) / 9.0f - 0.5f) / (2.0f * s[1]),
        20.0f * (0.05f * t * v[2] - sinf(0.03f * (0.737f * i + t) + 0.2789f * i)) +
            sinf(0.19f * i + 9.0f * pi * t + sumV) * (0.25f * (float)(n % 5) - 0.5f) /
                (2.0f * s[2])};
    float off[3], A = 0.0f, along = 0.0f;
    for (int a = 0; a < 3; a++) {
        off[a] = wrapAround(raw[a], c[a], s[a]);
        pos[a] = c[a] + off[a];
        A += (off[a] / 20.0f) * (off[a] / 20.0f);
        along += off[a] * v[a];
    }
    A = fminf(fmaxf(A * 0.3333f, 0.0f), 1.0f);
    float d = fabsf(along) / (vLength * 10.0f);
    *size = (1.0f - A) * (1.0f - d) * 0.2f * size1;
    col[0] = grey * (0.3f * sinf(0.217f * i + 8.0f * pi * t) + 0.7f);
    col[1] = grey * (0.15f * sinf(0.139f * i + 4.0f * pi * t) + 0.6f);
    col[2] = grey * (0.1f * cosf(2.0f * pi * t + 0.363f * i) + 0.5f);
}

void driftingDustParticles(float now, const float *centre, const float *drift, const float *box,
                           float *positions, float *rotations, float *sizes, float *colours,
                           int32_t *rows) {
    const DustConstants &k = constantTerms();
    const float *v = drift;
    float vLength = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int n = 0; n < driftingDustCount; n++) {
        dustParticle(k, now, n, centre, drift, vLength, box, positions + 3 * n, rotations + n,
                     sizes + n, colours + 3 * n);
        rows[n] = n % 8;
    }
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
