#include "production/surface_draw.h"

#include <cmath>

#include "particles/draw.h"
#include "production/resources.h"

static const float pi = 3.14159265358979f;

float surfacePointRotation(float c, int i) { return sinf(1.25f * pi * c + 3.14f * (float)i); }

float surfacePointSize(float c, int i) {
    return 0.4f * sinf(2.0f * pi * c + 0.03f * (float)i) + 0.6f;
}

void drawSurfacePoints(Camera camera, float colourScale, float c, uint8_t) {
    for (int i = 0; i < surfacePointCount; i++) {
        surfacePointRotations[i] = surfacePointRotation(c, i);
        surfacePointSizes[i] = surfacePointSize(c, i);
    }
    moskDrawParticles(surfacePoints, surfacePointRotations, surfacePointSizes, nullptr,
                      surfacePointCount, &camera, flowerTexture, 0.17f, colourScale,
                      ParticleSort | ParticleRotate | ParticleKeep, BlendAlpha | NoDepthWrite);
}
