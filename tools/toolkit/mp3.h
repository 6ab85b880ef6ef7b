// MP3 encoding (libmp3lame) for the track renderer and the test fixtures.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct Mp3Settings {
    int sampleRate = 44100;  // of the input and of the file
    int channels = 2;        // 1: mono, 2: joint stereo
    int kbps = 256;          // constant bit rate
    int quality = 3;         // LAME's algorithm choice: 0 best and slowest .. 9 fastest
};

// Encodes `frames` samples per channel, floats in [-1, 1]; `right` is not
// read for mono. No ID3 tag, so the bytes depend only on the input and the
// settings. The first frame is the LAME info frame (encoder delay and
// padding), so a gapless decoder returns exactly `frames` frames. On an
// encoder error returns false and, when `error` is given, says which step
// failed.
bool encodeMp3(const float *left, const float *right, size_t frames, const Mp3Settings &settings,
               std::vector<unsigned char> *out, std::string *error = nullptr);
