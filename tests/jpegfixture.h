// Small JPEG fixtures written by the tests themselves through the tools' kit.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tools/toolkit/files.h"
#include "tools/toolkit/jpeg.h"

// Pixel (x, y) -> component bytes (1 grey, 3 RGB, 4 CMYK).
typedef std::function<void(int x, int y, unsigned char *out)> PixelFn;

// Fills a w x h picture from `pixel` and writes it to `path` as a JPEG.
inline bool writeJpeg(const std::string &path, int w, int h, int components, PixelFn pixel,
                      int quality = 100) {
    std::vector<unsigned char> pixels(size_t(w) * h * components), jpeg;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) pixel(x, y, &pixels[(size_t(y) * w + x) * components]);
    return encodeJpeg(pixels.data(), w, h, components, quality, &jpeg) &&
           writeFileAtomic(path, jpeg);
}

inline PixelFn flatRgb(unsigned char r, unsigned char g, unsigned char b) {
    return [=](int, int, unsigned char *o) {
        o[0] = r;
        o[1] = g;
        o[2] = b;
    };
}
