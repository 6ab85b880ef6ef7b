// OpenGL as the engine sees it: the GL headers, the entry points fetched at
// start-up and what the driver offers. The engine declares and owns these;
// the shell's capability checks (moskCheckExtensions) fill them in once the
// context exists, before any engine call draws.
#pragma once
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

// Process-wide, owned by this unit (engine/glentry.cpp); written once by
// moskCheckExtensions, null / 0 before it.
//
// 1 when GL_ARB_texture_cube_map is there; otherwise cube maps fall back.
extern int cubeMapSupported;
// Entry points fetched under their GL names; the `mgl` prefix keeps them
// apart from the prototypes libGL's headers declare.
extern PFNGLDRAWRANGEELEMENTSPROC mglDrawRangeElements;
extern PFNGLMULTITEXCOORD2FARBPROC mglMultiTexCoord2fARB;
extern PFNGLACTIVETEXTUREARBPROC mglActiveTextureARB;
extern PFNGLCLIENTACTIVETEXTUREARBPROC mglClientActiveTextureARB;

// 1 when `name` is a whole token of glGetString(GL_EXTENSIONS).
int moskHasExtension(const char *name);

// ---- Internals: for the shell, the tools and the tests; a scene calls none ----
// 1 when `name` is a whole token of `list` (space separated).
int moskHasExtensionIn(const char *list, const char *name);
