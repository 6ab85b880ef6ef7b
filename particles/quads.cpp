#include "particles/quads.h"

#include <cmath>
#include <cstdlib>

#include "engine/mesh.h"
#include "engine/mosk.h"
#include "particles/scratch.h"
#include "particles/spritesheet.h"

QuadTables particleQuadTables;
QuadTables spriteQuadTables;

static const double quadPi = 3.14159265358979323846;

static void buildTables(QuadTables *t) {
    if (t->built) return;
    for (int k = 0; k < quadAngleSteps; k++) {
        t->randomAngles[k] = moskRand();
        double theta = 2.0 * quadPi * k / quadAngleSteps - quadPi / 4.0;
        t->sine[k] = (float)sin(theta);
        t->cosine[k] = (float)cos(theta);
    }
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

// Angle index of particle p: only the low 10 bits count, so 1.0 gives 1023
// and negative rotations wrap around.
static inline uint32_t angleIndex(const QuadTables *t, const float *rotations, int32_t p,
                                  uint32_t rotateBit, uint32_t particleFlags) {
    if (!(particleFlags & rotateBit)) return 0;
    int32_t index = rotations ? (int32_t)(rotations[p] * 1023.0f) : t->randomAngles[p & 1023];
    return (uint32_t)index & 1023u;
}

static inline void quadCorners(const QuadTables *t, const float *P, float s, uint32_t index,
                               const float *R, const float *U, float *out) {
    float sn = s * t->sine[index], cs = s * t->cosine[index];
    for (int k = 0; k < 3; k++) {
        out[k] = P[k] + sn * R[k] + cs * U[k];      // A
        out[3 + k] = P[k] + cs * R[k] - sn * U[k];  // B
        out[6 + k] = P[k] - sn * R[k] - cs * U[k];  // C
        out[9 + k] = P[k] - cs * R[k] + sn * U[k];  // D
    }
}

void moskBuildParticleQuads(const float *positions, const float *rotations, const float *sizes,
                            const float *colours, const int32_t *kept, int n, const float *right,
                            const float *up, float sizeScale, float colourScale,
                            uint32_t particleFlags, float *corners, float *texCoords,
                            float *cornerColours) {
    QuadTables *t = &particleQuadTables;
    buildTables(t);
    static const float unitSquare[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    for (int j = 0; j < n; j++) {
        int32_t p = kept[j];
        float s = sizes ? sizeScale * sizes[p] : sizeScale;
        uint32_t index = angleIndex(t, rotations, p, ParticleRotate, particleFlags);
        quadCorners(t, positions + 3 * p, s, index, right, up, corners + 12 * j);
        float c[4];
        for (int k = 0; k < 4; k++) c[k] = colours ? colourScale * colours[4 * p + k] : colourScale;
        for (int v = 0; v < 4; v++)
            for (int k = 0; k < 4; k++) cornerColours[16 * j + 4 * v + k] = c[k];
        for (int k = 0; k < 8; k++) texCoords[8 * j + k] = unitSquare[k];
    }
}

// i % n, with the division only where i is not already in 0 ... n - 1.
static inline int wrapIndex(int i, int n) { return (unsigned)i < (unsigned)n ? i : i % n; }

// fmodf(m, 1), exactly: m minus its whole part loses no bits, and only
// the sign of a zero result may differ, which 1 - weight does not show.
// Beyond the range of the integer conversion, the library's fmodf.
static inline float fractionOf(float m) {
    if (!(m > -2.0e9f && m < 2.0e9f)) return fmodf(m, 1.0f);
    return m - (float)(int32_t)m;
}

static inline void cellCoords(float u, float du, float v, float dv, float *out) {
    float u1 = u + du, v1 = v + dv;
    out[0] = u;
    out[1] = v;  // A
    out[2] = u1;
    out[3] = v;  // B
    out[4] = u1;
    out[5] = v1;  // C
    out[6] = u;
    out[7] = v1;  // D
}

void moskBuildSpriteQuads(const SpriteSheet *sheet, const float *positions, const float *rotations,
                          const float *sizes, const float *colours, const int32_t *kept, int n,
                          const float *right, const float *up, const float *fade,
                          const int32_t *pnum, float sizeScale, float colourScale,
                          uint32_t particleFlags, float *corners, float *texCoords0,
                          float *texCoords1, float *cornerColours) {
    QuadTables *t = &spriteQuadTables;
    buildTables(t);
    int nc = sheet->columns, nr = sheet->rows;
    float du = 1.0f / (float)nc, dv = 1.0f / (float)nr;
    for (int j = 0; j < n; j++) {
        int32_t p = kept[j];
        float s = sizes ? sizeScale * sizes[p] : sizeScale;
        uint32_t index = angleIndex(t, rotations, p, SpriteRotate, particleFlags);
        quadCorners(t, positions + 3 * p, s, index, right, up, corners + 12 * j);

        float m = (float)nc * fade[p];
        int f = wrapIndex((int)m, nc);
        int g = f + 1 == nc ? 0 : f + 1;
        float weight = fractionOf(m);
        float c[4];
        for (int k = 0; k < 3; k++) c[k] = colours ? colourScale * colours[3 * p + k] : colourScale;
        c[3] = 1.0f - weight;
        for (int v = 0; v < 4; v++)
            for (int k = 0; k < 4; k++) cornerColours[16 * j + 4 * v + k] = c[k];

        float v0 = (float)wrapIndex(pnum[p], nr) / (float)nr;
        cellCoords((float)f / (float)nc, du, v0, dv, texCoords0 + 8 * j);
        cellCoords((float)g / (float)nc, du, v0, dv, texCoords1 + 8 * j);
    }
}

static void texCoordArray(GLenum unit, const float *texCoords) {
    mglActiveTextureARB(unit);
    mglClientActiveTextureARB(unit);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
}

// One GL_QUADS draw of the whole batch over the builder's index buffer, from
// client arrays: corners, corner colours, texture coordinates for unit 0 and,
// for sprite sheets, unit 1. The client state is restored afterwards.
static void drawQuads(const QuadTables *t, int n, const float *corners, const float *cornerColours,
                      const float *texCoords0, const float *texCoords1) {
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    moskDisableArrays();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, corners);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, cornerColours);
    if (texCoords1) texCoordArray(GL_TEXTURE1_ARB, texCoords1);
    texCoordArray(GL_TEXTURE0_ARB, texCoords0);
    ProfileScope *scope = moskNodeNew("glDrawRangeElements");
    mglDrawRangeElements(GL_QUADS, 0, 4 * n - 1, 4 * n, GL_UNSIGNED_INT, t->indices);
    moskNodeFree(scope);
    glPopClientAttrib();
}

