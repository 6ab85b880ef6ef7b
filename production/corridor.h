// The corridor of tube rings and panel walls around the figure.
#pragma once

enum { corridorStanding = 1 };

// x: scene time. mode corridorStanding: the corridor stood upright (axis
// along y), scaled by 0.875, rings still and panels drifting slowly; any
// other mode: the corridor along z, rings and panels scrolling endlessly.
// Leaves the closing colour current; callers drawing after it rely on it.
void drawCorridor(float x, int mode);
