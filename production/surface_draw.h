// The flower sprites on the sampled surface points of the figure.
#pragma once
#include <cstdint>

#include "engine/mosk.h"

// Draws surfacePoints as flowers; call it inside the figure's frame.
// colourScale: 1.0 everywhere; c: time; mode: 0, the only one.
void drawSurfacePoints(Camera camera, float colourScale, float c, uint8_t mode);
