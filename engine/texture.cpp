// The texture record and what every texture unit shares: the GL's limits,
// the screen's format and the upload check.
#include "engine/texture.h"
#include "engine/glentry.h"

#include "base/report.h"
#include "engine/heaparray.h"

const uint32_t textureOptionMask = 0x08000020;

Texture *whiteTexture;
Texture *screenTexture;

Texture *moskNewTexture(float scaleS, float scaleT, float scaleR, int width, int height,
                        uint32_t flags, const char *name) {
    Texture *t = (Texture *)moskCheckedAlloc(1, sizeof(Texture), true, name, "the texture record");
    // This only reserves a name and needs a current GL context; the first bind decides which
    // target the texture belongs to.
    glGenTextures(1, &t->glName);
    t->scaleS = scaleS;
    t->scaleT = scaleT;
    t->scaleR = scaleR;
    t->width = width;
    t->height = height;
    t->flags = flags;
    return t;
}

int moskMaxTextureSide() {
    GLint n = 0;
    // A query that fails leaves n at 0, which the clamp below turns into 2.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &n);
    // moskPow2 stops at 65536.
    return n < 2 ? 2 : n > 65536 ? 65536 : n;
}

void moskCheckUpload(const char *name, int width, int height, int gluResult) {
    // glGetError is read only when gluResult is 0. It returns an error still pending from earlier
    // GL calls too, which would be reported under this texture's name.
    GLenum error = gluResult ? (GLenum)gluResult : glGetError();
    if (error == GL_NO_ERROR) return;
    const GLubyte *why = gluErrorString(error);
    moskFatalf("%s: the GL refused the %dx%d texture (%s)", name, width, height,
               why ? (const char *)why : "unknown error");
}

unsigned int moskScreenFormat() {
    GLint r = 0, g = 0, b = 0, a = 0;
    glGetIntegerv(GL_RED_BITS, &r);
    glGetIntegerv(GL_GREEN_BITS, &g);
    glGetIntegerv(GL_BLUE_BITS, &b);
    glGetIntegerv(GL_ALPHA_BITS, &a);
    // Bits 8+8+8+0 = 24 give GL_RGB8; 8+8+8+8 = 32 give GL_RGBA8.
    return r + g + b + a < 32 ? GL_RGB8 : GL_RGBA8;
}
