// The corridor of tube rings and panel walls around the figure.
#pragma once

enum { corridorStanding = 1 };

// mode corridorStanding: the corridor stood upright (axis along y), scaled
// by 0.875, rings still and panels drifting slowly; any other mode: the corridor along z, rings and
// panels scrolling endlessly. Leaves the closing colour current; callers drawing after it rely on
// it.
void drawCorridor(float sceneTime, int mode);

// The pieces of drawCorridor's motion, for its callers' checks.
// The corridor's phase (u) at sceneTime.
float corridorPhase(float sceneTime, int mode);
// Offset along the tube of a ring (0..10) and of a panel (0..5).
float corridorRingOffset(int ring, float phase, int mode);
float corridorPanelOffset(int panel, float phase, int mode);
// Colour of the tube rings at sceneTime, and the colour left current at a
// phase.
void corridorTubeColour(float sceneTime, float out[3]);
void corridorClosingColour(float phase, float out[3]);
