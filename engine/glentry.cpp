/*
 * Defines the shared GL pointers and flag, and searches the driver's space-separated extension
 * list for exact names.
 */
#include "engine/glentry.h"

#include <cstring>

int cubeMapSupported;
PFNGLDRAWRANGEELEMENTSPROC mglDrawRangeElements;
PFNGLMULTITEXCOORD2FARBPROC mglMultiTexCoord2fARB;
PFNGLACTIVETEXTUREARBPROC mglActiveTextureARB;
PFNGLCLIENTACTIVETEXTUREARBPROC mglClientActiveTextureARB;

int moskHasExtensionIn(const char *list, const char *name) {
    if (!list || !name) return 0;
    size_t n = strlen(name);
    const char *p = list;
    while (*p) {
        while (*p == ' ') p++;
        const char *end = p;
        while (*end && *end != ' ') end++;
        // Comparing lengths first stops "GL_ARB_multi" matching "GL_ARB_multitexture"; n > 0 stops
        // an empty name matching after trailing spaces.
        if ((size_t)(end - p) == n && n > 0 && memcmp(p, name, n) == 0) return 1;
        p = end;
    }
    return 0;
}

int moskHasExtension(const char *name) {
    return moskHasExtensionIn((const char *)glGetString(GL_EXTENSIONS), name);
}
