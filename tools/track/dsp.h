// Building blocks of the track renderer: time base, noise, oscillators,
// envelopes and filters. Everything is plain state advanced one sample at a
// time, so a render depends only on its inputs (no clocks, no global seeds).
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/toolkit/random.h"

constexpr int kRate = 44100;
constexpr double kBpm = 146.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kBeatSeconds = 60.0 / kBpm;
// One pattern is 16 beats; the whole piece is 49 patterns.
constexpr double kPatternBeats = 16.0;
constexpr double kTrackPatterns = 49.0;

// Sample index of a time given in patterns (the demo's own time unit).
inline long patternToSample(double pattern) {
    return std::lround(pattern * kPatternBeats * kBeatSeconds * kRate);
}
inline long beatsToSamples(double beats) { return std::lround(beats * kBeatSeconds * kRate); }

struct Stereo {
    std::vector<float> l, r;
};
void stereoResize(Stereo &s, size_t frames);

// MIDI note number to Hz (A4 = 69 = 440 Hz).
double noteHz(double midi);
inline float dbToGain(float db) { return std::pow(10.0f, db / 20.0f); }

// Band-limited oscillators (polyBLEP); phase in cycles, inc = Hz / rate.
struct Osc {
    double phase;
};
float oscSaw(Osc &o, double inc);
float oscPulse(Osc &o, double inc, double width);
float oscSine(Osc &o, double inc);

// Attack-decay-sustain-release envelope advanced per sample. Attack is
// linear, decay and release are exponential (time constants in seconds).
struct Adsr {
    float attack, decay, sustain, release;
    float level;
    int stage;  // 0 attack, 1 decay/sustain, 2 release, 3 done
    float attackStep, decayCoef, releaseCoef;
};
Adsr adsrMake(float attack, float decay, float sustain, float release);
float adsrNext(Adsr &e);
void adsrRelease(Adsr &e);

// Zero-delay-feedback state-variable filter (trapezoidal integration):
// stable under fast cutoff sweeps, which the voices use a lot.
struct SvfCoef {
    float g, k, a1, a2, a3;
};
struct Svf {
    float ic1, ic2;
};
struct SvfOut {
    float lp, bp, hp;
};
// resonance 0..1 (1 = self-oscillation edge).
SvfCoef svfCoef(float cutoffHz, float resonance);
inline SvfOut svfRun(Svf &s, const SvfCoef &c, float x) {
    float v3 = x - s.ic2;
    float v1 = c.a1 * s.ic1 + c.a2 * v3;
    float v2 = s.ic2 + c.a2 * s.ic1 + c.a3 * v3;
    s.ic1 = 2.0f * v1 - s.ic1;
    s.ic2 = 2.0f * v2 - s.ic2;
    SvfOut o;
    o.lp = v2;
    o.bp = v1;
    o.hp = x - c.k * v1 - v2;
    return o;
}

// One-pole low-pass, for smoothing and gentle tone shaping.
struct OnePole {
    float z, a;
};
OnePole onePoleMake(float cutoffHz);
inline float onePoleRun(OnePole &f, float x) {
    f.z += f.a * (x - f.z);
    return f.z;
}

// Soft saturation (a rational tanh shape) that reaches exactly 1 at |x| = 3.
inline float softClip(float x) {
    if (x > 3.0f) return 1.0f;
    if (x < -3.0f) return -1.0f;
    float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}
// Constant-power pan, pan in [-1, 1].
void panGains(float pan, float *gl, float *gr);
