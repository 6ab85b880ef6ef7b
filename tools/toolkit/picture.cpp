/*
 * Reads a PNG file into 8-bit RGB rows through libpng's simplified interface, ending the program
 * through toolFail if either step fails.
 */
#include "tools/toolkit/picture.h"

#include <png.h>

#include "tools/toolkit/fail.h"

ToolPicture toolReadPng(const std::string &path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        toolFail("%s: not a readable PNG", path.c_str());
    // Set before the size is computed, as PNG_IMAGE_SIZE depends on it.
    image.format = PNG_FORMAT_RGB;
    ToolPicture p;
    p.w = image.width;
    p.h = image.height;
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr))
        toolFail("%s: %s", path.c_str(), image.message);
    return p;
}
