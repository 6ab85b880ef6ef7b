#include "particles/quads.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "base/scratch.h"
#include "engine/mesh.h"
#include "engine/mosk.h"
#include "particles/spritesheet.h"

QuadTables particleQuadTables;
QuadTables spriteQuadTables;

static const double quadPi = 3.14159265358979323846;

static void buildTables(QuadTables *t) {
    if (t->built) return;
    // From a seed of their own: the first use falls on whichever frame a run
    // starts with, and the frame's own draws stay where they were.
    const uint32_t kept = randState;
    moskSeedRandom(t == &spriteQuadTables ? 2u : 1u);
    for (int k = 0; k < quadAngleSteps; k++) {
        t->randomAngles[k] = moskRand();
        double theta = 2.0 * quadPi * k / quadAngleSteps - quadPi / 4.0;
        t->sine[k] = (float)sin(theta);
        t->cosine[k] = (float)cos(theta);
    }
    moskSeedRandom(kept);
    t->built = 1;
}

static void growIndices(QuadTables *t, uint32_t need) {
    if (t->capacity >= need) return;
    free(t->indices);
    t->indices = (uint32_t *)malloc((size_t)need * sizeof(uint32_t));
    if (!t->indices) moskFatalf("out of memory for %u particle vertex indices", need);
    for (uint32_t i = 0; i < need; i++) t->indices[i] = i;
    t->capacity = need;
}

// The particles come in depth order, scattered over the input arrays:
// their data is fetched this many particles ahead, far enough to cover the
// misses left by the GL work between batches.
enum { prefetchDistance = 32 };

static inline void prefetch(const void *p) { _mm_prefetch((const char *)p, _MM_HINT_T0); }

// (int32_t)m as the CPU converts it: out of range, INT32_MIN.
static inline int32_t truncated(float m) { return _mm_cvttss_si32(_mm_set_ss(m)); }

// Angle index of a rotation or of a random table entry: only the low 10
// bits count, so 1.0 gives 1023 and negative rotations wrap around.
static inline uint32_t rotationAngle(float rotation) {
    return (uint32_t)truncated(rotation * 1023.0f) & 1023u;
}
static inline uint32_t randomAngle(const QuadTables *t, int32_t p) {
    return (uint32_t)t->randomAngles[p & 1023] & 1023u;
}

// Angle index of particle p.
static inline uint32_t angleIndex(const QuadTables *t, const float *rotations, int32_t p,
                                  bool rotate) {
    if (!rotate) return 0;
    return rotations ? rotationAngle(rotations[p]) : randomAngle(t, p);
}

// (x, y, z, 0) from three floats, reading nothing past them.
static inline __m128 loadXyz(const float *p) {
    __m128 xy = _mm_loadl_pi(_mm_setzero_ps(), (const __m64 *)p);
    return _mm_movelh_ps(xy, _mm_load_ss(p + 2));
}

// (v0, v1, v2, w0) from v = (v0, v1, v2, anything) and w = (w0, anything).
static inline __m128 withLast(__m128 v, __m128 w) {
    __m128 high = _mm_shuffle_ps(w, v, _MM_SHUFFLE(2, 2, 0, 0));  // (w0, w0, v2, v2)
    return _mm_shuffle_ps(v, high, _MM_SHUFFLE(0, 2, 1, 0));
}

// The twelve corner floats A B C D fill three vectors whose lanes run over
// x y z x | y z x y | z x y z; each lane is P + a R + b U with a and b
// among +-s sin and +-s cos. The axes in those lane patterns are fixed per
// call.
struct CornerAxes {
    __m128 r[3], u[3];
};

static CornerAxes cornerAxes(const float *R, const float *U) {
    return {{_mm_setr_ps(R[0], R[1], R[2], R[0]), _mm_setr_ps(R[1], R[2], R[0], R[1]),
             _mm_setr_ps(R[2], R[0], R[1], R[2])},
            {_mm_setr_ps(U[0], U[1], U[2], U[0]), _mm_setr_ps(U[1], U[2], U[0], U[1]),
             _mm_setr_ps(U[2], U[0], U[1], U[2])}};
}

// v's lanes in the order given by an _MM_SHUFFLE pattern, in one
// instruction where shufps would need a copy first.
template <int pattern> static inline __m128 permuted(__m128 v) {
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), pattern));
}

