// The flower sprites on the sampled surface points of the figure.
#pragma once
#include <cstdint>

#include "engine/mosk.h"

// Draws surfacePoints as flowers, turning and pulsing with c; call it inside
// the figure's frame. colourScale: 1.0 everywhere; mode: 0, the only one.
void drawSurfacePoints(Camera camera, float colourScale, float c, uint8_t mode);

// Rotation and size (before the sprite scale) of point i at time c.
float surfacePointRotation(float c, int i);
float surfacePointSize(float c, int i);
