/*
 * Turns float pictures into JPEG or BMP bytes in memory, and loads and hashes file bytes. Both
 * encoders quantise channels through toByte. JPEG compression is left to the toolkit, with failure
 * going to toolFail; the BMP is assembled here.
 */
#include "encode.h"

#include <cmath>
#include <cstdio>

#include "tools/toolkit/fail.h"
#include "tools/toolkit/jpeg.h"

static uint8_t toByte(float v) {
    // Rounds to nearest, so 0.5 gives 128. The clamp must precede the cast, as converting an
    // out-of-range float to uint8_t is undefined.
    float s = std::floor(v * 255.0f + 0.5f);
    return uint8_t(s < 0 ? 0 : (s > 255 ? 255 : s));
}

Bytes encodeJpeg(const Rgb &img, int quality) {
    Bytes pixels(size_t(img.w) * img.h * 3);
    // One pointer walks the whole picture, which relies on contiguous rows of three floats a
    // pixel.
    const float *src = img.at(0, 0);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = toByte(src[i]);
    Bytes out;
    std::string error;
    if (!encodeJpeg(pixels.data(), img.w, img.h, 3, quality, &out, &error))
        toolFail("JPEG encoder: %s", error.c_str());
    return out;
}

static void put16(Bytes &b, uint32_t v) { b.push_back(v & 255), b.push_back((v >> 8) & 255); }
static void put32(Bytes &b, uint32_t v) { put16(b, v & 0xFFFF), put16(b, v >> 16); }

Bytes encodeBmp(const Rgb &img) {
    // Rows are padded to a multiple of 4 bytes: width 5 needs 15, stored as 16.
    uint32_t rowBytes = (uint32_t(img.w) * 3 + 3) & ~3u;
    uint32_t dataSize = rowBytes * img.h;
    Bytes b;
    b.push_back('B'), b.push_back('M');
    put32(b, 54 + dataSize), put32(b, 0), put32(b, 54);
    put32(b, 40), put32(b, img.w), put32(b, img.h);
    put16(b, 1), put16(b, 24), put32(b, 0), put32(b, dataSize);
    put32(b, 2835), put32(b, 2835), put32(b, 0), put32(b, 0);
    // A positive header height means bottom row first; pixels go out blue, green, red.
    for (int y = img.h - 1; y >= 0; y--) {
        for (int x = 0; x < img.w; x++) {
            const float *p = img.at(x, y);
            b.push_back(toByte(p[2])), b.push_back(toByte(p[1])), b.push_back(toByte(p[0]));
        }
        for (uint32_t pad = uint32_t(img.w) * 3; pad < rowBytes; pad++) b.push_back(0);
    }
    return b;
}

bool readFileBytes(const std::string &path, Bytes *bytes) {
    FILE *f = fopen(path.c_str(), "rb");
    // A failed open leaves *bytes untouched.
    if (!f) return false;
    bytes->clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes->insert(bytes->end(), buf, buf + n);
    fclose(f);
    return true;
}

uint64_t fnv1a(const Bytes &bytes) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}