// A = P + sn R + cs U, B = P + cs R - sn U, C = P - sn R - cs U,
// D = P - cs R + sn U with sn = s sin, cs = s cos of the angle.
static inline void quadCorners(const QuadTables *t, const float *P, float s, uint32_t index,
                               const CornerAxes &axes, float *out) {
    const __m128 negateHigh = _mm_castsi128_ps(_mm_setr_epi32(0, 0, INT32_MIN, INT32_MIN));
    __m128 sc = _mm_unpacklo_ps(_mm_load_ss(t->sine + index), _mm_load_ss(t->cosine + index));
    sc = _mm_mul_ps(_mm_xor_ps(_mm_movelh_ps(sc, sc), negateHigh), _mm_set1_ps(s));
    // sc = (sn, cs, -sn, -cs)
    __m128 p = loadXyz(P);
    __m128 p0 = permuted<_MM_SHUFFLE(0, 2, 1, 0)>(p);
    __m128 p1 = permuted<_MM_SHUFFLE(1, 0, 2, 1)>(p);
    __m128 p2 = permuted<_MM_SHUFFLE(2, 1, 0, 2)>(p);
    __m128 a0 = permuted<_MM_SHUFFLE(1, 0, 0, 0)>(sc);
    __m128 b0 = permuted<_MM_SHUFFLE(2, 1, 1, 1)>(sc);
    __m128 a1 = permuted<_MM_SHUFFLE(2, 2, 1, 1)>(sc);
    __m128 b1 = permuted<_MM_SHUFFLE(3, 3, 2, 2)>(sc);
    __m128 a2 = permuted<_MM_SHUFFLE(3, 3, 3, 2)>(sc);
    __m128 b2 = permuted<_MM_SHUFFLE(0, 0, 0, 3)>(sc);
    _mm_storeu_ps(out,
                  _mm_add_ps(_mm_add_ps(p0, _mm_mul_ps(a0, axes.r[0])), _mm_mul_ps(b0, axes.u[0])));
    _mm_storeu_ps(out + 4,
                  _mm_add_ps(_mm_add_ps(p1, _mm_mul_ps(a1, axes.r[1])), _mm_mul_ps(b1, axes.u[1])));
    _mm_storeu_ps(out + 8,
                  _mm_add_ps(_mm_add_ps(p2, _mm_mul_ps(a2, axes.r[2])), _mm_mul_ps(b2, axes.u[2])));
}

// The colour (r, g, b, a) as four RGBA bytes, each clamped to 0 ... 1 (as
// GL clamps a vertex colour) and rounded, stored for the four corners.
static inline void fourCornerColours(__m128 v, uint32_t *out) {
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    __m128i bytes =
        _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
    bytes = _mm_packus_epi16(_mm_packs_epi32(bytes, bytes), bytes);
    _mm_storeu_si128((__m128i *)out, _mm_shuffle_epi32(bytes, _MM_SHUFFLE(0, 0, 0, 0)));
}

void moskBuildParticleQuads(const QuadBatch &batch, const QuadOutput &out) {
    // In locals, as the loop's stores could otherwise alias the records.
    const float *positions = batch.positions, *rotations = batch.rotations, *sizes = batch.sizes,
                *colours = batch.colours;
    const int32_t *kept = batch.kept;
    const int n = batch.n;
    const float sizeScale = batch.sizeScale;
    float *corners = out.corners, *texCoords = out.texCoords0;
    uint32_t *cornerColours = out.cornerColours;
    QuadTables *t = &particleQuadTables;
    buildTables(t);
    const CornerAxes axes = cornerAxes(batch.right, batch.up);
    const bool rotate = batch.particleFlags & ParticleRotate;
    const __m128 scale = _mm_set1_ps(batch.colourScale);
    const __m128 square0 = _mm_setr_ps(0, 0, 1, 0), square1 = _mm_setr_ps(1, 1, 0, 1);
    for (int j = 0; j < n; j++) {
        int32_t p = kept[j];
        if (j + prefetchDistance < n) {
            int32_t q = kept[j + prefetchDistance];
            prefetch(positions + 3 * q);
            if (sizes) prefetch(sizes + q);
            if (colours) prefetch(colours + 4 * q);
            if (rotations) prefetch(rotations + q);
        }
        float s = sizes ? sizeScale * sizes[p] : sizeScale;
        uint32_t index = angleIndex(t, rotations, p, rotate);
        quadCorners(t, positions + 3 * p, s, index, axes, corners + 12 * j);
        __m128 c = colours ? _mm_mul_ps(scale, _mm_loadu_ps(colours + 4 * p)) : scale;
        fourCornerColours(c, cornerColours + 4 * j);
        _mm_storeu_ps(texCoords + 8 * j, square0);
        _mm_storeu_ps(texCoords + 8 * j + 4, square1);
    }
}

