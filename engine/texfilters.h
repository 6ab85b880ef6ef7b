// Texture filters: a windowed-sinc mip-map builder working on squared
// colour values, the aperture blur of the blur atlas (the image plus nine
// progressively stronger blurs in one texture, engine/texload.h), and the
// box-filtered re-upload of a texture drawn at run time.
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
// Re-uploads width x height RGBA pixels; mip-mapped textures get box-filtered
// levels, computed in place (the buffer is overwritten).
void moskUpdateTexture(Texture *texture, unsigned char *pixels);

// ---- Internals: for the shell, the tools and the tests; a scene calls none ----
// The blur atlas' halving of its cw x ch working image (2x2 boxes, in
// place, truncating); the rest of its `bytes` is zeroed.
void moskHalveAtlasImage(unsigned char *image, int cw, int ch, size_t bytes);
// Scratch heap bytes moskBuildMipmaps takes for a width x height texture.
size_t moskMipmapScratchBytes(int width, int height);
