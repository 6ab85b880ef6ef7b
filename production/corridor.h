// The corridor of tube rings and panel walls around the figure.
#pragma once

enum { corridorStanding = 1 };

// x: scene time. mode corridorStanding: the corridor stood upright (axis
// along y), scaled by 0.875, rings still and panels drifting slowly; any
// other mode: the corridor along z, rings and panels scrolling endlessly.
// Leaves the closing colour current; callers drawing after it rely on it.
void drawCorridor(float x, int mode);

// The pieces of drawCorridor's motion, for its callers' checks.
// Corridor phase u of scene time x.
float corridorPhase(float x, int mode);
// Offset along the tube of ring k (0..10) and of panel k (0..5).
float corridorRingOffset(int k, float u, int mode);
float corridorPanelOffset(int k, float u, int mode);
// Colour of the tube rings at time x, and the colour left current at phase u.
void corridorTubeColour(float x, float out[3]);
void corridorClosingColour(float u, float out[3]);
