/*
 * Recomputes the rotation and size of every surface point from the time, then hands both arrays to
 * the particle draw. Nothing carries over from the previous frame. The four-lane loop repeats the
 * formulas of the two scalar functions, so a change to one must be made in both.
 */
#include "production/surface_draw.h"

#include <cmath>

#include "engine/sincos4.h"
#include "particles/draw.h"
#include "production/resources.h"

static const float pi = 3.14159265358979f;

float surfacePointRotation(float time, int point) {
    return sinf(1.25f * pi * time + 3.14f * (float)point);
}

// Sizes swing between 0.2 and 1.0 once per unit of time; the small phase step keeps neighbouring
// indices nearly in step.
float surfacePointSize(float time, int point) {
    return 0.4f * sinf(2.0f * pi * time + 0.03f * (float)point) + 0.6f;
}

void drawSurfacePoints(Camera camera, float colourScale, float time, uint8_t) {
    const float c = time;
    // Four points at a time through the four-lane sine, the rest one by one.
    const __m128 turn = _mm_set1_ps(1.25f * pi * c), pulse = _mm_set1_ps(2.0f * pi * c);
    int i = 0;
    // The bound keeps a four-float store inside the count: with 10 points this loop does 0 to 7
    // and the next one 8 and 9.
    for (; i + 4 <= surfacePointCount; i += 4) {
        const __m128 fi = _mm_add_ps(_mm_set1_ps((float)i), _mm_setr_ps(0, 1, 2, 3));
        _mm_storeu_ps(surfacePointRotations + i,
                      moskSin4(_mm_add_ps(turn, _mm_mul_ps(_mm_set1_ps(3.14f), fi))));
        const __m128 wave = moskSin4(_mm_add_ps(pulse, _mm_mul_ps(_mm_set1_ps(0.03f), fi)));
        _mm_storeu_ps(surfacePointSizes + i,
                      _mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.4f), wave), _mm_set1_ps(0.6f)));
    }
    for (; i < surfacePointCount; i++) {
        surfacePointRotations[i] = surfacePointRotation(c, i);
        surfacePointSizes[i] = surfacePointSize(c, i);
    }
    moskDrawParticles(surfacePoints, surfacePointRotations, surfacePointSizes, nullptr,
                      surfacePointCount, &camera, flowerTexture, 0.17f, colourScale,
                      ParticleSort | ParticleRotate | ParticleKeep, BlendAlpha | NoDepthWrite);
}
