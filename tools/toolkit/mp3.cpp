/*
 * Encodes float samples to a constant bit rate MP3 in memory. An encoder handle is opened from the
 * settings, fed in chunks, flushed and closed, and then the info frame is written over the start
 * of the output. A failing step travels back as a constant string, with null meaning success.
 */
#include "tools/toolkit/mp3.h"

#include <algorithm>
#include <cstring>
#include <lame/lame.h>

namespace {

// Returns a handle the caller must close, or null; if LAME refuses the settings, the handle is
// closed here.
lame_global_flags *openEncoder(const Mp3Settings &s) {
    lame_global_flags *gf = lame_init();
    if (!gf) return nullptr;
    lame_set_in_samplerate(gf, s.sampleRate);
    lame_set_out_samplerate(gf, s.sampleRate);
    lame_set_num_channels(gf, s.channels);
    lame_set_mode(gf, s.channels == 1 ? MONO : JOINT_STEREO);
    lame_set_VBR(gf, vbr_off);
    lame_set_brate(gf, s.kbps);
    lame_set_quality(gf, s.quality);
    // No ID3 tag at all: nothing in the file may depend on when it was made.
    lame_set_write_id3tag_automatic(gf, 0);
    lame_set_bWriteVbrTag(gf, 1);
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        return nullptr;
    }
    return gf;
}

// Feeds the input in chunks; returns the failing step, or null.
const char *encodeAll(lame_global_flags *gf, const float *left, const float *right, size_t frames,
                      std::vector<unsigned char> *out) {
    const int chunk = 8192;
    // LAME's worst case for one call is 1.25 times the samples plus 7200 bytes, here 17440.
    std::vector<unsigned char> buf(size_t(1.25 * chunk + 7200));
    for (size_t at = 0; at < frames; at += chunk) {
        // The last chunk may be shorter: 10000 frames go in as 8192 and 1808.
        int n = int(std::min<size_t>(chunk, frames - at));
        int bytes = lame_encode_buffer_ieee_float(gf, left + at, right + at, n, buf.data(),
                                                  int(buf.size()));
        if (bytes < 0) return "lame_encode_buffer_ieee_float failed";
        out->insert(out->end(), buf.begin(), buf.begin() + bytes);
    }
    // LAME holds samples back between calls; without the flush the end of the sound would be lost.
    int bytes = lame_encode_flush(gf, buf.data(), int(buf.size()));
    if (bytes < 0) return "lame_encode_flush failed";
    out->insert(out->end(), buf.begin(), buf.begin() + bytes);
    // The encoder left a placeholder first frame; fill in the info frame.
    unsigned char tag[2880];
    // Comes after the flush because the frame describes the finished stream.
    size_t tagBytes = lame_get_lametag_frame(gf, tag, sizeof tag);
    if (tagBytes > 0 && tagBytes <= out->size()) std::memcpy(out->data(), tag, tagBytes);
    return nullptr;
}

}  // namespace

bool encodeMp3(const float *left, const float *right, size_t frames, const Mp3Settings &settings,
               std::vector<unsigned char> *out, std::string *error) {
    out->clear();
    // Mono callers may pass no right channel, so the pointer arithmetic in encodeAll gets a valid
    // one.
    if (settings.channels == 1) right = left;
    lame_global_flags *gf = openEncoder(settings);
    const char *failed =
        gf ? encodeAll(gf, left, right, frames, out) : "LAME rejected the settings";
    if (gf) lame_close(gf);
    if (!failed) return true;
    // Drops the chunks encoded before the failure.
    out->clear();
    if (error) *error = failed;
    return false;
}
