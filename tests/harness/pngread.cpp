/*
 * Reads files back for the tests, decoding PNGs through libpng's simplified API or returning raw
 * bytes.
 */
#include <png.h>

#include <fstream>
#include <sstream>

#include "harness.h"

bool readPng(const std::string &path, Picture *picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Must be set between the two read calls: libpng then converts to four bytes a pixel, matching
    // Rgba.
    image.format = PNG_FORMAT_RGBA;
    picture->w = (int)image.width;
    picture->h = (int)image.height;
    picture->px.resize((size_t)image.width * image.height);
    if (!png_image_finish_read(&image, nullptr, picture->px.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

std::string slurp(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
