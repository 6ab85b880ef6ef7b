/*
 * Writes 16-bit stereo sound as a 44-byte header followed by the samples. The sizes in the header
 * come from the frame count, so they are known before any sample is written and the file is never
 * sought back into.
 */
#include "shell/wav.h"

#include <cerrno>
#include <vector>

static void put16(unsigned char *p, uint32_t v) {
    p[0] = (unsigned char)(v & 0xff);
    p[1] = (unsigned char)(v >> 8 & 0xff);
}

// Low half first: 0x12345678 becomes the bytes 78 56 34 12.
static void put32(unsigned char *p, uint32_t v) {
    put16(p, v & 0xffff);
    put16(p + 2, v >> 16);
}

static bool writeHeader(FILE *f, uint32_t dataBytes, int rate) {
    const int channels = 2, bytesPerFrame = 4;
    unsigned char h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                           'f', 'm', 't', ' ', 0, 0, 0, 0, 0,   0,   0,   0};
    // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36 plus the data: one frame
    // of 4 bytes gives 40.
    put32(h + 4, 36 + dataBytes);
    put32(h + 16, 16);  // size of the format chunk
    put16(h + 20, 1);   // PCM
    put16(h + 22, channels);
    put32(h + 24, (uint32_t)rate);
    put32(h + 28, (uint32_t)rate * bytesPerFrame);
    put16(h + 32, bytesPerFrame);
    put16(h + 34, 16);
    h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
    put32(h + 40, dataBytes);
    return fwrite(h, sizeof h, 1, f) == 1;
}

bool moskWriteWav(FILE *f, const int16_t *stereo, int64_t frames, int rate) {
    const int64_t dataBytes = frames * 4;
    // Keeps 36 + dataBytes within 32 bits; the longest sound accepted is 1073741814 frames. A
    // negative count is refused with the same error.
    if (frames < 0 || dataBytes > 0xffffffffLL - 36) {
        errno = EFBIG;
        return false;
    }
    if (!writeHeader(f, (uint32_t)dataBytes, rate)) return false;
    // Little-endian whatever the machine, a block at a time.
    std::vector<unsigned char> block(65536);
    const int64_t samples = frames * 2;
    for (int64_t at = 0; at < samples;) {
        size_t n = 0;
        // A full block holds 32768 samples and the last may be shorter; n counts the bytes filled,
        // so only those are written.
        for (; n + 2 <= block.size() && at < samples; n += 2, at++)
            put16(&block[n], (uint16_t)stereo[at]);
        if (fwrite(block.data(), 1, n, f) != n) return false;
    }
    // Buffered bytes may fail only when flushed, so success is reported after that. The caller
    // keeps f open and owns it.
    if (fflush(f) == 0 && !ferror(f)) return true;
    if (!errno) errno = EIO;
    return false;
}
