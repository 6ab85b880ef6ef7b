#include "production/explosion.h"

#include <cmath>
#include <cstring>

#include "engine/mosk.h"
#include "engine/sincos4.h"
#include "particles/draw.h"
#include "particles/spritesheet.h"
#include "production/resources.h"

// Timing values shared by debris and particles, all in single precision.
struct Blast {
    float e;  // elapsed
    float u;  // progress 0..1
    float q;  // fading factor (1 - u)^2
    float w;  // expansion 1 - (1 - u)^3
    float g;  // quick rise over the first sixteenth of a pattern
    float k;  // flash, peaks at e = 1/8
    float size;
};

static Blast blastAt(float start, float length, float now, float strength) {
    Blast b;
    b.e = now - start;
    b.u = b.e / length;
    float v = 1.0f - b.u;
    b.q = v * v;
    b.w = 1.0f - v * v * v;
    b.g = fminf(16.0f * b.e, 1.0f);
    float f = 1.0f - 8.0f * b.e;
    b.k = fmaxf(0.0f, 1.0f - f * f);
    b.size = (1.0f - 0.75f * b.u) * strength;
    return b;
}

// Sheet row from a particle's size and spread: larger, nearer particles
// take the lower rows. NaN (a particle at the centre, L = 0) gives row 0.
static int32_t sheetRow(float value) {
    float row = 8.0f - truncf(value);
    if (!(row >= 0.0f)) return 0;
    return row > 7.0f ? 7 : (int32_t)row;
}

// The terms of a particle that depend on the start only: its brightness,
// its spin and the three waves of its shape.
struct ParticleStartTerms {
    float bright, rot0, wave[3];
};

// The terms of a debris piece that depend on the start only: its spin axis,
// the three waves of its flight and its size.
struct DebrisStartTerms {
    float axis[3], wave[3], size;
};

// The start terms of every particle and piece of the elements drawn lately,
// so that an explosion drawn frame after frame works them out once. Entries
// are found by their start and replaced in turn; the terms are what the
// formula gives, so a miss only costs time.
enum { startSlots = 32 };
struct StartTerms {
    ParticleStartTerms particles[explosionParticleCount];
    DebrisStartTerms pieces[explosionPieceCount];
};
struct StartTermCache {
    float start[startSlots];
    bool filled[startSlots];
    int next;
    StartTerms terms[startSlots];
};
static StartTermCache startTermCache;

static void workOutStartTerms(float start, StartTerms &k) {
    for (int n = 0; n < explosionParticleCount; n++) {
        float i = (float)n;
        ParticleStartTerms &t = k.particles[n];
        t.bright = 0.45f * sinf(15.352f * start + 0.375f * i) + 0.55f;
        t.rot0 = 0.45f * sinf(12.953f * start + 0.131f * i) + 0.55f;
        t.wave[0] = sinf(9.954f * start + 0.3532f * i);
        t.wave[1] = cosf(13.53f * start + 0.1532f * i);
        t.wave[2] = sinf(7.39f * start + 0.2789f * i);
    }
    for (int n = 0; n < explosionPieceCount; n++) {
        float i = (float)n;
        DebrisStartTerms &t = k.pieces[n];
        t.axis[0] = cosf(0.754f * i + 0.5f * start);
        t.axis[1] = sinf(0.359f * i + 0.5f * start);
        t.axis[2] = -cosf(0.631f * i + 0.5f * start);
        t.wave[0] = sinf(1.7731f * i + 3.2f * start);
        t.wave[1] = cosf(2.9382f * i + 3.2f * start);
        t.wave[2] = sinf(1.7157f * i + 3.2f * start);
        t.size = 0.4f * sinf(0.3754f * i) + 0.6f;
    }
}

static const StartTerms &startTerms(float start) {
    StartTermCache &k = startTermCache;
    for (int s = 0; s < startSlots; s++)
        if (k.filled[s] && memcmp(&k.start[s], &start, sizeof start) == 0) return k.terms[s];
    int s = k.next;
    k.next = (s + 1) % startSlots;
    workOutStartTerms(start, k.terms[s]);
    k.start[s] = start;
    k.filled[s] = true;
    return k.terms[s];
}

static void drawDebris(const Blast &b, const DebrisStartTerms *terms, float now, const float *p,
                       const float *d) {
    glPushMatrix();
    moskBindTextures(metalTexture, 0, metalTexture2, 0, metalTexture, 0, metalTexture2,
                     TexSphereMap, CombineDot3, BlendAdd, BlendMultiply);
    float h = 3.0f * b.g + 0.25f, m = 0.75f * b.w;
    for (int n = 0; n < explosionPieceCount; n++) {
        const DebrisStartTerms &t = terms[n];
        float i = (float)n;
        float v = (0.04f * i + 0.2f) * b.e * b.e;
        float x = (h - m * d[0]) * t.wave[0] * b.w + b.w * t.axis[0] + 55.0f * v * d[0];
        float y = b.w * t.axis[1] + t.wave[1] * (h - m * d[1]) * b.w + 55.0f * v * d[1];
        float z = 55.0f * v * d[2] + b.w * t.axis[2] - (h - m * d[2]) * t.wave[2] * b.w;
        float s = t.size * b.size * 0.3f;
        glPushMatrix();
        glTranslatef(p[0] - x, p[1] - y, p[2] - z);
        glRotatef(90.0f * now * (30.0f - i), t.axis[0], t.axis[1], t.axis[2]);
        glScalef(s, s, s);
        moskDrawMesh(n % 3 == 0 ? debrisMeshA : n % 3 == 1 ? debrisMeshB : debrisMeshC, 0);
        glPopMatrix();
    }
    glPopMatrix();
}

