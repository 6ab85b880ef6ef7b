#include "platform/mp3frames.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

uint32_t headerAt(const unsigned char *p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// The length of the frame that header h starts, header included, as the
// library works it out; 0 when h is no header of a known length (a reserved
// field, or a free-format bit rate).
size_t frameBytes(uint32_t h) {
    if ((h & 0xFFE00000) != 0xFFE00000) return 0;
    const unsigned version = h >> 19 & 3;  // 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5, 1: reserved
    const unsigned layer = 4 - (h >> 17 & 3);
    const unsigned bitrateIndex = h >> 12 & 15, rateIndex = h >> 10 & 3, padding = h >> 9 & 1;
    if (version == 1 || layer == 4 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    // kbit/s by [MPEG 1 or not][layer - 1][bit rate index - 1].
    static const unsigned short kbps[2][3][14] = {
        {{32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static const size_t rates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const size_t rate = rates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const size_t bitrate = (size_t)kbps[mpeg1 ? 0 : 1][layer - 1][bitrateIndex - 1] * 1000;
    if (layer == 1) return (12 * bitrate / rate + padding) * 4;
    const size_t perSlot = layer == 3 && !mpeg1 ? 72 : 144;
    return perSlot * bitrate / rate + padding;
}

// Sync, MPEG version, layer and sampling rate: what the frames of one
// stream share.
bool sameKind(uint32_t a, uint32_t b) {
    const uint32_t kind = 0xFFFE0C00;
    return (a & kind) == (b & kind);
}

bool tagAt(const unsigned char *p, size_t n) {
    return (n >= 3 && (!memcmp(p, "ID3", 3) || !memcmp(p, "TAG", 3))) ||
           (n >= 8 && !memcmp(p, "APETAGEX", 8));
}

struct Scan {
    const unsigned char *data;
    size_t size;
    Mp3Layout *layout;
    size_t fed = 0;
};

// A frame of n bytes at `at` that a frame of its kind follows, or a tag,
// or the end of the data.
bool confirmed(const Scan &s, size_t at, size_t n) {
    const size_t next = at + n;
    if (next > s.size) return false;
    if (next + 4 > s.size) return true;
    const uint32_t following = headerAt(s.data + next);
    return (frameBytes(following) && sameKind(headerAt(s.data + at), following)) ||
           tagAt(s.data + next, s.size - next);
}

// Adds the frame at `at` to the current run; one cut short by the end of
// the data is taken as it stands (the decoder then waits for the rest).
size_t take(Scan &s, size_t at, size_t n) {
    const size_t end = std::min(at + n, s.size);
    s.layout->runs.back().to = end;
    s.fed += end - at;
    return end;
}

}  // namespace

bool mp3FindFrames(const unsigned char *data, size_t size, Mp3Layout *layout) {
    *layout = Mp3Layout{};
    Scan s{data, size, layout};
    size_t at = 0;
    bool inRun = false;
    uint32_t last = 0;          // the header of the frame taken last
    size_t brokeAt = SIZE_MAX;  // where the frames broke off; none before the first
    while (at + 4 <= size) {
        const uint32_t h = headerAt(data + at);
        const size_t n = frameBytes(h);
        if (inRun && n && (sameKind(h, last) || confirmed(s, at, n))) {
            last = h;
            at = take(s, at, n);
            continue;
        }
        if (inRun) brokeAt = at;
        inRun = false;
        if (!n || !confirmed(s, at, n)) {
            at++;
            continue;
        }
        // Junk before the first frame, and tags, are no damage.
        if (brokeAt != SIZE_MAX && !tagAt(data + brokeAt, size - brokeAt))
            layout->gaps.push_back({brokeAt, at, s.fed});
        layout->runs.push_back({at, at});
        inRun = true;
        last = h;
        at = take(s, at, n);
    }
    return !layout->runs.empty();
}