// i % n, with the division only where i is not already in 0 ... n - 1.
static inline int wrapIndex(int i, int n) { return (unsigned)i < (unsigned)n ? i : i % n; }

// fmodf(m, 1), exactly: m minus its whole part loses no bits, and only
// the sign of a zero result may differ, which 1 - weight does not show.
// Beyond the range of the integer conversion m is a whole number: 0, or
// NaN for an infinite m as from fmodf. No library call, so the builder's
// loop keeps its constants in registers.
static inline float fractionOf(float m) {
    if (!(m > -2.0e9f && m < 2.0e9f)) return m - m;
    return m - (float)(int32_t)m;
}

// Coordinates of cell f on unit 0 and cell g on unit 1 in the given row,
// corners A B C D: (u, v) (u + du, v) (u + du, v + dv) (u, v + dv).
static inline void cellCoords(int f, int g, int row, __m128 sheetSize, __m128 cellSize,
                              float *texCoords0, float *texCoords1) {
    __m128 low = _mm_div_ps(_mm_cvtepi32_ps(_mm_setr_epi32(f, g, row, 0)), sheetSize);
    __m128 high = _mm_add_ps(low, cellSize);
    __m128 u = _mm_unpacklo_ps(low, high);                           // (u0, u0 + du, u1, u1 + du)
    __m128 uTurned = _mm_shuffle_ps(u, u, _MM_SHUFFLE(2, 3, 0, 1));  // (u0 + du, u0, ...)
    __m128 v = _mm_shuffle_ps(low, low, _MM_SHUFFLE(2, 2, 2, 2));
    __m128 v1 = _mm_shuffle_ps(high, high, _MM_SHUFFLE(2, 2, 2, 2));
    _mm_storeu_ps(texCoords0, _mm_unpacklo_ps(u, v));
    _mm_storeu_ps(texCoords0 + 4, _mm_unpacklo_ps(uTurned, v1));
    _mm_storeu_ps(texCoords1, _mm_unpackhi_ps(u, v));
    _mm_storeu_ps(texCoords1 + 4, _mm_unpackhi_ps(uTurned, v1));
}

// The cells' coordinates for one call, worked out once with the float
// operations cellCoords does per particle, so the values are the same:
// a particle whose fade and row need no wrapping then costs no division.
// Sheets with more cells a side than the tables hold take cellCoords.
enum { cellTableSize = 64 };
struct CellTables {
    uint32_t columns, rows;       // 0, 0 when the sheet does not fit
    __m128 u[2 * cellTableSize];  // (u, u + du, u + du, u) of cell f, then of the next cell
    __m128 v[cellTableSize];      // (v, v, v + dv, v + dv) of each row
};

static void buildCellTables(int nc, int nr, CellTables *c) {
    c->columns = c->rows = 0;
    if (nc > cellTableSize || nr > cellTableSize) return;
    const float du = 1.0f / (float)nc, dv = 1.0f / (float)nr;
    for (int f = 0; f < nc; f++) {
        for (int k = 0; k < 2; k++) {
            float u = (float)(f + k == nc ? 0 : f + k) / (float)nc;
            c->u[2 * f + k] = _mm_setr_ps(u, u + du, u + du, u);
        }
    }
    for (int row = 0; row < nr; row++) {
        float v = (float)row / (float)nr;
        c->v[row] = _mm_setr_ps(v, v, v + dv, v + dv);
    }
    c->columns = (uint32_t)nc;
    c->rows = (uint32_t)nr;
}

// Where a particle's angle comes from: none (upright), its rotation, or
// the random table by particle number.
enum AngleSource { upright, fromRotations, fromRandomTable };

// Inputs and per-call constants of one sprite batch.
struct SpriteBatch {
    const QuadTables *t;
    const float *positions, *rotations, *sizes, *colours, *fade;
    const int32_t *kept, *pnum;
    float sizeScale;
    CornerAxes axes;
    __m128 scale;
    int nc, nr;
    __m128 columns, one;  // lane 0: the column count, 1
    __m128 sheetSize, cellSize;
    CellTables cells;
    float *corners, *texCoords0, *texCoords1;
    uint32_t *cornerColours;
};

