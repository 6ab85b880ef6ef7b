#include "encode.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>

static uint8_t toByte(float v) {
    float s = std::floor(v * 255.0f + 0.5f);
    return uint8_t(s < 0 ? 0 : (s > 255 ? 255 : s));
}

Bytes encodeJpeg(const Rgb &img, int quality) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char *mem = nullptr;
    unsigned long memSize = 0;
    jpeg_mem_dest(&cinfo, &mem, &memSize);
    cinfo.image_width = img.w;
    cinfo.image_height = img.h;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.optimize_coding = TRUE;
    for (int c = 0; c < 3; c++)  // full-resolution chroma: data images keep exact colours
        cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(size_t(img.w) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const float *src = img.at(0, cinfo.next_scanline);
        for (size_t i = 0; i < row.size(); i++) row[i] = toByte(src[i]);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes out(mem, mem + memSize);
    jpeg_destroy_compress(&cinfo);
    free(mem);
    return out;
}

static void put16(Bytes &b, uint32_t v) { b.push_back(v & 255), b.push_back((v >> 8) & 255); }
static void put32(Bytes &b, uint32_t v) { put16(b, v & 0xFFFF), put16(b, v >> 16); }

Bytes encodeBmp(const Rgb &img) {
    uint32_t rowBytes = (uint32_t(img.w) * 3 + 3) & ~3u;
    uint32_t dataSize = rowBytes * img.h;
    Bytes b;
    b.push_back('B'), b.push_back('M');
    put32(b, 54 + dataSize), put32(b, 0), put32(b, 54);
    put32(b, 40), put32(b, img.w), put32(b, img.h);
    put16(b, 1), put16(b, 24), put32(b, 0), put32(b, dataSize);
    put32(b, 2835), put32(b, 2835), put32(b, 0), put32(b, 0);
    for (int y = img.h - 1; y >= 0; y--) {
        for (int x = 0; x < img.w; x++) {
            const float *p = img.at(x, y);
            b.push_back(toByte(p[2])), b.push_back(toByte(p[1])), b.push_back(toByte(p[0]));
        }
        for (uint32_t pad = uint32_t(img.w) * 3; pad < rowBytes; pad++) b.push_back(0);
    }
    return b;
}

bool writeFileBytes(const std::string &path, const Bytes &bytes, std::string *error) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) {
        *error = strerror(errno);
        return false;
    }
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    int savedErrno = errno;
    if (fclose(f) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) *error = strerror(savedErrno);
    return ok;
}

bool readFileBytes(const std::string &path, Bytes *bytes) {
    FILE *f = fopen(path.c_str(), "rb");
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
