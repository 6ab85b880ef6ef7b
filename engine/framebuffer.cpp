/*
 * Looks up the framebuffer entry points at run time and builds render targets from them. Textures
 * come first, from moskCreateTargetTexture; moskCreateFramebuffer then attaches them, after the
 * support test has filled the function pointers. moskBindFramebuffer switches between these
 * targets and the screen, whose framebuffer name is kept in one static variable shared with the
 * creation code.
 */
#include "engine/framebuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/mosk.h"
#include "platform/platform.h"

// These stay null until looked up, and a call through one before that crashes.
PFNGLGENFRAMEBUFFERSPROC mglGenFramebuffers;
PFNGLBINDFRAMEBUFFERPROC mglBindFramebuffer;
PFNGLFRAMEBUFFERTEXTURE2DPROC mglFramebufferTexture2D;
PFNGLGENRENDERBUFFERSPROC mglGenRenderbuffers;
PFNGLBINDRENDERBUFFERPROC mglBindRenderbuffer;
PFNGLRENDERBUFFERSTORAGEPROC mglRenderbufferStorage;
PFNGLFRAMEBUFFERRENDERBUFFERPROC mglFramebufferRenderbuffer;
PFNGLCHECKFRAMEBUFFERSTATUSPROC mglCheckFramebufferStatus;
// Only moskFramebuffersSupported looks this one up; moskFetchFramebufferEntryPoints leaves it
// alone.
PFNGLDRAWBUFFERSPROC mglDrawBuffers;

// The framebuffer "the screen" means, noted when the first one is made.
static GLint screenFramebuffer = -1;

template <typename F> static bool fetch(F &f, const char *name) {
    f = (F)platGetProcAddress(name);
    return f != nullptr;
}

bool moskFetchFramebufferEntryPoints() {
    bool ok = fetch(mglGenFramebuffers, "glGenFramebuffers");
    // The fetch stands before && ok on purpose: the other way round, one missing name would skip
    // the lookups after it.
    ok = fetch(mglBindFramebuffer, "glBindFramebuffer") && ok;
    ok = fetch(mglFramebufferTexture2D, "glFramebufferTexture2D") && ok;
    ok = fetch(mglGenRenderbuffers, "glGenRenderbuffers") && ok;
    ok = fetch(mglBindRenderbuffer, "glBindRenderbuffer") && ok;
    ok = fetch(mglRenderbufferStorage, "glRenderbufferStorage") && ok;
    ok = fetch(mglFramebufferRenderbuffer, "glFramebufferRenderbuffer") && ok;
    ok = fetch(mglCheckFramebufferStatus, "glCheckFramebufferStatus") && ok;
    return ok;
}

bool moskFramebuffersSupported() {
    // -1 means not asked yet. The first answer, yes or no, is kept for the whole run, so the first
    // call needs a current GL context.
    static int supported = -1;
    if (supported >= 0) return supported != 0;
    bool ok = moskFetchFramebufferEntryPoints();
    ok = fetch(mglDrawBuffers, "glDrawBuffers") && ok;
    // Entry points can be there without the driver offering them.
    const char *version = (const char *)glGetString(GL_VERSION);
    // atoi stops at the first dot, so "2.1" gives 2 and needs the extension, while "4.6" gives 4
    // and passes.
    const bool gl3 = version && atoi(version) >= 3;
    ok = ok && (gl3 || moskHasExtension("GL_ARB_framebuffer_object"));
    supported = ok ? 1 : 0;
    return ok;
}

Texture *moskCreateTargetTexture(int width, int height, float scaleS, float scaleT) {
    Texture *t = (Texture *)calloc(1, sizeof(Texture));
    if (!t) moskFatal("Out of memory for a render target texture.");
    t->scaleS = scaleS;
    t->scaleT = scaleT;
    t->scaleR = 1;
    t->width = width;
    t->height = height;
    t->flags = TexNoMipmap;
    unsigned char *zero = (unsigned char *)calloc((size_t)width * height, 4);
    if (!zero) moskFatal("Out of memory for a render target texture.");
    glGenTextures(1, &t->glName);
    glBindTexture(GL_TEXTURE_2D, t->glName);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, moskScreenFormat(), width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 zero);
    // glTexImage2D has copied the texels by the time it returns, so the buffer can go at once.
    free(zero);
    // GL's default minifying filter expects mip-maps; with level 0 alone the texture would count
    // as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    moskCheckUpload("render target", width, height);
    return t;
}

Framebuffer *moskCreateFramebuffer(const char *name, Texture *colour0, Texture *colour1,
                                   bool depthStencil) {
    if (!moskFramebuffersSupported())
        moskFatalf("%s: this driver has no framebuffer objects", name);
    // This has to run before the bind below, or it would note the new framebuffer as the screen.
    // Later calls keep the first value, even when another target is bound at the time.
    if (screenFramebuffer < 0) glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screenFramebuffer);
    Framebuffer *fb = (Framebuffer *)calloc(1, sizeof(Framebuffer));
    if (!fb) moskFatal("Out of memory for a framebuffer.");
    // Only the pointers are stored, so the textures must outlive the framebuffer.
    fb->colour[0] = colour0;
    fb->colour[1] = colour1;
    mglGenFramebuffers(1, &fb->glName);
    mglBindFramebuffer(GL_FRAMEBUFFER, fb->glName);
    mglFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour0->glName,
                            0);
    if (colour1)
        mglFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D,
                                colour1->glName, 0);
    if (depthStencil) {
        mglGenRenderbuffers(1, &fb->depthStencil);
        mglBindRenderbuffer(GL_RENDERBUFFER, fb->depthStencil);
        // The size is taken from the first texture, which is why both textures must have the same
        // one.
        mglRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, colour0->width,
                               colour0->height);
        mglFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                   fb->depthStencil);
    }
    const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    // Draw and read buffers belong to the bound framebuffer object, so setting them once here
    // holds for every later bind. Reads and copies then come from the first texture.
    mglDrawBuffers(colour1 ? 2 : 1, buffers);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // The status is that of the bound framebuffer, so it is read before going back to the screen.
    // Creation ends on the screen whatever was bound before.
    GLenum status = mglCheckFramebufferStatus(GL_FRAMEBUFFER);
    moskBindFramebuffer(nullptr);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        moskFatalf("%s: the GL cannot draw into a %d x %d texture (framebuffer status 0x%x)", name,
                   colour0->width, colour0->height, status);
    return fb;
}

void moskBindFramebuffer(const Framebuffer *fb) {
    // Before any framebuffer is made the noted name is still -1, which becomes 0, the window's
    // own. The viewport is left as it is, so drawing at another size needs it set separately.
    mglBindFramebuffer(GL_FRAMEBUFFER, fb ? fb->glName : (GLuint)std::max(screenFramebuffer, 0));
}
