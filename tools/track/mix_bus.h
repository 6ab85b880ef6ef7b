// The three stereo buses every voice writes into: the dry mix, the reverb
// send and the delay send, plus the kick's side-chain curve. Voices apply
// their own level, pan, sends and ducking as they write, so the whole track
// needs only these buffers in memory.
#pragma once
#include "dsp.h"

struct Send {
    float gain;    // linear
    float pan;     // -1 left .. 1 right
    float reverb;  // send level
    float delay;   // send level
    float duck;    // 0 none .. 1 full side-chain from the kick
};

struct MixBus {
    long frames;
    Stereo dry, reverb, delay;
    // Gain reduction the kick asks for at each frame: 0 none .. 1 silent.
    std::vector<float> duck;
};

void mixBusInit(MixBus &bus, long frames);

// Adds one stereo frame at `index` (ignored outside the track).
inline void mixBusWrite(MixBus &bus, long index, float l, float r, const Send &s) {
    if (index < 0 || index >= bus.frames) return;
    float g = s.gain * (1.0f - s.duck * bus.duck[index]);
    l *= g;
    r *= g;
    bus.dry.l[index] += l;
    bus.dry.r[index] += r;
    if (s.reverb > 0.0f) {
        bus.reverb.l[index] += l * s.reverb;
        bus.reverb.r[index] += r * s.reverb;
    }
    if (s.delay > 0.0f) {
        bus.delay.l[index] += l * s.delay;
        bus.delay.r[index] += r * s.delay;
    }
}

// Writes a mono sample through the send's pan.
inline void mixBusWriteMono(MixBus &bus, long index, float x, const Send &s, float gl, float gr) {
    mixBusWrite(bus, index, x * gl, x * gr, s);
}

// Adds a kick's side-chain dip (fast attack, exponential recovery).
void mixBusAddDuck(MixBus &bus, long start, float depth, float recoverSeconds);
