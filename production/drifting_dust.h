// The drifting-dust element: 4000 sprites filling a box that follows a
// centre point, so the dust seems endless as it drifts past. Keeps nothing
// between calls but each sprite's time-independent terms.
#pragma once
#include <cstdint>

#include "engine/renderstate.h"

enum { driftingDustCount = 4000 };

// centre: the point the box follows (normally the eye); aim has no effect
// on the picture; drift: velocity in units per pattern, never zero; box:
// per-axis stretch of the 20-unit box.
void drawDriftingDust(float now, Camera camera, const float *centre, const float *aim,
                      const float *drift, const float *box, float sizeScale);

// The 4000 particles at time now: positions (3 floats each), rotations,
// sizes, colours (RGB) and sheet rows.
void driftingDustParticles(float now, const float *centre, const float *drift, const float *box,
                           float *positions, float *rotations, float *sizes, float *colours,
                           int32_t *rows);
