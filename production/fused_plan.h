// What the fused passes of one frame draw, worked out from the passes' plan
// (production/passes.h): every full-picture sprite of the reference as the
// texture transform and the clamped colour its quad would have, so that a
// fragment program can blend them in the reference's order.
#pragma once
#include "production/passes.h"

// A full-picture sprite as a fused pass samples it: texture coordinates
// uv * (xform[0], xform[1]) + (xform[2], xform[3]) for the pass's 0..1
// coordinates uv, times the colour, which GL clamps to 0..1.
struct SpriteTerm {
    float xform[4];
    float colour[4];
};

// The sprite overlaySprite draws (colour premultiplied by alpha; the
// texture's own scales unless flags hold TexClamp).
SpriteTerm overlaySpriteTerm(const Texture *texture, float panX, float panY, float zoom,
                             float scaleX, float scaleY, float r, float g, float b, float alpha,
                             RenderFlags flags);
// The sprite moskDrawSprite draws without rotation (colour (i, i, i, i)).
SpriteTerm drawSpriteTerm(const Texture *texture, float scaleX, float scaleY, float intensity);
// The film grain's quad: grey v, its texture shifted by (du, dv).
SpriteTerm grainTerm(float v, float du, float dv);

// The glow chain's taps for one level: offsets (du, dv) in the level's
// texture coordinates, as the reference shifts its copies.
enum { GlowTaps = 8 };
void glowTapOffsets(float radius, int width, int height, float offsets[GlowTaps][2]);

struct FusedFrame {
    // Pass 1: up to the first copy of the frame.
    int flash1;  // image of the first image flash, -1: none
    SpriteTerm flash1Sprites[2];
    SpriteTerm pulse, grade, grain1;
    // Pass 2: up to the second copy, then the per-pixel steps after it.
    bool streaks, addFrame, burst, face, data, picture;
    SpriteTerm streakSprites[3], addSprite, burstSprites[11], faceSprite, dataSprites[5];
    int faceIndex;
    int flash2;
    SpriteTerm flash2Sprites[2], pictureSprite;
    float selfScreen;
    SpriteTerm grain2;
    PostEffect post;
    float hue;
    FlashProgram flash;
    // The glow: chain, the levels added, and what follows it.
    float tapColour[4];  // level 1's taps (the tint over the tap count)
    float radius;
    int firstLevel;     // the first level added ...
    float firstWeight;  // ... and its weight
    bool smear, fade, title;
    SpriteTerm smearSprite, fadeSprite;  // the fade's colour: its added copy's
    SpriteTerm titleSprites[5];          // four darkening copies, the centred one
    float titleAdd[4];                   // the centred copy's second colour
};

// The frame's fused passes from the passes' plan p and the values as the
// plan leaves them, with the grain offsets the generator gave
// (grain[0..1] the first grain's, grain[2..3] the second's) and the glow
// chain `chain`.
FusedFrame planFusedFrame(const PassPlan &p, const FrameValues &v, const float grain[4],
                          const BlurChain *chain);
