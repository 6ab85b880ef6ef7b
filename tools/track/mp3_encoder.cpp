/*
 * Feeds the float mix to LAME in chunks and collects the MP3 stream in memory. The calls follow
 * the library's order: settings, lame_init_params, encoding, flush, and last the info frame, which
 * overwrites the start of the stream. After lame_init succeeds, every return path closes the
 * encoder. A failure during encoding leaves a partial stream in `out`, so its contents count only
 * when the result is true.
 */
#include "mp3_encoder.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstring>

bool encodeMp3(const Stereo &pcm, int kbps, std::vector<unsigned char> *out, std::string *error) {
    lame_global_flags *gf = lame_init();
    if (!gf) {
        *error = "lame_init failed";
        return false;
    }
    lame_set_in_samplerate(gf, kRate);
    lame_set_out_samplerate(gf, kRate);
    lame_set_num_channels(gf, 2);
    lame_set_mode(gf, JOINT_STEREO);
    lame_set_VBR(gf, vbr_off);
    lame_set_brate(gf, kbps);
    lame_set_quality(gf, 3);
    // No ID3 tag at all: nothing in the file may depend on when it was made.
    lame_set_write_id3tag_automatic(gf, 0);
    // Makes LAME reserve the first frame for the info tag, at constant bit rate too; the copy at
    // the end relies on that space being there.
    lame_set_bWriteVbrTag(gf, 1);
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        *error = "lame_init_params rejected the settings";
        return false;
    }

    out->clear();
    const int chunk = 8192;
    // LAME's worst-case output size for one call, 1.25 bytes per sample plus 7200: 17440 bytes for
    // a full chunk. The flush reuses the same buffer.
    std::vector<unsigned char> buf((size_t)(1.25 * chunk + 7200));
    size_t frames = pcm.l.size();
    for (size_t at = 0; at < frames; at += chunk) {
        int n = (int)std::min<size_t>(chunk, frames - at);
        // Takes samples scaled to -1 .. 1, and `n` counts samples per channel, not the total of
        // both.
        int bytes = lame_encode_buffer_ieee_float(gf, &pcm.l[at], &pcm.r[at], n, buf.data(),
                                                  (int)buf.size());
        if (bytes < 0) {
            lame_close(gf);
            *error = "lame_encode_buffer_ieee_float failed (" + std::to_string(bytes) + ")";
            return false;
        }
        out->insert(out->end(), buf.begin(), buf.begin() + bytes);
    }
    // The encoder holds back samples between calls, so without the flush the end of the track
    // would be lost.
    int bytes = lame_encode_flush(gf, buf.data(), (int)buf.size());
    if (bytes < 0) {
        lame_close(gf);
        *error = "lame_encode_flush failed";
        return false;
    }
    out->insert(out->end(), buf.begin(), buf.begin() + bytes);

    // The encoder left a placeholder first frame; fill in the info frame.
    unsigned char tag[2880];
    // Fetched after the flush, because the frame records totals such as the padding that are known
    // only once all the audio is encoded.
    size_t tagBytes = lame_get_lametag_frame(gf, tag, sizeof(tag));
    if (tagBytes > 0 && tagBytes <= out->size()) std::memcpy(out->data(), tag, tagBytes);
    lame_close(gf);
    return true;
}
