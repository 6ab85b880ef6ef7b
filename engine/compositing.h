// Screen-space drawing: the screen quad, fills, sprites, the loading
// backdrop, the glow's blur chain and the end of the frame. Coordinates run
// -1..1 across the current viewport.
#pragma once
#include "engine/texture.h"

// Successively halved copies of the frame for the glow.
struct BlurChain {
    int count;  // usable levels
    Texture *levels[16];
};

// One GL_QUADS quad (-1,-1)..(1,1), coordinates 0..1 on units 0 and 1.
void moskDrawScreenQuad();
// Untextured full-picture polygon in `colour`, blended by the flag word.
void moskFillScreen(const float *colour, RenderFlags flags);
// Textured full-picture quad, panned (texture units), zoomed and rotated
// (degrees) about the image centre.
void moskDrawSprite(Texture *texture, float panS, float panT, float zoom, float scaleX,
                    float scaleY, float angle, float intensity, RenderFlags flags);
// The texture covering the picture upright, border texels clamped outside.
void moskDrawBackdrop(Texture *texture, float intensity, RenderFlags flags);

// Copies the lower-left int(width*scaleS) x int(height*scaleT) of the back
// buffer into the texture. Returns 0.
int moskCopyScreenToTexture(Texture *texture);
BlurChain *moskCreateBlurChain();
// Fills the chain from the current picture; leaves renderTarget on the last
// level (the caller clears it).
void moskBuildBlurChain(BlurChain *chain, int powerPasses, float radius, int taps,
                        const float *tint);
// Adds levels over the picture; amount 0 all at full weight, growing amount
// drops the sharper levels one by one.
void moskDrawBlurChain(BlurChain *chain, float amount, RenderFlags flags);
// The levels moskDrawBlurChain adds for `amount`: from `first` on, the
// first at `weight`, the others at 1.
void moskBlurChainShare(const BlurChain *chain, float amount, int *first, float *weight);

// Presents the back buffer. Returns 1.
int moskEndFrame();
