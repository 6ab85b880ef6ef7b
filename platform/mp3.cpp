// Whole-file MP3 decoding with libmpg123, from memory.
#include <mpg123.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/sound.h"

void platSoundFreePcm(PlatPcm *pcm) {
    free(pcm->samples);
    pcm->samples = nullptr;
    pcm->frames = 0;
}

// Grows the sample buffer to hold at least `frames` frames.
static bool reserveFrames(PlatPcm *pcm, int64_t *capacity, int64_t frames) {
    if (frames <= *capacity) return true;
    int64_t grown = std::max<int64_t>(frames, *capacity * 2);
    void *p = realloc(pcm->samples, (size_t)grown * 4);
    if (!p) return false;
    pcm->samples = (int16_t *)p;
    *capacity = grown;
    return true;
}

int platSoundDecode(const unsigned char *data, size_t size, PlatPcm *out) {
    out->samples = nullptr;
    out->frames = 0;
    if (!data || size == 0) return PlatSoundBadFormat;

    mpg123_init();
    int err = 0;
    mpg123_handle *mh = mpg123_new(nullptr, &err);
    if (!mh) return PlatSoundNoMemory;
    // Gapless: encoder delay and padding are cut, so the decoded length is
    // the encoder's input and positions are sample-accurate.
    mpg123_param(mh, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    mpg123_format_none(mh);
    mpg123_format(mh, platSoundRate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(mh) != MPG123_OK || mpg123_feed(mh, data, size) != MPG123_OK) {
        mpg123_delete(mh);
        return PlatSoundNoMemory;
    }

    int64_t capacity = 0;
    const int64_t chunk = 16384;
    int code = PlatSoundOk;
    bool sized = false;
    while (code == PlatSoundOk) {
        // Once the stream is open the tag (if any) tells the exact length.
        if (!sized && out->frames > 0) {
            sized = true;
            off_t length = mpg123_length(mh);
            if (length > 0 && !reserveFrames(out, &capacity, (int64_t)length + chunk)) {
                code = PlatSoundNoMemory;
                break;
            }
        }
        if (!reserveFrames(out, &capacity, out->frames + chunk)) {
            code = PlatSoundNoMemory;
            break;
        }
        size_t done = 0;
        // The first read reports the format and gives no data.
        int r = mpg123_read(mh, (unsigned char *)(out->samples + 2 * out->frames),
                            (size_t)chunk * 4, &done);
        out->frames += (int64_t)(done / 4);
        if (r == MPG123_OK || r == MPG123_NEW_FORMAT) continue;
        // NEED_MORE: all input used. An error after good frames is junk
        // after the music (a stray tag, a cut-off last frame): keep what
        // was decoded. No frame at all: not an MP3.
        break;
    }
    mpg123_delete(mh);
    if (code == PlatSoundOk && out->frames == 0) code = PlatSoundBadFormat;
    if (code != PlatSoundOk) {
        platSoundFreePcm(out);
        return code;
    }
    if (void *fitted = realloc(out->samples, (size_t)out->frames * 4))
        out->samples = (int16_t *)fitted;
    return code;
}
