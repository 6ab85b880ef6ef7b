// PNG files of pictures.
#pragma once

// Writes width x height RGB bytes (top row first) as a PNG file. Returns
// false, with errno telling why, when the file cannot be created or written
// (a file written in part is removed).
bool moskWritePng(const char *path, int width, int height, const unsigned char *rgb);
