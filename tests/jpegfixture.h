// Small JPEG fixtures written by the tests themselves through the tools' kit.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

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

// A flat RGB picture coded arithmetically, which the kit does not write: on
// such data cut short libjpeg fills the rest in without a warning.
inline bool writeArithmeticJpeg(const std::string &path, int w, int h) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char *mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = (JDIMENSION)w;
    c.image_height = (JDIMENSION)h;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    c.arith_code = TRUE;
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row((size_t)w * 3, 100);
    for (int y = 0; y < h; y++) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    bool ok = writeFileAtomic(path, mem, size);
    free(mem);
    return ok;
}

inline PixelFn flatRgb(unsigned char r, unsigned char g, unsigned char b) {
    return [=](int, int, unsigned char *o) {
        o[0] = r;
        o[1] = g;
        o[2] = b;
    };
}

// Rewrites the size in the frame header (SOFn) of a JPEG file, leaving the
// data as it is: a small file that claims a large picture.
inline bool claimJpegSize(const std::string &path, unsigned w, unsigned h) {
    FILE *f = fopen(path.c_str(), "r+b");
    if (!f) return false;
    std::vector<unsigned char> b(1 << 20);
    b.resize(fread(b.data(), 1, b.size(), f));
    bool done = false;
    for (size_t i = 2; !done && i + 9 < b.size(); i++) {
        unsigned m = b[i + 1];
        bool sof = b[i] == 0xFF && m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (!sof) continue;
        unsigned char size[4] = {(unsigned char)(h >> 8), (unsigned char)h, (unsigned char)(w >> 8),
                                 (unsigned char)w};
        done = fseek(f, (long)i + 5, SEEK_SET) == 0 && fwrite(size, 1, 4, f) == 4;
    }
    return fclose(f) == 0 && done;
}
