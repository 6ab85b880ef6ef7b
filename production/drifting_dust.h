// The drifting-dust element: 4000 sprites filling a box that follows a
// centre point, so the dust seems endless as it drifts past.
#pragma once
#include "engine/renderstate.h"

// centre: the point the box follows (normally the eye); aim has no effect
// on the picture; drift: velocity in units per pattern, never zero; box:
// per-axis stretch of the 20-unit box.
void drawDriftingDust(float now, Camera camera, const float *centre, const float *aim,
                      const float *drift, const float *box, float sizeScale);
