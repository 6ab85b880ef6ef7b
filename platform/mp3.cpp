// Whole-file MP3 decoding with libmpg123, from memory, converted to the
// output format (platSoundRate, stereo) with its companion resampler
// (libsyn123).
#include <mpg123.h>
#include <syn123.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/mp3frames.h"
#include "platform/sound.h"

void platSoundFreePcm(PlatPcm *pcm) {
    free(pcm->samples);
    pcm->samples = nullptr;
    pcm->frames = 0;
}

namespace {

struct HandleDeleter {
    void operator()(mpg123_handle *h) const { mpg123_delete(h); }
};
struct ResamplerDeleter {
    void operator()(syn123_handle *h) const { syn123_del(h); }
};

// The decoded sound as it grows: stereo frames at platSoundRate.
struct Output {
    PlatPcm *pcm;
    int64_t capacity;
};

// Room for `more` frames past the end, the buffer doubling as it grows (its
// size never comes from what the stream claims). False when the heap refuses.
bool reserve(Output &o, int64_t more) {
    int64_t need = o.pcm->frames + more;
    if (need <= o.capacity) return true;
    int64_t grown = std::max<int64_t>({need, o.capacity * 2, 65536});
    void *p = realloc(o.pcm->samples, (size_t)grown * 4);
    if (!p) return false;
    o.pcm->samples = (int16_t *)p;
    o.capacity = grown;
    return true;
}

// The resampler for streams at other rates. It gives its output at once
// (its delay is a few samples), and n input frames always make
// syn123_resample_total(rate, platSoundRate, n) output frames: the decoded
// length is the file's own time.
struct Resampler {
    std::unique_ptr<syn123_handle, ResamplerDeleter> handle;
    long rate = 0;
    int channels = 0;  // 0: the stream is at the output rate, not resampled
    std::vector<float> in, out;
};

// Takes up the stream's (new) format: the resampler is set up for a float
// stream and left out for one at the output rate.
int followFormat(Resampler &rs, long rate, int channels, int encoding) {
    rs.channels = 0;
    if (encoding != MPG123_ENC_FLOAT_32) return PlatSoundOk;
    if (!rs.handle) {
        int err = 0;
        rs.handle.reset(syn123_new(platSoundRate, 1, MPG123_ENC_FLOAT_32, 0, &err));
        if (!rs.handle) return PlatSoundNoMemory;
    }
    if (syn123_setup_resample(rs.handle.get(), rate, platSoundRate, channels, 0, 0) != SYN123_OK)
        return PlatSoundBadFormat;
    rs.rate = rate;
    rs.channels = channels;
    return PlatSoundOk;
}

int16_t toSample(float v) {
    float s = std::nearbyint(v * 32768.0f);
    return (int16_t)(s < -32768.0f ? -32768.0f : s > 32767.0f ? 32767.0f : s);
}

int addSamples(Resampler &rs, Output &o, const unsigned char *audio, size_t bytes) {
    if (bytes == 0) return PlatSoundOk;
    if (!rs.channels) {
        // 16-bit stereo at the output rate already.
        if (!reserve(o, (int64_t)(bytes / 4))) return PlatSoundNoMemory;
        memcpy(o.pcm->samples + 2 * o.pcm->frames, audio, bytes / 4 * 4);
        o.pcm->frames += (int64_t)(bytes / 4);
        return PlatSoundOk;
    }
    const int ch = rs.channels;
    size_t frames = bytes / (sizeof(float) * ch);
    rs.in.assign((const float *)audio, (const float *)audio + frames * ch);
    rs.out.resize(syn123_resample_count(rs.rate, platSoundRate, frames) * ch);
    size_t made = syn123_resample(rs.handle.get(), rs.out.data(), rs.in.data(), frames);
    if (!reserve(o, (int64_t)made)) return PlatSoundNoMemory;
    int16_t *dst = o.pcm->samples + 2 * o.pcm->frames;
    for (size_t i = 0; i < made; i++) {
        dst[2 * i] = toSample(rs.out[i * ch]);
        dst[2 * i + 1] = toSample(rs.out[i * ch + ch - 1]);
    }
    o.pcm->frames += (int64_t)made;
    return PlatSoundOk;
}

// Gaps this close together are one damaged stretch.
const int64_t damageMergeBytes = 4096;

void noteGaps(const Mp3Layout &layout, PlatDecodeNotes *notes) {
    int64_t lastEnd = -1;
    for (const Mp3Gap &g : layout.gaps) {
        if ((lastEnd < 0 || (int64_t)g.from - lastEnd > damageMergeBytes) &&
            notes->damagedStretches++ == 0)
            notes->firstDamageByte = (int64_t)g.from;
        notes->skippedBytes += (int64_t)(g.to - g.from);
        lastEnd = (int64_t)g.to;
    }
}

// Streams at the output rate decode straight to 16-bit stereo (mono made
// stereo by the library); every other standard MPEG rate, mono or stereo,
// decodes to float for the resampler. The library itself never resamples.
void allowEveryFormat(mpg123_handle *mh) {
    const long *rates;
    size_t count;
    mpg123_rates(&rates, &count);
    mpg123_format_none(mh);
    for (size_t i = 0; i < count; i++) {
        if (rates[i] == platSoundRate)
            mpg123_format(mh, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
        else
            mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    }
}

// Decodes frame after frame until the input is used up. The first frame
// past the first gap (fed after `gapFed` bytes, -1 for none) tells where the
// damage lies in the sound.
int decodeFrames(mpg123_handle *mh, size_t size, int64_t gapFed, Output &out,
                 PlatDecodeNotes *notes) {
    Resampler resampler;
    // An error that repeats without the input moving on must not loop
    // forever: no frame is smaller than 16 bytes.
    const size_t maxErrors = size / 16 + 64;
    size_t errors = 0;
    int code = PlatSoundOk;
    while (code == PlatSoundOk) {
        off_t num;
        unsigned char *audio = nullptr;
        size_t bytes = 0;
        int r = mpg123_decode_frame(mh, &num, &audio, &bytes);
        if (r == MPG123_NEW_FORMAT) {
            // Also mid-stream, where files of other formats were joined.
            long rate;
            int channels, encoding;
            mpg123_getformat(mh, &rate, &channels, &encoding);
            code = followFormat(resampler, rate, channels, encoding);
        } else if (r == MPG123_OK) {
            errors = 0;
            if (gapFed >= 0 && (int64_t)mpg123_framepos(mh) >= gapFed) {
                notes->firstDamageMs = (double)out.pcm->frames * 1000.0 / platSoundRate;
                gapFed = -1;
            }
            code = addSamples(resampler, out, audio, bytes);
        } else if (r == MPG123_ERR) {
            if (mpg123_errcode(mh) == MPG123_OUT_OF_MEM) return PlatSoundNoMemory;
            if (++errors > maxErrors) break;
        } else {
            // NEED_MORE: all input used; DONE.
            break;
        }
    }
    if (gapFed >= 0) notes->firstDamageMs = (double)out.pcm->frames * 1000.0 / platSoundRate;
    return code;
}

// Gives the library the frames found (runs of the file between damaged
// stretches), or the whole file where none were found.
bool feed(mpg123_handle *mh, const unsigned char *data, size_t size, const Mp3Layout &layout) {
    if (layout.runs.empty()) return mpg123_feed(mh, data, size) == MPG123_OK;
    for (const Mp3Run &r : layout.runs)
        if (r.to > r.from && mpg123_feed(mh, data + r.from, r.to - r.from) != MPG123_OK)
            return false;
    return true;
}

}  // namespace

int platSoundDecode(const unsigned char *data, size_t size, PlatPcm *out, PlatDecodeNotes *notes) {
    out->samples = nullptr;
    out->frames = 0;
    PlatDecodeNotes ignored;
    if (!notes) notes = &ignored;
    *notes = PlatDecodeNotes{0, -1, 0, 0};
    if (!data || size == 0) return PlatSoundBadFormat;

    mpg123_init();
    int err = 0;
    std::unique_ptr<mpg123_handle, HandleDeleter> mh(mpg123_new(nullptr, &err));
    if (!mh) return PlatSoundNoMemory;
    // Gapless: encoder delay and padding are cut, so the decoded length is
    // the encoder's input and positions are sample-accurate. Quiet: the
    // library's own messages would only repeat what our report says.
    mpg123_param(mh.get(), MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    allowEveryFormat(mh.get());
    Mp3Layout layout;
    mp3FindFrames(data, size, &layout);
    noteGaps(layout, notes);
    if (mpg123_open_feed(mh.get()) != MPG123_OK || !feed(mh.get(), data, size, layout))
        return PlatSoundNoMemory;

    Output output{out, 0};
    const int64_t gapFed = layout.gaps.empty() ? -1 : (int64_t)layout.gaps[0].fedBefore;
    int code = decodeFrames(mh.get(), size, gapFed, output, notes);
    // No frame at all: not MPEG audio.
    if (code == PlatSoundOk && out->frames == 0) code = PlatSoundBadFormat;
    if (code != PlatSoundOk) {
        platSoundFreePcm(out);
        *notes = PlatDecodeNotes{0, -1, 0, 0};
        return code;
    }
    if (void *fitted = realloc(out->samples, (size_t)out->frames * 4))
        out->samples = (int16_t *)fitted;
    return code;
}
