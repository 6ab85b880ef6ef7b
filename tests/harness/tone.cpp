#include "tone.h"

#include <cmath>
#include <vector>

#include "tools/toolkit/files.h"
#include "tools/toolkit/mp3.h"

bool writeToneMp3(const std::string &path, double seconds, double hz, double amplitude) {
    Mp3Settings mono;
    mono.channels = 1;
    mono.kbps = 128;
    mono.quality = 7;
    const size_t frames = size_t(std::lround(seconds * mono.sampleRate));
    std::vector<float> pcm(frames);
    for (size_t i = 0; i < frames; i++)
        pcm[i] = float(amplitude * std::sin(2 * M_PI * hz * double(i) / mono.sampleRate));
    std::vector<unsigned char> mp3;
    return encodeMp3(pcm.data(), nullptr, frames, mono, &mp3) && writeFileAtomic(path, mp3);
}
