// Loading display: every resource constructor calls moskLoadingStep, which
// draws and presents the progress bar over the fading-in title image.
#pragma once
#include "engine/texture.h"

// Title image under the bar; null until resource set-up assigns it.
extern Texture *loadingImage;

// Draws and presents one loading frame and advances loadSteps. Returns the
// result of moskEndFrame, or 0 (drawing nothing) once loadingDone is set.
int moskLoadingStep();
