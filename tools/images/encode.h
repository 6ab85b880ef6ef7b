// Encoding pictures to file bytes (JPEG through the tools' kit, 24-bit BMP).
// Encoding is deterministic: same picture, same bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

using Bytes = std::vector<uint8_t>;

// Baseline JPEG, integer DCT, no chroma subsampling (channels rounded to bytes).
Bytes encodeJpeg(const Rgb &img, int quality);
// Bottom-up 24-bit BMP with BITMAPINFOHEADER, as SDL_LoadBMP reads it.
Bytes encodeBmp(const Rgb &img);
bool readFileBytes(const std::string &path, Bytes *bytes);
// 64-bit FNV-1a, for recognising files the generator wrote.
uint64_t fnv1a(const Bytes &bytes);
