// Loading display: every resource constructor calls moskLoadingStep, which
// draws and presents the progress bar over the fading-in title image.
#pragma once
#include "engine/texture.h"

// Process-wide. Owner: resource set-up, which assigns the title image under
// the bar; null until then, never reset. The step count and the end of
// loading are run state (base/runstate.h: loadSteps, loadingDone).
extern Texture *loadingImage;

// Draws and presents one loading frame and advances loadSteps. Returns the
// result of moskEndFrame, or 0 (drawing nothing) once loadingDone is set.
int moskLoadingStep();
