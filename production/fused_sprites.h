// Stacks of full-picture sprites added over the picture, drawn as one fused
// pass where the fused passes draw the frame: the sum of the sprites'
// bytes, each as the framebuffer would add it, added once. Adds saturate,
// so one sum leaves the bytes the separate adds leave.
#pragma once
#include "engine/mosk.h"

// As count calls moskDrawSprite(texture, 0, 0, 1, scales[i], scales[i], 0,
// intensities[i], BlendAdd | NoDepthTest | NoCull) over the picture of the
// current render target. False, with nothing drawn, where the fused passes
// are not in use or no render target is set: the caller draws the sprites
// then.
bool drawFusedAddedSprites(Texture *texture, const float *scales, const float *intensities,
                           int count);
