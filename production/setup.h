// The resource set-up: fills the resource table (production/resources.h) in
// a fixed order, so that the shared random generator makes the same tables
// on every run.
#pragma once
#include "engine/mosk.h"

// Creates everything in the resource table, in order, with the loading display running.
// Reads screenInfo.finalVersion (set from the variant choice at start-up).
void setupResources();

// The scene data generators, each called once by setupResources.
void setupMachineBreakup();
void setupWalker();
void setupBlastField();
void setupOpeningTunnel();
void setupTunnelBox();
void setupShrine();

// Square tube open along x: the y = +-halfSize and z = +-halfSize faces of
// moskMakeBox(halfSize).
Mesh *makeTubeSegment(float halfSize, RenderFlags flags);
