#include "particles/draw.h"

#include <cmath>

#include "base/scratch.h"
#include "engine/mosk.h"
#include "particles/sort.h"

// Screen axes in the current modelview space: its first two rows.
static void billboardAxes(float right[3], float up[3]) {
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    float r[3] = {m[0], m[4], m[8]}, u[3] = {m[1], m[5], m[9]};
    float rl = sqrtf(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    float ul = sqrtf(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (int k = 0; k < 3; k++) {
        right[k] = r[k] / rl;
        up[k] = u[k] / ul;
    }
}

// Culls and depth-orders the particles, then hands the kept ones to
// drawBatch(first kept index, count, right, up) in batches.
template <typename DrawBatch>
static void drawOrdered(const float *positions, int count, const Camera *camera, int sort, int keep,
                        DrawBatch drawBatch) {
    void *mark = moskTempAlloc(0);
    int32_t *kept;
    float *keys;
    int n = moskDepthOrder(positions, count, camera, sort, keep, &kept, &keys);
    if (n > 0) {
        float right[3], up[3];
        billboardAxes(right, up);
        for (int first = 0; first < n; first += particleBatchSize) {
            int size = n - first < particleBatchSize ? n - first : particleBatchSize;
            drawBatch(kept + first, size, right, up);
        }
    }
    moskTempFree(mark);
}

void moskDrawParticles(const float *positions, const float *rotations, const float *sizes,
                       const float *colours, int count, const Camera *camera, Texture *texture,
                       float sizeScale, float colourScale, uint32_t particleFlags,
                       RenderFlags renderFlags) {
    drawOrdered(
        positions, count, camera, particleFlags & ParticleSort, particleFlags & ParticleKeep,
        [&](const int32_t *kept, int size, const float *right, const float *up) {
            moskDrawParticleBatch(positions, rotations, sizes, colours, kept, size, right, up,
                                  texture, sizeScale, colourScale, particleFlags, renderFlags);
        });
}

void moskDrawSpriteParticles(const SpriteSheet *sheet, const float *positions,
                             const float *rotations, const float *sizes, const float *colours,
                             int count, const Camera *camera, const float *fade,
                             const int32_t *pnum, float sizeScale, float colourScale,
                             uint32_t particleFlags, RenderFlags renderFlags) {
    if (!fade || !pnum) moskFatal("give me fadebuf and pnumbuf dipshit!");
    drawOrdered(positions, count, camera, particleFlags & SpriteSort, particleFlags & SpriteKeep,
                [&](const int32_t *kept, int size, const float *right, const float *up) {
                    moskDrawSpriteBatch(sheet, positions, rotations, sizes, colours, kept, size,
                                        right, up, fade, pnum, sizeScale, colourScale,
                                        particleFlags, renderFlags);
                });
}
