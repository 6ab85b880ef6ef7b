// Texture filters run at set-up: a windowed-sinc mip-map builder working on
// squared colour values, and the blur atlas (the image plus nine
// progressively stronger aperture blurs in one texture).
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/texture.h"

// Process-wide. Owner: moskBuildMipmaps, which rewrites it on every call:
// the 16 normalised taps of the last call. Zero before the first.
extern float mipKernel[16];
// Cell corners (uLow, vLow, uHigh, vHigh) of the ten atlas cells.
extern const float blurAtlasCells[10][4];

// Uploads level 0 and every smaller level to the bound GL_TEXTURE_2D
// (GL_RGBA8). The pixel buffer is overwritten by the smaller levels.
void moskBuildMipmaps(int width, int height, unsigned char *pixels);
// count bytes taken every `stride` bytes to floats byte/255, highlights above
// 0.85 boosted when `boost`, squared when `square`.
void moskUnpackChannel(float *out, const unsigned char *src, int stride, int count, bool square,
                       bool boost);
// Pentagon-aperture blur of src into dst (both width x height RGBA) with a
// radius of fraction x width texels. Fraction 0 gives all zero bytes.
void moskApertureBlur(const unsigned char *src, unsigned char *dst, float fraction, int width,
                      int height);
// Atlas texture of 2w x 2h (scales 0.5: coordinates 0..1 address the
// unblurred cell 0). colourPath is required. Fatal on any bad file, on an
// image whose doubled size the GL does not take or (mip-mapped) whose mip
// levels do not fit in the scratch heap, and on an upload the GL refuses.
Texture *moskLoadBlurAtlas(const char *colourPath, const char *alphaPath, RecolourFn recolour,
                           float blurScale, RenderFlags options);

// ---- Port helpers: this implementation's own pieces; a scene calls none ----
// Scratch heap bytes moskBuildMipmaps takes for a width x height texture.
size_t moskMipmapScratchBytes(int width, int height);
