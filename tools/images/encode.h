// Encoding pictures to file bytes (JPEG through libjpeg-turbo, 24-bit BMP)
// and writing them. Encoding is deterministic: same picture, same bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

using Bytes = std::vector<uint8_t>;

// Baseline JPEG, integer DCT, no chroma subsampling.
Bytes encodeJpeg(const Rgb &img, int quality);
// Bottom-up 24-bit BMP with BITMAPINFOHEADER, as SDL_LoadBMP reads it.
Bytes encodeBmp(const Rgb &img);
// Writes the bytes; on failure returns false with a reason in *error.
bool writeFileBytes(const std::string &path, const Bytes &bytes, std::string *error);
bool readFileBytes(const std::string &path, Bytes *bytes);
// 64-bit FNV-1a, for recognising files the generator wrote.
uint64_t fnv1a(const Bytes &bytes);
