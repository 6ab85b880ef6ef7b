// PNG files of pictures.
#pragma once
#include <vector>

// Writes width x height RGB bytes (top row first) as a PNG file. Returns
// false, with errno telling why, when the file cannot be created or written
// (a file written in part is removed).
bool moskWritePng(const char *path, int width, int height, const unsigned char *rgb);
// Reads a PNG file as RGB bytes (top row first) into rgb, with its size.
// False when it cannot be read or is no PNG.
bool moskReadPng(const char *path, int *width, int *height, std::vector<unsigned char> *rgb);
