// The blast field: values the scene derives from its time, kept apart from
// the drawing so that they can be checked on their own.
#pragma once

#include "engine/renderstate.h"

enum { chainExplosionCount = 38, poolExplosionCount = 5 };

// Everything the frame derives from the scene time (x) before drawing.
struct BlastFieldValues {
    float x;
    float f, a, b, d, k, e, g;
    // 1 - (1 - g)^2 and (1 - g)^2 while g > 0 (the light pool's growth and
    // fade); 0 and 1 before.
    float G, H;
    float side;  // +1 with the eye on or above the floor, -1 below it
    Camera camera;
    float background[4];
};

BlastFieldValues blastFieldValues(float sceneTime);

// The arguments of one drawExplosion call of the scene.
struct BlastExplosion {
    float start, length;
    float position[3], drift[3];
    int mode;
    float sizeScale;
};

// Explosion 0..37 of the chain around the craft; false while the chain
// has not reached it at values.f.
bool chainExplosion(int explosion, const BlastFieldValues &values, BlastExplosion *out);
// Explosion 0..4 over the light pool; false before it starts or while
// the pool is not shown (before g > 0, or seen from below).
bool poolExplosion(int explosion, const BlastFieldValues &values, BlastExplosion *out);

// Whether the two dark bands and the white one are drawn, and the white
// band's intensity.
bool bandsShown(const BlastFieldValues &values);
float whiteBandIntensity(const BlastFieldValues &values);

// The floor's vertex function: an expanding ring lifts and stretches the
// grid behind it. t: time since the shock (scene x - 2); q: its strength.
void shockwaveDeform(float *out, float sinceShock, const float *position, const float *normal,
                     float user, float strength);
// The same for all count vertices at once (a DeformAllFn), the terms they
// share worked out once.
void shockwaveDeformAll(float *out, float sinceShock, const float *positions, const float *normals,
                        int count, float user, float strength);
