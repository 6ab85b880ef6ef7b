// Textures: the record every textured draw uses and what the texture units
// share (the GL's limits, the screen's format, the upload check). The
// constructors are in engine/texload.h.
#pragma once
#include <cstdint>

#include "engine/renderstate.h"

struct Texture {
    unsigned int glName;
    float scaleS, scaleT, scaleR;  // texture-matrix scales: 0..1 covers the used area
    int width, height;             // allocated size in texels
    uint32_t flags;                // the texture's own bits (TexNoMipmap, TexCubeMap)
};

// Per-pixel recolouring: takes and returns a pixel packed as red in bits
// 0-7, green 8-15, blue 16-23, alpha 24-31.
typedef uint32_t (*RecolourFn)(uint32_t rgba);

// The option bits a constructor keeps in Texture::flags (TexNoMipmap | TexCubeMap).
extern const uint32_t textureOptionMask;  // 0x08000020

// Process-wide. The base textures, made once by the shell's start-up
// (moskInit) and kept until exit: 1x1 opaque white, and the screen-sized
// render target. Null before start-up; never reset.
extern Texture *whiteTexture;
extern Texture *screenTexture;

// GL_RGB8 when the framebuffer has fewer than 32 colour bits, else GL_RGBA8.
unsigned int moskScreenFormat();
// ---- Internals: for the shell, the tools and the tests; a scene calls none ----
// Largest side the GL takes for a 2-D texture (GL_MAX_TEXTURE_SIZE, at most
// 65536, where moskPow2 stops).
int moskMaxTextureSide();
// After an upload to the bound texture: fatal "<name>: the GL refused the
// WxH texture (<reason>)" when gluResult (gluBuild2DMipmaps' result, or 0)
// or glGetError reports an error.
void moskCheckUpload(const char *name, int width, int height, int gluResult = 0);
// A record for a new GL texture name (nothing uploaded yet) with the given
// fields; `name` names the texture in the out-of-memory report.
Texture *moskNewTexture(float scaleS, float scaleT, float scaleR, int width, int height,
                        uint32_t flags, const char *name);
