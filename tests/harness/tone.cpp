#include "tone.h"

#include <lame/lame.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

bool writeToneMp3(const std::string &path, double seconds, double hz, double amplitude, int rate,
                  int channels) {
    const long frames = std::lround(seconds * rate);
    std::vector<short> pcm((size_t)frames);
    for (long i = 0; i < frames; i++)
        pcm[(size_t)i] =
            (short)std::lround(32767.0 * amplitude * std::sin(2 * M_PI * hz * i / rate));

    lame_t lame = lame_init();
    if (!lame) return false;
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, rate >= 32000 ? 128 : 64);
    lame_set_quality(lame, 7);
    std::vector<unsigned char> mp3((size_t)(frames * 1.25 + 7200 + 16384));
    int bytes = -1;
    if (lame_init_params(lame) >= 0) {
        int n = lame_encode_buffer(lame, pcm.data(), pcm.data(), (int)frames, mp3.data(),
                                   (int)mp3.size());
        int m = n < 0 ? -1 : lame_encode_flush(lame, mp3.data() + n, (int)mp3.size() - n);
        if (n >= 0 && m >= 0) bytes = n + m;
    }
    // The first frame was written as a placeholder; the real tag carries the
    // encoder delay and padding that gapless decoding needs.
    if (bytes > 0) {
        unsigned char tag[4096];
        size_t tagBytes = lame_get_lametag_frame(lame, tag, sizeof tag);
        if (tagBytes > 0 && tagBytes <= (size_t)bytes) memcpy(mp3.data(), tag, tagBytes);
    }
    lame_close(lame);
    if (bytes <= 0) return false;
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(mp3.data(), 1, (size_t)bytes, f) == (size_t)bytes;
    return fclose(f) == 0 && ok;
}

std::string toneMp3Bytes(double seconds, double hz, double amplitude, int rate, int channels) {
    char path[] = "/tmp/vessels-tone-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return "";
    close(fd);
    std::string bytes;
    if (writeToneMp3(path, seconds, hz, amplitude, rate, channels)) {
        FILE *f = fopen(path, "rb");
        char buf[65536];
        size_t n;
        while (f && (n = fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
        if (f) fclose(f);
    }
    unlink(path);
    return bytes;
}

std::string withClaimedFrameCount(std::string mp3, uint32_t frames) {
    // The tag sits in the first frame: "Xing" or "Info", four flag bytes
    // (bit 0: a frame count follows), then the count, all big-endian.
    for (size_t i = 0; i + 12 <= mp3.size() && i < 512; i++) {
        if (mp3.compare(i, 4, "Xing") != 0 && mp3.compare(i, 4, "Info") != 0) continue;
        if (!(mp3[i + 7] & 1)) break;
        for (int k = 0; k < 4; k++) mp3[i + 8 + k] = (char)(frames >> (24 - 8 * k));
        break;
    }
    return mp3;
}
