// Fuzz target: the MP3 decoder on bytes in memory.
#include <cstdint>
#include <cstdlib>

#include "platform/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    PlatPcm pcm;
    PlatDecodeNotes notes;
    int code = platSoundDecode(data, size, &pcm, &notes);
    if (code == PlatSoundOk) {
        if (pcm.frames <= 0 || !pcm.samples) abort();
        // Every sample read, so that a short buffer shows under the sanitizer.
        int64_t sum = 0;
        for (int64_t i = 0; i < 2 * pcm.frames; i++) sum += pcm.samples[i];
        if (sum == INT64_MIN) abort();
        if (notes.damagedStretches < 0 || notes.skippedBytes < 0 ||
            (uint64_t)notes.skippedBytes > size ||
            (notes.damagedStretches > 0 &&
             (notes.firstDamageByte < 0 || (uint64_t)notes.firstDamageByte >= size)))
            abort();
    } else if (pcm.samples || pcm.frames ||
               (code != PlatSoundBadFormat && code != PlatSoundNoMemory)) {
        abort();
    }
    platSoundFreePcm(&pcm);
    return 0;
}
