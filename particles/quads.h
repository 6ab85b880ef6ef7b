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
// random angles are the first 1024 draws of moskRand from a seed of the
// set's own (1 for particles, 2 for sprites), drawn
// without disturbing the generator's state. Entry k of the trig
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

// One batch of particles, the input of the builders and draws below. Start
// from QuadBatch() and set what the batch has; a field left alone keeps the
// default given here.
struct QuadBatch {
    const float *positions = nullptr;  // 3 floats per particle (required)
    // A fraction of a turn per particle, used with the rotate flag; nullptr:
    // with the flag, a fixed random angle per particle number.
    const float *rotations = nullptr;
    const float *sizes = nullptr;    // per particle; nullptr: 1
    const float *colours = nullptr;  // RGBA per particle (RGB for sprites); nullptr: white
    const int32_t *kept = nullptr;   // the particles to draw, in order (required)
    int n = 0;                       // entries of kept, at most 1024
    const float *right = nullptr;    // unit screen axes, 3 floats each (required)
    const float *up = nullptr;
    float sizeScale = 1;         // times every size
    float colourScale = 1;       // times every colour channel (and alpha)
    uint32_t particleFlags = 0;  // ParticleRotate / SpriteRotate turn the squares
    // Sprite sheets only, both required there: per particle, fade (0 ... 1)
    // selects and blends two neighbouring cells and pnum selects the row.
    const float *fade = nullptr;
    const int32_t *pnum = nullptr;
};

// Builds and draws one batch, drawn with renderFlags | NoCull, lighting
// off, texture on unit 0 modulated by the colour. Adds 4n vertices and 2n
// triangles to the frame counters.
void moskDrawParticleBatch(const QuadBatch &batch, Texture *texture, RenderFlags renderFlags);
// The same for a sprite sheet: colours are RGB, fade and pnum pick the
// cells.
void moskDrawSpriteBatch(const SpriteSheet *sheet, const QuadBatch &batch, RenderFlags renderFlags);

// ---- Internals: for the shell, the tools and the tests; a scene calls none ----
// Per particle the vertex arrays hold four corners A, B, C, D: 3 floats
// each for positions, 2 per texture unit, and the colour as RGBA bytes in
// one 32-bit word, clamped to 0 ... 1 as GL clamps vertex colours. Index 0
// gives an upright square (A top left, B top right, C bottom right, D
// bottom left) with corners at distance size from the centre; larger angle
// indices turn it clockwise on screen by 1/1024 turn each.
//
// Where a builder writes the batch's n quads, slot j for particle kept[j].
struct QuadOutput {
    float *corners = nullptr;           // 12 floats per particle: A B C D, x y z each
    float *texCoords0 = nullptr;        // 8 floats per particle: unit 0's (s, t) at A B C D
    float *texCoords1 = nullptr;        // the same for unit 1 (sprites only)
    uint32_t *cornerColours = nullptr;  // 4 per particle: the colour at A B C D
};

// CPU part of moskDrawParticleBatch: corners, unit 0 coordinates (the whole
// texture) and colours.
void moskBuildParticleQuads(const QuadBatch &batch, const QuadOutput &out);
// CPU part of moskDrawSpriteBatch: unit 0 shows cell (f, row), unit 1 cell
// (f + 1, row), vertex alpha = weight of unit 0; RGB is the tint.
void moskBuildSpriteQuads(const SpriteSheet *sheet, const QuadBatch &batch, const QuadOutput &out);
