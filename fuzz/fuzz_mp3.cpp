// Fuzz target: the MP3 decoder on bytes in memory.
//
// Plain mutations touch a few bytes, inside one frame. The custom mutator
// below also damages whole stretches of several frames (a frame of the
// track is about 840 bytes): overwritten with junk, with zeros, with a copy
// of another part of the stream (frame headers where none belong), or cut
// out, so that the decoder's search for the next good frame is tried over
// long distances too.
#include <cstdint>
#include <cstdlib>
#include <cstring>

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
    } else if (pcm.samples || pcm.frames || code != PlatSoundBadFormat) {
        // Not even refused memory: a few dozen kilobytes decode to a few
        // megabytes at most, so it would mean a size taken from a claim.
        abort();
    }
    platSoundFreePcm(&pcm);
    return 0;
}

#ifdef VESSELS_FUZZ

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize,
                                          unsigned int seed) {
    srand(seed);
    if (rand() % 3 || size < 2048) return LLVMFuzzerMutate(data, size, maxSize);
    // A stretch of one to about five frames.
    const size_t length = 400 + size_t(rand()) % 3800 % (size / 2);
    const size_t at = size_t(rand()) % (size - length);
    switch (rand() % 4) {
    case 0:
        for (size_t i = 0; i < length; i++) data[at + i] = uint8_t(rand());
        break;
    case 1:
        memset(data + at, rand() % 2 ? 0 : 0xFF, length);
        break;
    case 2: {
        const size_t from = size_t(rand()) % (size - length);
        memmove(data + at, data + from, length);
        break;
    }
    default:
        memmove(data + at, data + at + length, size - at - length);
        size -= length;
        break;
    }
    return size;
}

#endif
