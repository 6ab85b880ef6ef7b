// Scenes whose own units have not been written yet: each draws nothing in its
// window, so the running order, its arguments and the passes around them
// already play.
#include "production/scenes.h"

// Walker: not written yet.
void sceneWalker(float, int) {}
// Shrine: not written yet.
void sceneShrine(float, float, float) {}
