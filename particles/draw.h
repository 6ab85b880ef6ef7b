// Drawing particle clouds. Particles keep no state: every frame the caller
// passes plain parallel arrays (positions 3 floats each; rotations, sizes,
// fade 1 float; colours RGBA or RGB; particle numbers 1 int), and these
// calls key them by depth, optionally sort them, drop those behind the eye
// and draw the rest back to front in batches of 1024.
#pragma once
#include <cstdint>

#include "engine/renderstate.h"
#include "particles/quads.h"

enum { particleBatchSize = 1024 };

// Camera-facing squares of one texture. rotations, sizes, colours (RGBA)
// may be null: size is then sizeScale and colour (c, c, c, c) with c the
// colourScale. particleFlags: ParticleSort | ParticleRotate | ParticleKeep.
// Fatal "dumbass" for more than 262144 particles.
void moskDrawParticles(const float *positions, const float *rotations, const float *sizes,
                       const float *colours, int count, const Camera *camera, Texture *texture,
                       float sizeScale, float colourScale, uint32_t particleFlags,
                       RenderFlags renderFlags);
// The same with sprite-sheet cells; colours are RGB; fade and pnum are
// required (fatal "give me fadebuf and pnumbuf dipshit!" otherwise).
// particleFlags: SpriteSort | SpriteRotate | SpriteKeep.
void moskDrawSpriteParticles(const SpriteSheet *sheet, const float *positions,
                             const float *rotations, const float *sizes, const float *colours,
                             int count, const Camera *camera, const float *fade,
                             const int32_t *pnum, float sizeScale, float colourScale,
                             uint32_t particleFlags, RenderFlags renderFlags);