void moskDrawParticleBatch(const float *positions, const float *rotations, const float *sizes,
                           const float *colours, const int32_t *kept, int n, const float *right,
                           const float *up, Texture *texture, float sizeScale, float colourScale,
                           uint32_t particleFlags, RenderFlags renderFlags) {
    if (n <= 0) return;
    void *mark = moskTempAlloc(0);
    QuadTables *t = &particleQuadTables;
    buildTables(t);
    float *corners = (float *)moskTempAlloc((uint32_t)n * 12u * 4u);
    float *texCoords = (float *)moskTempAlloc((uint32_t)n * 8u * 4u);
    float *cornerColours = (float *)moskTempAlloc((uint32_t)n * 16u * 4u);

    ProfileScope *scope = moskNodeNew("wtf");
    moskBuildParticleQuads(positions, rotations, sizes, colours, kept, n, right, up, sizeScale,
                           colourScale, particleFlags, corners, texCoords, cornerColours);
    moskNodeFree(scope);
    growIndices(t, 4u * (uint32_t)n);

    moskPushState();
    moskSetRenderFlags(renderFlags | NoCull);
    glDisable(GL_LIGHTING);
    moskBindTexture(texture, renderFlags);
    drawQuads(t, n, corners, cornerColours, texCoords, nullptr);
    moskPopState();

    vertexCount += 4 * n;
    triangleCount += 2 * n;
    moskTempFree(mark);
}

void moskDrawSpriteBatch(const SpriteSheet *sheet, const float *positions, const float *rotations,
                         const float *sizes, const float *colours, const int32_t *kept, int n,
                         const float *right, const float *up, const float *fade,
                         const int32_t *pnum, float sizeScale, float colourScale,
                         uint32_t particleFlags, RenderFlags renderFlags) {
    if (!fade || !pnum) moskFatal("give me fadebuf and pnumbuf dipshit!");
    if (n <= 0) return;
    void *mark = moskTempAlloc(0);
    QuadTables *t = &spriteQuadTables;
    buildTables(t);
    float *corners = (float *)moskTempAlloc((uint32_t)n * 12u * 4u);
    float *texCoords0 = (float *)moskTempAlloc((uint32_t)n * 8u * 4u);
    float *texCoords1 = (float *)moskTempAlloc((uint32_t)n * 8u * 4u);
    float *cornerColours = (float *)moskTempAlloc((uint32_t)n * 16u * 4u);

    moskBuildSpriteQuads(sheet, positions, rotations, sizes, colours, kept, n, right, up, fade,
                         pnum, sizeScale, colourScale, particleFlags, corners, texCoords0,
                         texCoords1, cornerColours);
    growIndices(t, 4u * (uint32_t)n);

    moskPushState();
    moskSetRenderFlags(renderFlags | NoCull);
    glDisable(GL_LIGHTING);
    moskSetFrameBlendCombiner(sheet->texture, renderFlags);
    drawQuads(t, n, corners, cornerColours, texCoords0, texCoords1);
    moskPopState();

    vertexCount += 4 * n;
    triangleCount += 2 * n;
    moskTempFree(mark);
}
