// Scenes whose own units have not been written yet: each draws nothing in its
// window, so the running order, its arguments and the passes around them
// already play.
#include "production/scenes.h"

// Sea flight: not written yet.
void sceneSeaFlight(float, int) {}
// Organic tube: not written yet.
void sceneOrganicTube(float, int, int) {}
// Machine break-up: not written yet.
void sceneMachineBreakup(float, float, float, int) {}
