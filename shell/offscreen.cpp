/*
 * Puts a framebuffer object in the window's place as the target of drawing and reads pictures back
 * from it. moskOpenOffscreen has to run first, with a GL context current: it leaves the
 * framebuffer bound and stores its size in screenInfo, from which moskReadPicture takes the extent
 * of its read.
 */
#include "shell/offscreen.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstddef>

#include "base/report.h"
#include "base/screen.h"
#include "engine/framebuffer.h"
#include "platform/platform.h"

// Works on the framebuffer bound at the time, so the caller binds it first.
static void attach(GLenum attachment, GLenum format, int width, int height) {
    GLuint buffer = 0;
    mglGenRenderbuffers(1, &buffer);
    mglBindRenderbuffer(GL_RENDERBUFFER, buffer);
    mglRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    mglFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, buffer);
}

void moskOpenOffscreen(int width, int height) {
    if (!moskFetchFramebufferEntryPoints())
        moskFatal("Offscreen rendering needs framebuffer objects, which this driver lacks.");
    GLuint framebuffer = 0;
    mglGenFramebuffers(1, &framebuffer);
    mglBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    attach(GL_COLOR_ATTACHMENT0, GL_RGBA8, width, height);
    attach(GL_DEPTH_STENCIL_ATTACHMENT, GL_DEPTH24_STENCIL8, width, height);
    GLenum status = mglCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        moskFatalf("Cannot make an offscreen picture of %d x %d (framebuffer status 0x%x).", width,
                   height, status);
    // The engine reads and copies "the screen": both now mean this buffer.
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glViewport(0, 0, width, height);
    screenInfo.width = width;
    screenInfo.height = height;
}

std::vector<unsigned char> moskReadPicture() {
    const int w = screenInfo.width, h = screenInfo.height;
    const size_t row = (size_t)w * 3;
    std::vector<unsigned char> bottomUp(row * h), picture(row * h);
    // Rows are packed without padding. At the default alignment of 4, a width of 641 would take
    // 1924 bytes per row instead of 1923 and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    // GL delivers the bottom row first; this turns the rows over.
    for (int y = 0; y < h; y++)
        std::copy(&bottomUp[row * (h - 1 - y)], &bottomUp[row * (h - y)], &picture[row * y]);
    return picture;
}
