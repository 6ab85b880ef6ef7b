// Dirt splattered over the whole picture: data stripes that fade out and
// dark and light splatters that creep in as tau grows. Shared by the sea
// flight and the organic tube; keeps nothing between calls.
#pragma once
#include "engine/mosk.h"

enum { splatterMaxSprites = 8 };

// One full-picture moskDrawSprite call (zoom always 1).
struct SplatterSprite {
    Texture *texture;
    float panS, panT;
    float scaleX, scaleY;
    float angle;
    float intensity;
    RenderFlags flags;
};

// Stripe strength at tau: 1 at tau = 0, falling to 0 by tau = 0.5, with a
// gentle rise for negative tau.
float splatterStripes(float tau);
// The sprites drawSplatterOverlay draws at tau, in drawing order; returns
// how many were written to out (at most splatterMaxSprites).
int splatterSprites(float tau, SplatterSprite *out);
void drawSplatterOverlay(float tau);
