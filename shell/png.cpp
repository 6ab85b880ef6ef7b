#include "shell/png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>

// libpng's own handler would print "libpng error: ..." besides our report;
// the failed write's errno is what the report gives.
static void pngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
static void pngWarned(png_structp, png_const_charp) {}

// libpng reports errors by longjmp; nothing here owns resources that the
// jump would skip besides the file and the write struct, freed below.
static bool writeRows(FILE *f, int width, int height, const unsigned char *rgb) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarned);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, f);
    // Frames of a capture are written one after the other while the next
    // waits: zlib's fastest level writes a 640x360 frame several times
    // faster than its default, for files about a third larger.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; y++) png_write_row(png, rgb + (size_t)y * width * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool moskWritePng(const char *path, int width, int height, const unsigned char *rgb) {
    FILE *f = fopen(path, "wb");
    if (!f) return false;
    errno = 0;
    bool ok = writeRows(f, width, height, rgb);
    int err = errno;
    // Buffered bytes meet a full disk only here.
    if (fclose(f) != 0 && ok) ok = false, err = errno;
    if (ok) return true;
    remove(path);
    errno = err ? err : EIO;
    return false;
}

bool moskReadPng(const char *path, int *width, int *height, std::vector<unsigned char> *rgb) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return false;
    image.format = PNG_FORMAT_RGB;
    rgb->resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    *width = (int)image.width;
    *height = (int)image.height;
    return true;
}
