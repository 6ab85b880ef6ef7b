// The organic tube's values, computed from its scene time (x in the
// formulas, 0 <= x < 8) and the figure flag, for sceneOrganicTube and its
// checks.
#pragma once
#include "engine/mosk.h"

// The wavy tube is moskMakeCylinder(32, 32): vertex 33 i + k is row i
// (height 16 - i) and column k.
enum { tubeRows = 33, tubeColumns = 33, tubeVertexCount = 1089, tubeSegmentCount = 5 };

struct TubeView {
    float c;      // x / 8, limited to 0..1
    float C;      // c^4
    float v;      // x - 4, limited to 0..1: the figure's camera swing
    float phase;  // the tube's winding and texture phase
    float fogEnd;
    Camera camera;
};
TubeView organicTubeView(float sceneTime, int figure);

// The wall's pulsing tint (components above 1 are meant).
void tubeTint(float sceneTime, float out[3]);

// Writes the reshaped tube for `phase` from the cylinder's base copies:
// rings of radius 1.75 whose centres wind once around the axis over the
// rows, texture t doubled and crawling with the phase.
void reshapeTube(float phase, const float *basePositions, const float *baseTexCoords,
                 float *positions, float *texCoords);

// Multiplies the modelview by segment s's placement at sceneTime: the axis
// along z, segment s covering 32 s - 32 .. 32 s before the 0.3 z scale.
void applyTubeSegment(int segment, float sceneTime);

// The figure's primary colour, read by its DOT3 stage as a light vector.
void figureLightColour(float sceneTime, bool finalVersion, float out[3]);

// The splatter overlay's time: sceneTime - 0.025 taken in double, rounded
// once.
float tubeSplatterTime(float sceneTime);

// Light direction of ps_suoli's "light1", in eye space.
extern const float tubeLightDirection[3];
