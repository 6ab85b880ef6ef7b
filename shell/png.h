// PNG files of pictures.
#pragma once

// Writes width x height RGB bytes (top row first) as a PNG file. Returns
// false when the file cannot be created or written.
bool moskWritePng(const char *path, int width, int height, const unsigned char *rgb);
