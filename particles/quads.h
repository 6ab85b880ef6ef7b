// Particle quads: one batch of at most 1024 particles, already in drawing
// order, turned into camera-facing squares and drawn with one indexed call
// from client arrays. Two builders: one texture with an RGBA colour per
// particle, or a sprite sheet cross-fading two cells of a row.
#pragma once
#include <cstdint>

#include "engine/renderstate.h"

struct SpriteSheet;

// Particle flag bits. moskDrawParticles / moskDrawParticleBatch:
enum : uint32_t { ParticleSort = 0x08, ParticleRotate = 0x10, ParticleKeep = 0x20 };
// moskDrawSpriteParticles / moskDrawSpriteBatch:
enum : uint32_t { SpriteSort = 0x02, SpriteRotate = 0x08, SpriteKeep = 0x10 };

enum { quadAngleSteps = 1024 };

// One set per builder, filled on the builder's first call and kept: the
// random angles are 1024 draws of the shared moskRand, so building them
// shifts every later random value of the program. Entry k of the trig
// tables is for the angle 2 PI k / 1024 - PI / 4. The index buffer holds
// 0, 1, 2, ... and only grows.
struct QuadTables {
    int built;
    int32_t randomAngles[quadAngleSteps];
    float sine[quadAngleSteps];
    float cosine[quadAngleSteps];
    uint32_t *indices;
    uint32_t capacity;
};
// Process-wide. Owner: the two builders (particles/quads.cpp); kept for the
// whole run once built, never reset.
extern QuadTables particleQuadTables;
extern QuadTables spriteQuadTables;

// Builds and draws one batch: positions (3 floats per particle), rotations
// (fraction of a turn) and sizes may be null; colours RGBA or null. Drawn
// with renderFlags | NoCull, lighting off, texture on unit 0 modulated by
// the colour. Adds 4n vertices and 2n triangles to the frame counters.
void moskDrawParticleBatch(const float *positions, const float *rotations, const float *sizes,
                           const float *colours, const int32_t *kept, int n, const float *right,
                           const float *up, Texture *texture, float sizeScale, float colourScale,
                           uint32_t particleFlags, RenderFlags renderFlags);
// The same for a sprite sheet: colours are RGB or null; fade (0 ... 1)
// selects and blends two neighbouring cells, pnum selects the row.
void moskDrawSpriteBatch(const SpriteSheet *sheet, const float *positions, const float *rotations,
                         const float *sizes, const float *colours, const int32_t *kept, int n,
                         const float *right, const float *up, const float *fade,
                         const int32_t *pnum, float sizeScale, float colourScale,
                         uint32_t particleFlags, RenderFlags renderFlags);

// ---- Internals: for the shell, the tools and the tests; a scene calls none ----
// Per particle the vertex arrays hold four corners A, B, C, D: 3 floats
// each for positions, 2 per texture unit, and the colour as RGBA bytes in
// one 32-bit word, clamped to 0 ... 1 as GL clamps vertex colours. Index 0
// gives an upright square (A top left, B top right, C bottom right, D
// bottom left) with corners at distance size from the centre; larger angle
// indices turn it clockwise on screen by 1/1024 turn each. right and up are
// the unit screen axes.
//
// CPU part of moskDrawParticleBatch: corners, unit 0 coordinates (the whole
// texture) and colours for the n particles kept[0..n).
void moskBuildParticleQuads(const float *positions, const float *rotations, const float *sizes,
                            const float *colours, const int32_t *kept, int n, const float *right,
                            const float *up, float sizeScale, float colourScale,
                            uint32_t particleFlags, float *corners, float *texCoords,
                            uint32_t *cornerColours);
// CPU part of moskDrawSpriteBatch: unit 0 shows cell (f, row), unit 1 cell
// (f + 1, row), vertex alpha = weight of unit 0; RGB is the tint.
void moskBuildSpriteQuads(const SpriteSheet *sheet, const float *positions, const float *rotations,
                          const float *sizes, const float *colours, const int32_t *kept, int n,
                          const float *right, const float *up, const float *fade,
                          const int32_t *pnum, float sizeScale, float colourScale,
                          uint32_t particleFlags, float *corners, float *texCoords0,
                          float *texCoords1, uint32_t *cornerColours);
