// Sprite footprints: how far from a sprite's centre its texture can give a
// non-zero alpha, per mip level, so that a sprite drawn with the alpha test
// can be drawn as a smaller square whose lost pixels would all have been
// discarded. The picture stays the same: only fragments whose bilinear
// sample is zero in every texel it reads are dropped.
#pragma once
#include <cstdint>

#include "engine/renderstate.h"

struct Texture;
struct QuadBatch;
struct QuadOutput;

enum { footprintMaxLevels = 16 };

// Radii in half-widths of the sprite's square (1: its edge midpoints, from
// the centre), for textures addressed 0 ... 1 across the square through
// the texture's scales.
struct SpriteFootprint {
    int levels;                        // mip levels read back (1 without mip maps)
    float texelsAcross;                // level 0 texels across the square
    float radius[footprintMaxLevels];  // beyond it every sample of level k is zero
    float reach[footprintMaxLevels];   // the largest radius of levels 0 ... k
};

// The footprint of a texture from its levels' alpha read back from the GL;
// worked out on a texture's first use and kept (the GL name identifies it).
const SpriteFootprint *moskSpriteFootprint(const Texture *texture);

// ---- Internals: for the tests ----
// Level k's radius from its alpha (w x h bytes, rows from t = 0) for a
// square addressing 0 ... scaleS x 0 ... scaleT of the texture, repeating
// as GL_REPEAT does (a clamped texture only reads less): the farthest
// non-zero texel centre a sample inside the square can read, plus the
// reach of a bilinear sample (one texel on each axis). 0 for no texel.
float moskFootprintRadius(const unsigned char *alpha, int w, int h, float scaleS, float scaleT);
// The half-width, as a fraction of the sprite's, of the square that holds
// every non-zero sample of a sprite pixelsAcross pixels wide: the
// footprint's reach at the level of detail one above the sprite's own,
// which covers the mip level a rasteriser picks even where it rounds and
// approximates the level of detail; 1 where that reach is 1 or more.
float moskFootprintScale(const SpriteFootprint &footprint, float pixelsAcross);
// Shrinks the batch's squares, as moskBuildParticleQuads wrote them, to
// their footprints: corners and texture coordinates about the centre.
// pixelsPerUnit is the projection's scale at eye depth 1 and depthRow the
// modelview's third row (eye z = depthRow . (x, y, z, 1)).
void moskTightenParticleQuads(const QuadBatch &batch, const QuadOutput &out,
                              const SpriteFootprint &footprint, float pixelsPerUnit,
                              const float depthRow[4]);
