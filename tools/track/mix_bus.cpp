/*
 * Sizes the buses for a track and draws each kick's dip into the shared `duck` curve; mixBusWrite
 * reads that curve as it writes, so the dips must be in place before the voices run.
 */
#include "mix_bus.h"

void mixBusInit(MixBus &bus, long frames) {
    bus.frames = frames;
    stereoResize(bus.dry, frames);
    stereoResize(bus.reverb, frames);
    stereoResize(bus.delay, frames);
    bus.duck.assign(frames, 0.0f);
}

void mixBusAddDuck(MixBus &bus, long start, float depth, float recoverSeconds) {
    long attack = kRate / 500;  // 2 ms
    // Five time constants, by which point the dip has decayed to about 0.7 % of `depth` and can be
    // cut off unheard.
    long length = (long)(recoverSeconds * 5.0f * kRate);
    float coef = std::exp(-1.0f / (recoverSeconds * kRate));
    float level = depth;
    for (long i = 0; i < length; i++) {
        long at = start + i;
        if (at < 0 || at >= bus.frames) continue;
        float v = i < attack ? depth * (float)i / attack : level;
        if (i >= attack) level *= coef;
        // Overlapping dips keep the deeper value rather than adding up, so the curve stays within
        // the largest depth asked for.
        if (v > bus.duck[at]) bus.duck[at] = v;
    }
}
