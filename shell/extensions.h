// OpenGL capability checks at start-up: they fill in the engine's entry
// points and capability words (engine/glentry.h) and end the run when the
// driver lacks what the production needs.
#pragma once
#include "engine/glentry.h"

void moskCheckExtensions();
void moskCheckFramebuffer();
// Fatal on any pending GL error, named.
void moskCheckGlError();
const char *moskGlErrorName(GLenum e);
