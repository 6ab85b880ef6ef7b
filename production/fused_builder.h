// Builds and draws one fused pass: a fragment program whose main() blends
// the pass's steps one after the other, as shaders/fused_steps.frag
// describes, with the textures, transforms and colours as its inputs.
// Steps that cannot change the picture are left out, so that each frame
// runs a program holding only what it draws; programs are kept per source.
#pragma once
#include <string>
#include <vector>

#include "production/fused_plan.h"

enum StepBlend { StepAdd, StepScreen, StepMultiply, StepInvMultiply, StepAlpha };

// How a sprite's texture is read.
enum ReadKind {
    ReadFiltered,  // through the sprite's transform, filtered as GL filters it
    ReadTap,       // the same with the shift before the scale (the glow chain's taps)
    ReadCentre,    // the texel under the pixel: the transform is the identity
    ReadFixed,     // a read that is the same every frame, filtered once and kept
};

struct PassBuilder {
    // Where the pass draws: its viewport's size, and `area` and `corner`,
    // two vectors its program reads. `uvLine` declares the 0..1 coordinates
    // `uv` of the sprites' quads from gl_FragCoord and `area`; they span
    // spanWidth x spanHeight pixels.
    int viewWidth, viewHeight;
    float area[4], corner[4];
    std::string uvLine;
    float spanWidth, spanHeight;
    // Inputs gathered while steps are added.
    struct Unit {
        const Texture *texture;
        RenderFlags flags;     // the reference's bind flags: its sampling
        unsigned int sampler;  // a sampler object in its place, or 0
    };
    Unit units[16];
    int unitCount = 0;
    std::vector<SpriteTerm> terms;
    struct Read {
        int unit;
        ReadKind kind;
        float xform[4];
    };
    std::vector<Read> reads;
    std::string code;  // statements of main(): the picture's bytes in `d`
};

// A builder over a viewport of w x h pixels whose coordinates run 0..1
// across area[0] x area[1] pixels from the corner, or, for a picture pass,
// across the picture area (x, y, width, height) = area.
PassBuilder passBuilder(int w, int h, const float area[4], bool picture);

// The unit of texture t read with the reference's `flags` (and `sampler`).
int passUnit(PassBuilder *b, const Texture *t, RenderFlags flags, unsigned int sampler = 0);
// A full-picture sprite of texture t blended by `blend`, read as `read`
// says; `cut`: fragments of alpha 0 are dropped (the alpha test is on).
void addSprite(PassBuilder *b, StepBlend blend, const Texture *t, RenderFlags flags,
               const SpriteTerm &s, bool cut, ReadKind read = ReadFiltered);
// A step over a value the program already holds (an expression of a vec4,
// e.g. the frame copy just made), times `grey`.
void addValueStep(PassBuilder *b, StepBlend blend, const std::string &value, float grey, bool cut);

// The pass's program with `prologue` and `epilogue` around its steps,
// built when first seen, bound.
unsigned int usePass(const PassBuilder &b, const std::string &prologue,
                     const std::string &epilogue);
// Binds the pass's inputs to the bound program p and draws the quad over the
// viewport into what is bound (the caller sets the viewport).
void drawPass(const PassBuilder &b, unsigned int p);
