// The flower sprites on the sampled surface points of the figure.
#pragma once
#include <cstdint>

#include "engine/mosk.h"

// Draws surfacePoints as flowers, turning and pulsing with time; call it inside
// the figure's frame. colourScale: 1.0 everywhere; mode: 0, the only one.
void drawSurfacePoints(Camera camera, float colourScale, float time, uint8_t mode);

// Rotation and size (before the sprite scale) of a point at a time.
float surfacePointRotation(float time, int point);
float surfacePointSize(float time, int point);
