// OpenGL capability checks and the extension entry points the engine calls.
#pragma once
#include <GL/gl.h>
#include <GL/glext.h>

extern int cubeMapSupported;

// Entry points fetched at start-up under their GL names; the `mgl` prefix
// keeps them apart from the prototypes libGL's headers declare.
extern PFNGLDRAWRANGEELEMENTSPROC mglDrawRangeElements;
extern PFNGLMULTITEXCOORD2FARBPROC mglMultiTexCoord2fARB;
extern PFNGLACTIVETEXTUREARBPROC mglActiveTextureARB;
extern PFNGLCLIENTACTIVETEXTUREARBPROC mglClientActiveTextureARB;

// 1 when `name` is a whole token of `list` (space separated).
int moskHasExtensionIn(const char *list, const char *name);
// 1 when `name` is a whole token of glGetString(GL_EXTENSIONS).
int moskHasExtension(const char *name);
void moskCheckExtensions();
void moskCheckFramebuffer();
// Fatal on any pending GL error, named.
void moskCheckGlError();
const char *moskGlErrorName(GLenum e);
