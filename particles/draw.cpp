/*
 * Turns a cloud of particles into depth-ordered batches of camera-facing quads. Both public calls
 * pack their arrays into a QuadBatch and pass it to one shared routine, which orders the
 * particles, works out the screen axes once and calls back per batch. The callback picks plain or
 * sprite drawing. The modelview matrix must be set before either call, since the axes are read
 * from it.
 */
#include "particles/draw.h"

#include <cmath>

#include "base/scratch.h"
#include "engine/mosk.h"
#include "particles/sort.h"

// Screen axes in the current modelview space: its first two rows.
static void billboardAxes(float right[3], float up[3]) {
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // OpenGL stores matrices by column, so a row's elements lie four apart.
    float r[3] = {m[0], m[4], m[8]}, u[3] = {m[1], m[5], m[9]};
    // Dividing by the length takes out any scale in the modelview, so sizes are not scaled a
    // second time through the axes.
    float rl = sqrtf(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    float ul = sqrtf(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (int k = 0; k < 3; k++) {
        right[k] = r[k] / rl;
        up[k] = u[k] / ul;
    }
}

// Culls and depth-orders the batch's particles, then hands the kept ones
// to drawBatch in batches, each with its kept, n, right and up filled in.
template <typename DrawBatch>
static void drawOrdered(QuadBatch batch, int count, const Camera *camera, int sort, int keep,
                        DrawBatch drawBatch) {
    // Marks the scratch position before the ordering allocates; the matching free must wait until
    // the last batch has read the kept list.
    void *mark = moskTempAlloc(0);
    int32_t *kept;
    float *keys;
    int n = moskDepthOrder(batch.positions, count, camera, sort, keep, &kept, &keys);
    if (n > 0) {
        float right[3], up[3];
        billboardAxes(right, up);
        // These point at local arrays, so a callback must not hold on to the batch after it
        // returns.
        batch.right = right;
        batch.up = up;
        for (int first = 0; first < n; first += particleBatchSize) {
            // Only the kept list advances. Its entries are particle numbers that index the full
            // arrays, so those pointers stay at their start.
            batch.kept = kept + first;
            // With 2500 kept particles the batches hold 1024, 1024 and 452.
            batch.n = n - first < particleBatchSize ? n - first : particleBatchSize;
            drawBatch(batch);
        }
    }
    moskTempFree(mark);
}

// The per-particle arrays and scales of a draw, shared by its batches.
static QuadBatch particleArrays(const float *positions, const float *rotations, const float *sizes,
                                const float *colours, float sizeScale, float colourScale,
                                uint32_t particleFlags) {
    // The ordering step fills in kept, n, right and up later; fade and pnum are set by the sprite
    // call alone.
    QuadBatch batch;
    batch.positions = positions;
    batch.rotations = rotations;
    batch.sizes = sizes;
    batch.colours = colours;
    batch.sizeScale = sizeScale;
    batch.colourScale = colourScale;
    batch.particleFlags = particleFlags;
    return batch;
}

void moskDrawParticles(const float *positions, const float *rotations, const float *sizes,
                       const float *colours, int count, const Camera *camera, Texture *texture,
                       float sizeScale, float colourScale, uint32_t particleFlags,
                       RenderFlags renderFlags) {
    QuadBatch batch =
        particleArrays(positions, rotations, sizes, colours, sizeScale, colourScale, particleFlags);
    drawOrdered(batch, count, camera, particleFlags & ParticleSort, particleFlags & ParticleKeep,
                [&](const QuadBatch &b) { moskDrawParticleBatch(b, texture, renderFlags); });
}

void moskDrawSpriteParticles(const SpriteSheet *sheet, const float *positions,
                             const float *rotations, const float *sizes, const float *colours,
                             int count, const Camera *camera, const float *fade,
                             const int32_t *pnum, float sizeScale, float colourScale,
                             uint32_t particleFlags, RenderFlags renderFlags) {
    // Checked before ordering, so a missing array is fatal even when no particle would be kept and
    // no batch drawn.
    if (!fade || !pnum) moskFatal("give me fadebuf and pnumbuf dipshit!");
    QuadBatch batch =
        particleArrays(positions, rotations, sizes, colours, sizeScale, colourScale, particleFlags);
    batch.fade = fade;
    batch.pnum = pnum;
    drawOrdered(batch, count, camera, particleFlags & SpriteSort, particleFlags & SpriteKeep,
                [&](const QuadBatch &b) { moskDrawSpriteBatch(sheet, b, renderFlags); });
}
