// Decoding JPEG files into RGB buffers, and composing the RGBA images the
// texture constructors upload.
#pragma once
#include <cstdint>

#include "engine/texture.h"

// Decodes a JPEG file into 8-bit RGB rows (top first, tightly packed) in a
// malloc'd buffer the caller frees. Greyscale files are expanded to RGB.
// Fatal, naming the file, when it is missing, corrupt, truncated or of
// another colour layout.
unsigned char *moskLoadJpeg(const char *path, int *outWidth, int *outHeight);

// ---- Port helpers: this implementation's own pieces; a scene calls none ----
// A colour image and an optional alpha image, decoded and checked to match.
struct ImagePair {
    unsigned char *colour;  // RGB, or null: all white
    unsigned char *alpha;   // RGB whose red is the alpha, or null: opaque
    int width, height;
};
// Decodes alpha first, then colour (the order the loaders read files in).
// Fatal "stoopid" when both paths are null, and when the two sizes differ.
ImagePair moskLoadImagePair(const char *colourPath, const char *alphaPath);
void moskFreeImagePair(ImagePair *pair);
// Writes the pair as RGBA into `out`, rows `outStride` texels apart, passing
// every pixel through `recolour` when given.
void moskComposeRgba(const ImagePair &pair, RecolourFn recolour, unsigned char *out, int outStride);