// The two cosines of each particle that change with time, taken four at a
// time: of its size wave and of its brightness.
enum { paddedParticleCount = (explosionParticleCount + 3) / 4 * 4 };
struct ParticleWaves {
    alignas(16) float size[paddedParticleCount];
    alignas(16) float grey[paddedParticleCount];
};

static void particleWaves(const Blast &b, const ParticleStartTerms *t, float start, float now,
                          ParticleWaves *w) {
    alignas(16) float tone[paddedParticleCount] = {};
    for (int n = 0; n < explosionParticleCount; n++) tone[n] = 1.32f * (t[n].bright * (2.0f - b.w));
    const __m128 timeTerm = _mm_set1_ps(0.3f * now), startTerm = _mm_set1_ps(14.15f * start);
    for (int n = 0; n < paddedParticleCount; n += 4) {
        const __m128 i = _mm_add_ps(_mm_set1_ps((float)n), _mm_setr_ps(0, 1, 2, 3));
        const __m128 phase =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.04167f), i), timeTerm), startTerm);
        _mm_store_ps(w->size + n, moskCos4(phase));
        _mm_store_ps(w->grey + n, moskCos4(_mm_load_ps(tone + n)));
    }
}

// One particle's position, rotation, size, colour and row (steps of the
// particle formula in order).
static void explosionParticle(const Blast &b, const ParticleStartTerms &t, const ParticleWaves &w,
                              float now, const float *p, const float *d, int n, float *pos,
                              float *rot, float *size, float *col, int32_t *row) {
    float i = (float)n, sg = (n & 1) ? -1.0f : 1.0f;
    float c = t.bright * (2.0f - b.w);
    float size0 = 0.45f * w.size[n] + 1.55f;
    float rot0 = t.rot0;
    float size1 = (0.5f * w.grey[n] + 0.5f + rot0) * size0;
    float shape[3] = {t.wave[0] + d[0] * (1.0f - b.w), d[1] * (1.0f - b.w) + t.wave[1],
                      d[2] * (1.0f - b.w) - t.wave[2]};
    float r[3];
    for (int a = 0; a < 3; a++) {
        float v = (c + size1) * shape[a];
        r[a] = 0.75f * v + 0.25f * fabsf(d[a]) * v * b.w;
    }
    float L = sqrtf(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    float F = ((1.0f - b.q) * L + L * b.w + 2.0f * b.g) * (1.0f + b.g);
    static const float lag[3] = {0.02161f, 0.02343f, 0.02187f};
    for (int a = 0; a < 3; a++)
        pos[a] = p[a] - 25.0f * d[a] * (lag[a] * i + 0.2f) * b.e * b.e +
                 0.05f * (0.1f * fabsf(d[a]) + 0.4f) * F * r[a];
    float size2 = (1.0f + b.k) * size1 * b.w * L * b.q * 0.5f;
    c *= (1.0f - b.w) * (1.0f + b.k) * L * b.q * 0.25f;
    *rot = rot0 + sg * (0.25f * now + 0.12f * c + 0.0275f * i);
    *row = sheetRow(12.0f * (1.0f - 1.0f / L) * b.q * size2 * 0.5f);
    float f = (float)*row / 7.0f, f2 = f * f;
    *size = size2 * (0.5f + 0.35f * f);
    col[0] = c + 0.25f + 0.75f * f2;
    col[1] = c + 0.2f + 0.8f * f2;
    col[2] = c + 0.15f + 0.85f * f2;
}

void explosionParticles(float start, float length, float now, const float *position,
                        const float *drift, float *positions, float *rotations, float *sizes,
                        float *colours, int32_t *rows) {
    Blast b = blastAt(start, length, now, 1.0f);
    const ParticleStartTerms *terms = startTerms(start).particles;
    ParticleWaves waves;
    particleWaves(b, terms, start, now, &waves);
    for (int n = 0; n < explosionParticleCount; n++)
        explosionParticle(b, terms[n], waves, now, position, drift, n, positions + 3 * n,
                          rotations + n, sizes + n, colours + 3 * n, rows + n);
}

void drawExplosion(float start, float length, float now, Camera camera, const float *position,
                   const float *drift, int mode, float sizeScale, float strength, int dust) {
    static float positions[explosionParticleCount * 3];
    static float fade[explosionParticleCount];
    static int32_t rows[explosionParticleCount];
    Blast b = blastAt(start, length, now, strength);
    if (b.size < 0.0f) return;
    if (mode == 0 || mode == 2) drawDebris(b, startTerms(start).pieces, now, position, drift);
    if (mode > 1 || b.e > length) return;
    float rotations[explosionParticleCount], sizes[explosionParticleCount];
    float colours[explosionParticleCount * 3];
    explosionParticles(start, length, now, position, drift, positions, rotations, sizes, colours,
                       rows);
    const SpriteSheet *sheet = dust ? dustSheet : explosionSheet;
    moskComputeFade(sheet, positions, fade, explosionParticleCount, &camera, 1.0f);
    moskDrawSpriteParticles(sheet, positions, rotations, sizes, colours, explosionParticleCount,
                            &camera, fade, rows, sizeScale, 1.0f,
                            SpriteSort | SpriteRotate | SpriteKeep, BlendAlpha | NoDepthWrite);
}
