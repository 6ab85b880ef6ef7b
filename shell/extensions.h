// OpenGL capability checks at start-up: they fill in the engine's entry
// points and capability words (engine/glentry.h) and end the run when the
// driver lacks what the production needs.
#pragma once
#include "engine/glentry.h"

// Fatal without multitexturing (four units), the combiners or the entry
// points; warns about a missing cube map or dot3; fills in glentry.h; turns
// anti-aliasing off, with a warning, where the driver has no multisampling.
void moskCheckExtensions();
// Fatal when the framebuffer has no alpha bits.
void moskCheckFramebuffer();
// Fatal on any pending GL error, named.
void moskCheckGlError();

// ---- Internals: for the shell, the tools and the tests; a scene calls none ----
// The name of a GL error code ("GL_INVALID_ENUM"...).
const char *moskGlErrorName(GLenum e);
