// WAV files of 16-bit stereo sound.
#pragma once
#include <cstdint>
#include <cstdio>

// Writes `frames` interleaved stereo 16-bit frames at `rate` Hz as a WAV
// file to f, from its current position. Returns false, with errno telling
// why, on a write error or when the sound is too long for the format
// (4 GiB: EFBIG).
bool moskWriteWav(FILE *f, const int16_t *stereo, int64_t frames, int rate);
