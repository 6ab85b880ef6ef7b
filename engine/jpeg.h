// Decoding JPEG files into RGB buffers, and composing the RGBA images the
// texture constructors upload.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/heaparray.h"
#include "engine/texture.h"

// Decodes a JPEG file into 8-bit RGB rows (top first, tightly packed) in a
// malloc'd buffer the caller frees. Greyscale files are expanded to RGB.
// Fatal, naming the file, when it is missing, corrupt, truncated, of
// another colour layout, or larger than imagePixelBudget (checked from the
// header, before any pixel memory is taken).
unsigned char *moskLoadJpeg(const char *path, int *outWidth, int *outHeight);

// ---- Internals: for the shell, the tools and the tests; a scene calls none ----
// The most pixels any image may have: 16 times the largest picture the
// production reads (1024 x 1024), 48 MiB decoded. Past it a file is taken
// for a damaged or hostile one, not a picture.
extern const int64_t imagePixelBudget;  // 4096 * 4096
// Most scans a progressive file may have; real ones have about ten.
extern const int jpegScanLimit;  // 200

// What an image must be for its use: sides minSide..maxSide and at most
// maxPixels pixels. `use` names the use in reports ("a texture").
struct ImageLimits {
    int minSide, maxSide;
    int64_t maxPixels;
    const char *use;
};
// Images used as data: any side libjpeg reads, at most imagePixelBudget.
ImageLimits moskDataImageLimits();

// moskLoadJpeg against `limits`, checked from the header: fatal "<path>:
// image of WxH is too small for <use> (each side needs at least N pixels)",
// "... is too large for <use>: at most N pixels a side" or "... is too
// large: P pixels, where an image may have at most N".
unsigned char *moskLoadJpegWithin(const char *path, const ImageLimits &limits, int *outWidth,
                                  int *outHeight);
// The same decoder on a JPEG held in memory; `name` stands for the file in
// the reports.
unsigned char *moskDecodeJpegBytes(const unsigned char *data, size_t size, const char *name,
                                   const ImageLimits &limits, int *outWidth, int *outHeight);

// A colour image and an optional alpha image, decoded and checked to match.
struct ImagePair {
    HeapArray<unsigned char> colour;  // RGB, or null: all white
    HeapArray<unsigned char> alpha;   // RGB whose red is the alpha, or null: opaque
    int width = 0, height = 0;
};
// Decodes alpha first, then colour (the order the loaders read files in),
// each against `limits`. Fatal "stoopid" when both paths are null, and when
// the two sizes differ.
ImagePair moskLoadImagePair(const char *colourPath, const char *alphaPath,
                            const ImageLimits &limits);
// Writes the pair as RGBA into `out`, rows `outStride` texels apart, passing
// every pixel through `recolour` when given.
void moskComposeRgba(const ImagePair &pair, RecolourFn recolour, unsigned char *out, int outStride);
