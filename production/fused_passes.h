// The director's passes fused: the scene is drawn into a texture, and the
// twenty-odd full-screen quads, the screen copies and the glow chain of the
// reference passes (production/passes.h) become four fragment programs:
// up to the first copy of the frame, up to the glow, one per glow level,
// and the end of the frame into the screen. Each blends its steps as the
// reference's 8-bit framebuffer would, so both leave the same picture to
// within the texture filter's rounding; the frame copy the next frame's
// scene and passes read is the same too.
//
// The reference stays behind --reference-passes, for comparison and for
// drivers without framebuffer objects.
#pragma once
#include "production/director.h"

// Draw the reference passes even where the fused ones could: set by the
// shell from --reference-passes before the first frame; the benchmark and
// the tests switch it between frames.
extern bool referencePasses;

// True while the fused passes draw this run's frames: not asked for the
// reference, and the driver can draw into textures.
bool fusedPassesActive();
// Before the scene: points the frame's drawing at the scene's texture
// (with FSAA the scene stays in the multisampled screen and is copied) and
// clears it as the frame's reset cleared the screen.
void beginFusedScene();
// After the scene: the backdrop layer and every pass of the frame, ending
// in the screen; rewrites v as the reference passes do.
void drawFusedPasses(FrameValues *v, int finalVersion);
