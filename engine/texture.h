// Textures: the record every textured draw uses, and the constructors that
// make OpenGL textures from JPEG files, solid colours, noise and the screen.
// Every constructor but the raw decoder advances the loading display.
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

// Texture from a colour JPEG and/or an alpha JPEG (alpha = the alpha image's
// red channel; same file twice gives alpha from its own red). Padded to
// powers of two with opaque white; scales are multiplied by the used share.
// Either path may be null, not both. Fatal on any bad file, on an image
// with a side of 1 (it has no power-of-two size), on one larger than the GL
// takes (checked from the file's header) and on an upload the GL refuses.
// A later load of the same unchanged files with the same recolouring and
// options gets its own record but shares the first load's GL texture (so
// moskUpdateTexture on a loaded texture would change its sharers too).
Texture *moskLoadTexture(const char *colourPath, const char *alphaPath, RecolourFn recolour,
                         float scaleS, float scaleT, float scaleR, RenderFlags options);
// Every texel (r, g, b, a); fields as passed (sizes should be powers of two).
// Mip-mapped by moskBuildMipmaps unless options hold TexNoMipmap.
Texture *moskSolidTexture(int width, int height, int r, int g, int b, int a, float scaleS,
                          float scaleT, float scaleR, RenderFlags options);
// Grey noise (moskRand) with random alpha (moskRandFloat), two generator
// steps per texel in memory order.
Texture *moskNoiseTexture(int width, int height, RenderFlags options);
// GL_RGB8 when the framebuffer has fewer than 32 colour bits, else GL_RGBA8.
unsigned int moskScreenFormat();
// Render target of pow2Width x pow2Height, all zero, flags TexClamp|TexNoMipmap,
// scales covering the picture.
Texture *moskCreateScreenTexture();
// Copies the lower-left int(width*scaleS) x int(height*scaleT) of the back
// buffer into the texture. Returns 0.
int moskCopyScreenToTexture(Texture *texture);
// Re-uploads width x height RGBA pixels; mip-mapped textures get box-filtered
// levels, computed in place (the buffer is overwritten).
void moskUpdateTexture(Texture *texture, unsigned char *pixels);

// ---- Port helpers: this implementation's own pieces; a scene calls none ----
// Largest side the GL takes for a 2-D texture (GL_MAX_TEXTURE_SIZE, at most
// 65536, where moskPow2 stops).
int moskMaxTextureSide();
// After an upload to the bound texture: fatal "<name>: the GL refused the
// WxH texture (<reason>)" when gluResult (gluBuild2DMipmaps' result, or 0)
// or glGetError reports an error.
void moskCheckUpload(const char *name, int width, int height, int gluResult = 0);

// ---- Test hooks: only for the tests ----
// Later loads make their own GL textures again, as if no file had been
// loaded yet (the textures already made stay).
void moskTestForgetLoadedTextures();