// Particle kept[j] into slot j: corners, the tint with unit 0's weight as
// alpha, and the cells on both units.
template <bool sized, bool tinted, AngleSource angles>
static inline void spriteQuad(const SpriteBatch &b, int j) {
    int32_t p = b.kept[j];
    float s = sized ? b.sizeScale * b.sizes[p] : b.sizeScale;
    uint32_t index = angles == upright         ? 0
                     : angles == fromRotations ? rotationAngle(b.rotations[p])
                                               : randomAngle(b.t, p);
    quadCorners(b.t, b.positions + 3 * p, s, index, b.axes, b.corners + 12 * j);

    __m128 m = _mm_mul_ss(b.columns, _mm_load_ss(b.fade + p));
    int32_t whole = _mm_cvttss_si32(m), row = b.pnum[p];
    __m128 tint = tinted ? _mm_mul_ps(b.scale, loadXyz(b.colours + 3 * p)) : b.scale;
    float *t0 = b.texCoords0 + 8 * j, *t1 = b.texCoords1 + 8 * j;
    if ((uint32_t)whole < b.cells.columns && (uint32_t)row < b.cells.rows) {
        // A cell and row of the tables, so no wrapping; m's fraction is exact.
        __m128 alpha = _mm_sub_ss(b.one, _mm_sub_ss(m, _mm_cvtsi32_ss(m, whole)));
        fourCornerColours(withLast(tint, alpha), b.cornerColours + 4 * j);
        const __m128 *u = b.cells.u + 2 * whole;
        __m128 v = b.cells.v[row];
        _mm_storeu_ps(t0, _mm_unpacklo_ps(u[0], v));
        _mm_storeu_ps(t0 + 4, _mm_unpackhi_ps(u[0], v));
        _mm_storeu_ps(t1, _mm_unpacklo_ps(u[1], v));
        _mm_storeu_ps(t1 + 4, _mm_unpackhi_ps(u[1], v));
        return;
    }
    // Wrapped, a fade beyond the integers, or a sheet too large for the tables.
    int f = wrapIndex(whole, b.nc);
    int g = f + 1 == b.nc ? 0 : f + 1;
    __m128 alpha = _mm_set_ss(1.0f - fractionOf(_mm_cvtss_f32(m)));
    fourCornerColours(withLast(tint, alpha), b.cornerColours + 4 * j);
    cellCoords(f, g, wrapIndex(row, b.nr), b.sheetSize, b.cellSize, t0, t1);
}

// One loop per combination of optional inputs, so that none is tested per
// particle.
template <bool sized, bool tinted, AngleSource angles>
static void buildSprites(const SpriteBatch &b, int n) {
    for (int j = 0; j < n; j++) {
        if (j + prefetchDistance < n) {
            int32_t q = b.kept[j + prefetchDistance];
            prefetch(b.positions + 3 * q);
            prefetch(b.fade + q);
            prefetch(b.pnum + q);
            if (sized) prefetch(b.sizes + q);
            if (tinted) prefetch(b.colours + 3 * q);
            if (angles == fromRotations) prefetch(b.rotations + q);
        }
        spriteQuad<sized, tinted, angles>(b, j);
    }
}

template <bool sized, bool tinted>
static void buildSprites(const SpriteBatch &b, int n, AngleSource angles) {
    if (angles == upright) buildSprites<sized, tinted, upright>(b, n);
    if (angles == fromRotations) buildSprites<sized, tinted, fromRotations>(b, n);
    if (angles == fromRandomTable) buildSprites<sized, tinted, fromRandomTable>(b, n);
}

void moskBuildSpriteQuads(const SpriteSheet *sheet, const QuadBatch &batch, const QuadOutput &out) {
    // In locals before anything else: the loops below then compile as well
    // as with these values for parameters.
    const float *positions = batch.positions, *rotations = batch.rotations, *sizes = batch.sizes,
                *colours = batch.colours, *fade = batch.fade;
    const int32_t *kept = batch.kept, *pnum = batch.pnum;
    const int n = batch.n;
    const float sizeScale = batch.sizeScale, colourScale = batch.colourScale;
    const uint32_t particleFlags = batch.particleFlags;
    float *corners = out.corners, *texCoords0 = out.texCoords0, *texCoords1 = out.texCoords1;
    uint32_t *cornerColours = out.cornerColours;
    QuadTables *t = &spriteQuadTables;
    buildTables(t);
    SpriteBatch b;
    b.t = t;
    b.positions = positions;
    b.rotations = rotations;
    b.sizes = sizes;
    b.colours = colours;
    b.fade = fade;
    b.kept = kept;
    b.pnum = pnum;
    b.sizeScale = sizeScale;
    b.axes = cornerAxes(batch.right, batch.up);
    b.scale = _mm_set1_ps(colourScale);
    const int nc = sheet->columns, nr = sheet->rows;
    b.nc = nc;
    b.nr = nr;
    b.columns = _mm_set_ss((float)nc);
    b.one = _mm_set_ss(1.0f);
    b.sheetSize = _mm_setr_ps((float)nc, (float)nc, (float)nr, 1.0f);
    b.cellSize = _mm_setr_ps(1.0f / (float)nc, 1.0f / (float)nc, 1.0f / (float)nr, 0.0f);
    buildCellTables(nc, nr, &b.cells);
    b.corners = corners;
    b.texCoords0 = texCoords0;
    b.texCoords1 = texCoords1;
    b.cornerColours = cornerColours;
    AngleSource angles = !(particleFlags & SpriteRotate) ? upright
                         : rotations                     ? fromRotations
                                                         : fromRandomTable;
    if (sizes && colours) buildSprites<true, true>(b, n, angles);
    if (sizes && !colours) buildSprites<true, false>(b, n, angles);
    if (!sizes && colours) buildSprites<false, true>(b, n, angles);
    if (!sizes && !colours) buildSprites<false, false>(b, n, angles);
}

