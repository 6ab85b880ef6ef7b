// Texture constructors: OpenGL textures from JPEG files, solid colours,
// noise, the screen's size and the blur atlas. Every constructor advances
// the loading display once.
#pragma once
#include "engine/texture.h"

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
// Render target of pow2Width x pow2Height, all zero, flags TexClamp|TexNoMipmap,
// scales covering the picture.
Texture *moskCreateScreenTexture();
// Atlas texture of 2w x 2h (scales 0.5: coordinates 0..1 address the
// unblurred cell 0). colourPath is required. Fatal on any bad file, on an
// image whose doubled size the GL does not take or (mip-mapped) whose mip
// levels do not fit in the scratch heap, and on an upload the GL refuses.
Texture *moskLoadBlurAtlas(const char *colourPath, const char *alphaPath, RecolourFn recolour,
                           float blurScale, RenderFlags options);

// ---- Test hooks: only for the tests ----
// Later loads make their own GL textures again, as if no file had been
// loaded yet (the textures already made stay).
void moskTestForgetLoadedTextures();
