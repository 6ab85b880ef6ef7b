/*
 * Builds MP3 fixtures from a generated sine. Both public writers share encodeTone and differ only
 * in where the bytes go, while withClaimedFrameCount edits the info tag of bytes already encoded.
 */
#include "tone.h"

#include <cmath>
#include <vector>

#include "tools/toolkit/files.h"
#include "tools/toolkit/mp3.h"

namespace {

bool encodeTone(double seconds, double hz, double amplitude, int rate, int channels,
                std::vector<unsigned char> *mp3) {
    Mp3Settings settings;
    settings.sampleRate = rate;
    settings.channels = channels;
    settings.kbps = rate >= 32000 ? 128 : 64;
    settings.quality = 7;
    // Rounded to whole samples: 0.5 s at 44100 Hz gives 22050 frames.
    const size_t frames = size_t(std::lround(seconds * rate));
    std::vector<float> pcm(frames);
    for (size_t i = 0; i < frames; i++)
        pcm[i] = float(amplitude * std::sin(2 * M_PI * hz * double(i) / rate));
    // The one buffer serves as both left and right channel.
    return encodeMp3(pcm.data(), pcm.data(), frames, settings, mp3);
}

}  // namespace

bool writeToneMp3(const std::string &path, double seconds, double hz, double amplitude, int rate,
                  int channels) {
    std::vector<unsigned char> mp3;
    return encodeTone(seconds, hz, amplitude, rate, channels, &mp3) && writeFileAtomic(path, mp3);
}

std::string toneMp3Bytes(double seconds, double hz, double amplitude, int rate, int channels) {
    std::vector<unsigned char> mp3;
    if (!encodeTone(seconds, hz, amplitude, rate, channels, &mp3)) return "";
    return std::string(mp3.begin(), mp3.end());
}

std::string withClaimedFrameCount(std::string mp3, uint32_t frames) {
    // The tag sits in the first frame: "Xing" or "Info", four flag bytes
    // (bit 0: a frame count follows), then the count, all big-endian.
    for (size_t i = 0; i + 12 <= mp3.size() && i < 512; i++) {
        if (mp3.compare(i, 4, "Xing") != 0 && mp3.compare(i, 4, "Info") != 0) continue;
        // Without this flag no count follows the flags, so the bytes are left alone.
        if (!(mp3[i + 7] & 1)) break;
        // Most significant byte first: 1000 is written as 00 00 03 E8. The loop bound of i + 12
        // keeps these four bytes inside the string.
        for (int k = 0; k < 4; k++) mp3[i + 8 + k] = (char)(frames >> (24 - 8 * k));
        break;
    }
    return mp3;
}
