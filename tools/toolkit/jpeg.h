// JPEG encoding (libjpeg) for the image generator and the test fixtures.
#pragma once
#include <string>
#include <vector>

// Encodes `height` rows of `width` pixels, top row first, each pixel
// `components` bytes: 1 grey, 3 RGB or 4 CMYK. Baseline JPEG with the
// integer DCT, optimised Huffman tables and full-resolution chroma (no
// subsampling, so flat colours come back close to exact). Same pixels, same
// bytes. `quality` is libjpeg's 1..100. On bad arguments (sizes outside
// 1..65500, other component counts or qualities) or an encoder error returns
// false, leaves *out empty and, when `error` is given, says why.
bool encodeJpeg(const unsigned char *pixels, int width, int height, int components, int quality,
                std::vector<unsigned char> *out, std::string *error = nullptr);
