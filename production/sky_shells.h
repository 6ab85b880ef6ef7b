// The seven turning translucent shells around the sky scenes (the fly-by,
// the machine break-up and the shrine).
#pragma once

// Draws the shells at turningTime, scaled by `height` upward and by 0.5
// across, in grey `level` (alpha too) with skysphere1. Leaves the current
// colour at `level`.
void drawSkyShells(float turningTime, float height, float level);

// One shell's mesh in the current colour, drawn alpha-blended; with a
// level (the colour's alpha) of 0 or below nothing of it could show, so
// only the state the draw leaves is set.
void drawSkyShellMesh(float level);