static void texCoordArray(GLenum unit, const float *texCoords) {
    mglActiveTextureARB(unit);
    mglClientActiveTextureARB(unit);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
}

// One GL_QUADS draw of the whole batch over the builder's index buffer, from
// client arrays: corners, corner colours, texture coordinates for unit 0 and,
// where given (sprite sheets), unit 1. The client state is restored
// afterwards.
static void drawQuads(const QuadTables *t, int n, const QuadOutput &quads) {
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    moskDisableArrays();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, quads.corners);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, quads.cornerColours);
    if (quads.texCoords1) texCoordArray(GL_TEXTURE1_ARB, quads.texCoords1);
    texCoordArray(GL_TEXTURE0_ARB, quads.texCoords0);
    ProfileScope *scope = moskNodeNew("glDrawRangeElements");
    mglDrawRangeElements(GL_QUADS, 0, 4 * n - 1, 4 * n, GL_UNSIGNED_INT, t->indices);
    moskNodeFree(scope);
    glPopClientAttrib();
}

// Scratch arrays for the builders' output of n quads; unit 1's only for
// sprites.
static QuadOutput quadArrays(int n, bool sprite) {
    QuadOutput out;
    out.corners = (float *)moskTempAlloc((uint32_t)n * 12u * 4u);
    out.texCoords0 = (float *)moskTempAlloc((uint32_t)n * 8u * 4u);
    if (sprite) out.texCoords1 = (float *)moskTempAlloc((uint32_t)n * 8u * 4u);
    out.cornerColours = (uint32_t *)moskTempAlloc((uint32_t)n * 4u * 4u);
    return out;
}

void moskDrawParticleBatch(const QuadBatch &batch, Texture *texture, RenderFlags renderFlags) {
    const int n = batch.n;
    if (n <= 0) return;
    void *mark = moskTempAlloc(0);
    QuadTables *t = &particleQuadTables;
    buildTables(t);
    const QuadOutput out = quadArrays(n, false);

    ProfileScope *scope = moskNodeNew("wtf");
    moskBuildParticleQuads(batch, out);
    moskNodeFree(scope);
    growIndices(t, 4u * (uint32_t)n);

    moskPushState();
    moskSetRenderFlags(renderFlags | NoCull);
    glDisable(GL_LIGHTING);
    moskBindTexture(texture, renderFlags);
    drawQuads(t, n, out);
    moskPopState();

    vertexCount += 4 * n;
    triangleCount += 2 * n;
    moskTempFree(mark);
}

void moskDrawSpriteBatch(const SpriteSheet *sheet, const QuadBatch &batch,
                         RenderFlags renderFlags) {
    if (!batch.fade || !batch.pnum) moskFatal("give me fadebuf and pnumbuf dipshit!");
    const int n = batch.n;
    if (n <= 0) return;
    void *mark = moskTempAlloc(0);
    QuadTables *t = &spriteQuadTables;
    buildTables(t);
    const QuadOutput out = quadArrays(n, true);

    moskBuildSpriteQuads(sheet, batch, out);
    growIndices(t, 4u * (uint32_t)n);

    moskPushState();
    moskSetRenderFlags(renderFlags | NoCull);
    glDisable(GL_LIGHTING);
    moskSetFrameBlendCombiner(sheet->texture, renderFlags);
    drawQuads(t, n, out);
    moskPopState();

    vertexCount += 4 * n;
    triangleCount += 2 * n;
    moskTempFree(mark);
}
