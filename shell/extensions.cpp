/*
 * Asks the current OpenGL context what it can do, so a context must be current before any of these
 * checks run. A missing essential ends the run through moskFatal, while a missing extra only
 * warns. What later drawing needs is left in globals: the mgl entry points, cubeMapSupported and a
 * possibly cleared screenInfo.fsaa.
 */
#include "shell/extensions.h"

#include "base/report.h"
#include "base/screen.h"
#include "platform/platform.h"

static const int requiredTextureUnits = 4;

void moskCheckExtensions() {
    if (!moskHasExtension("GL_ARB_multitexture"))
        moskFatal(
            "Your display adapter does not support the required extension GL_ARB_multitexture!");
    if (!moskHasExtension("GL_ARB_texture_env_combine"))
        moskFatal("Your display adapter does not support the required extension  "
                  "GL_ARB_texture_env_combine!");
    // A failed query leaves its output untouched, so starting from 0 makes it count as too few
    // units. A driver reporting 3 stops here, one reporting 4 passes.
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    if (units < requiredTextureUnits)
        moskFatalf("Your display adapter has only %i multitexturing units, and %i is needed", units,
                   requiredTextureUnits);

    cubeMapSupported = moskHasExtension("GL_ARB_texture_cube_map");
    if (!cubeMapSupported)
        moskWarning("Your display adapter does not support GL_ARB_texture_cube_map. We are now "
                    "using fallback routines instead");
    if (!moskHasExtension("GL_ARB_texture_env_dot3"))
        moskWarning("Your display adapter does not support GL_ARB_texture_env_dot3, turning off "
                    "all DOT3-effects");

    // Entry points are looked up by name at run time and tested for null here, before anything can
    // call through them.
    mglDrawRangeElements = (PFNGLDRAWRANGEELEMENTSPROC)platGetProcAddress("glDrawRangeElements");
    if (!mglDrawRangeElements)
        moskFatal("wglGetProcAddress error on basic opengl 1.2 functions - what the fuck is wrong "
                  "with your drivers?");
    mglMultiTexCoord2fARB = (PFNGLMULTITEXCOORD2FARBPROC)platGetProcAddress("glMultiTexCoord2fARB");
    mglActiveTextureARB = (PFNGLACTIVETEXTUREARBPROC)platGetProcAddress("glActiveTextureARB");
    mglClientActiveTextureARB =
        (PFNGLCLIENTACTIVETEXTUREARBPROC)platGetProcAddress("glClientActiveTextureARB");
    if (!mglMultiTexCoord2fARB || !mglActiveTextureARB || !mglClientActiveTextureARB)
        moskFatal("wglGetProcAddress error on multitexture!");

    // Only a run that asked for anti-aliasing gets the warning; clearing fsaa lets it go on
    // without.
    if (screenInfo.fsaa && !moskHasExtension("GL_ARB_multisample")) {
        screenInfo.fsaa = 0;
        moskWarning("Your display adapter does not support GL_ARB_multisample, FSAA is disabled");
    }
}

void moskCheckFramebuffer() {
    GLint r = 0, g = 0, b = 0, a = 0, d = 0;
    glGetIntegerv(GL_RED_BITS, &r);
    glGetIntegerv(GL_GREEN_BITS, &g);
    glGetIntegerv(GL_BLUE_BITS, &b);
    glGetIntegerv(GL_ALPHA_BITS, &a);
    glGetIntegerv(GL_DEPTH_BITS, &d);
    // A true-colour mode can still come without alpha: 8/8/8/0 bits stops here.
    if (a == 0)
        moskFatal("Failed to initialize 32bpp mode (framebuffer alpha channel is required)");
}

// Returns string literals, so the caller frees nothing; GL_NO_ERROR would also come out as
// unknown.
const char *moskGlErrorName(GLenum e) {
    switch (e) {
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW:
        return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW:
        return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY";
    default:
        return "UNKNOWN GL_ERROR";
    }
}

// glGetError clears the flag it returns, and the error may come from any GL call since the last
// check.
void moskCheckGlError() {
    GLenum e = glGetError();
    if (e == GL_NO_ERROR) return;
    moskFatal(moskGlErrorName(e));
}
