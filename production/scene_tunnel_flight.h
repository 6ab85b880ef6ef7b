// The tunnel flight's values as functions of its scene time (x) alone, so
// that the scene and its tests read the same numbers. The scene itself is
// sceneTunnelFlight (production/scenes.h).
#pragma once

#include "engine/renderstate.h"

enum {
    strandCount = 16,
    strandLength = 200,
    strandParticleCount = strandCount * strandLength,
    strandLineStep = 8,  // a line vertex at every eighth particle of a strand
    tunnelRingCount = 24,
};

// The instant the ring tunnel bursts (scene time).
extern const float tunnelBurstTime;

// The envelopes of one frame.
struct TunnelFlightValues {
    float d;   // swing phase
    float e;   // swing test
    float W;   // sideways swing, only while x < 3.7
    float P;   // pulse
    float F;   // fog opening
    float A;   // camera shake
    float k;   // orbit growth, only from x = 3.7
    float U;   // burst
    float D;   // ring scatter
    int base;  // ring window: rings base - 4 ... base + 19
    float B;   // flash
    float E;   // strand spread
    float S;   // craft size
};
TunnelFlightValues tunnelFlightValues(float sceneTime);

Camera tunnelFlightCamera(float sceneTime, const TunnelFlightValues &values);

// Background and fog colour, and where the fog ends.
void tunnelFlightBackground(float sceneTime, const TunnelFlightValues &values, float colour[4],
                            float *fogEnd);

// Cross-section scale of the tube: 2 early, narrowing to 1.67 by x = 3.7,
// then 1.
float tunnelWidth(float sceneTime);

// Where the ring sits: two turns about z (degrees), then its z, then a tilt
// (degrees) about axis.
struct RingPlacement {
    float spin, turn;
    float z;
    float tilt;
    float axis[3];
};
RingPlacement tunnelRing(int ring, float sceneTime, const TunnelFlightValues &values);

// The sixteen strands of 200 particles: positions (3 floats each), sizes and
// colours (RGB); particle 200 j + k is place k of strand j.
void strandParticles(float sceneTime, const TunnelFlightValues &values, float *positions,
                     float *sizes, float *colours);

// The particles a strand's line strip runs through; returns their count.
int strandLineParticles(int strand, int *indices);
