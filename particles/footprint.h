// Sprite footprints: how far from a sprite's centre its texture can give a
// non-zero alpha, per mip level, so that a sprite drawn with the alpha test
// can be drawn as a smaller square whose lost pixels would all have been
// discarded. The picture stays the same: only fragments whose bilinear
// sample is zero in every texel it reads are dropped.
#pragma once
#include <cstdint>

#include "engine/renderstate.h"

struct Texture;
struct SpriteSheet;
struct QuadBatch;
struct QuadOutput;

enum { footprintMaxLevels = 16, footprintMaxCells = 64 };

// Radii in half-widths of the sprite's square (1: its edge midpoints, from
// the centre), per cell of a grid of columns x rows cells over the part of
// the texture its scales cover (one cell for a plain particle texture).
struct TextureFootprint {
    int levels;          // mip levels read back (1 without mip maps; 0: none kept)
    int columns, rows;   // the grid of cells
    float texelsAcross;  // level 0 texels across a cell
    float shrinksAbove;  // no square this many pixels across or fewer shrinks
    // reach[k][cell]: beyond it every sample of the cell at levels 0 ... k
    // is zero; cells run along rows.
    float reach[footprintMaxLevels][footprintMaxCells];
};

// The footprint of a texture's cells from its levels' alpha read back from
// the GL; worked out on first use and kept (texture name and grid identify
// it). More than footprintMaxCells cells: levels 0, nothing shrinks.
const TextureFootprint *moskTextureFootprint(const Texture *texture, int columns, int rows);

// ---- Internals: for the tests ----
// The radius of one cell (s0, t0) ... (s1, t1) of a level from its alpha
// (w x h bytes, rows from t = 0), repeating as GL_REPEAT does (a clamped
// texture only reads less): the farthest non-zero texel centre a sample
// inside the cell can read, plus the reach of a bilinear sample (one
// texel on each axis). 0 for no such texel.
float moskFootprintRadius(const unsigned char *alpha, int w, int h, const float cell[4]);
// The half-width, as a fraction of the sprite's, of the square that holds
// every non-zero sample of a cell of a sprite pixelsAcross pixels wide:
// the footprint's reach at the level of detail one above the sprite's own,
// which covers the mip level a rasteriser picks even where it rounds and
// approximates the level of detail; 1 where that reach is 1 or more.
float moskFootprintScale(const TextureFootprint &footprint, int cell, float pixelsAcross);
// Shrinks the batch's squares, as moskBuildParticleQuads or
// moskBuildSpriteQuads wrote them, to their footprints: corners and both
// units' texture coordinates about their centres. pixelsPerUnit is the
// projection's scale at eye depth 1 and depthRow the modelview's third row
// (eye z = depthRow . (x, y, z, 1)).
void moskTightenQuads(const QuadBatch &batch, const QuadOutput &out,
                      const TextureFootprint &footprint, float pixelsPerUnit,
                      const float depthRow[4]);
