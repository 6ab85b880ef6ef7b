// The sentinel corridor's values, computed from its scene time (x in the
// formulas, 1.5 <= x < 3), for sceneSentinel and its checks.
#pragma once
#include "engine/mosk.h"

enum { sentinelStrandCount = 16, sentinelStrandLength = 200, sentinelStrandParticles = 3200 };

struct SentinelView {
    float s, m, p;        // x / 3; the fog and colour ramp; s to the 14th, the red end
    float background[4];  // fill and fog colour
    float fogEnd;
    Camera camera;
};
SentinelView sentinelView(float sceneTime);
// Primary colour carrying the figure's light direction, from the eye.
void sentinelLightColour(const float eye[3], float out[3]);

// The sixteen streamers: particle w = 200 j + k is place k of strand j.
struct SentinelStrands {
    float positions[sentinelStrandParticles][3];
    float colours[sentinelStrandParticles][3];
    float sizes[sentinelStrandParticles];
};
void computeSentinelStrands(float sceneTime, SentinelStrands *out);
// Particle numbers of a strand's line vertices; returns their count.
int sentinelLineParticles(int strand, int out[sentinelStrandLength]);
// Particle numbers where the orbs sit; returns their count.
int sentinelOrbParticles(int out[sentinelStrandCount]);

// The figure's five eyes at sceneTime, drawn white in the figure's frame with
// their own texture set-up, which stays bound afterwards.
void drawFigureEyes(float sceneTime);
// The same eyes turned by `turn` degrees, in the current colour.
void drawEyesTurned(float turn);
// The streamers at sceneTime: an orb near each odd strand's end and a line
// along each strand, drawn with the texture set-up in force, then the 3200
// sprites. particleFlags: SpriteSort for the corridor; the organic tube adds
// SpriteKeep, keeping the sprites behind the camera too.
void drawSentinelStrands(float sceneTime, const Camera &camera, uint32_t particleFlags);
