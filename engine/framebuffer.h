// Framebuffer objects: drawing straight into screen-sized Textures instead
// of drawing into the screen and copying it. The fused passes of the
// director draw their intermediate pictures this way.
#pragma once
#include "engine/glentry.h"
#include "engine/texture.h"

// Draws into one or two Textures' level 0 (the same size), with a depth
// and stencil buffer of its own when asked for.
struct Framebuffer {
    unsigned int glName;
    Texture *colour[2];         // the second may be null
    unsigned int depthStencil;  // renderbuffer name, 0 when none
};

// True when the GL has framebuffer objects and several draw buffers (GL 3.0
// and up, or the ARB extensions); fetches their entry points the first time.
bool moskFramebuffersSupported();
// A texture of width x height texels, all zero, in the screen's format
// (moskScreenFormat), linear and clamped, without mip-maps, with the given
// scales; no loading step. Fatal when the GL refuses it.
Texture *moskCreateTargetTexture(int width, int height, float scaleS, float scaleT);
// A framebuffer drawing into `colour0` (and `colour1`, when not null) and,
// with depthStencil, into a 24-bit depth and 8-bit stencil buffer of the
// first texture's size. Fatal naming `name` when the GL calls it incomplete.
Framebuffer *moskCreateFramebuffer(const char *name, Texture *colour0, Texture *colour1,
                                   bool depthStencil);
// Draws (and reads) through `fb` from now on; null goes back to the screen,
// the framebuffer that was bound when the first framebuffer was made (the
// window's, or the offscreen picture of a still render or a capture).
void moskBindFramebuffer(const Framebuffer *fb);

// ---- Internals: for the shell, the tools and the tests; a scene calls none ----
// The entry points, owned by this unit; moskFetchFramebufferEntryPoints
// looks them up and is true when every one is there. The offscreen picture
// of a still render or a capture is made through them, before the driver's
// offer of the rest is asked.
extern PFNGLGENFRAMEBUFFERSPROC mglGenFramebuffers;
extern PFNGLBINDFRAMEBUFFERPROC mglBindFramebuffer;
extern PFNGLFRAMEBUFFERTEXTURE2DPROC mglFramebufferTexture2D;
extern PFNGLGENRENDERBUFFERSPROC mglGenRenderbuffers;
extern PFNGLBINDRENDERBUFFERPROC mglBindRenderbuffer;
extern PFNGLRENDERBUFFERSTORAGEPROC mglRenderbufferStorage;
extern PFNGLFRAMEBUFFERRENDERBUFFERPROC mglFramebufferRenderbuffer;
extern PFNGLCHECKFRAMEBUFFERSTATUSPROC mglCheckFramebufferStatus;
extern PFNGLDRAWBUFFERSPROC mglDrawBuffers;
bool moskFetchFramebufferEntryPoints();
