/*
 * Holds the oscillators, envelope and filter set-up that the voices and effects run on. The make
 * and coefficient functions turn seconds and Hz into per-sample values at kRate; the per-sample
 * functions then advance only the state the caller passes in.
 */
#include "dsp.h"

void stereoResize(Stereo &s, size_t frames) {
    s.l.assign(frames, 0.0f);
    s.r.assign(frames, 0.0f);
}

double noteHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// Residual that removes the aliasing step of a discontinuity at phase 0.
static inline double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

static inline void oscAdvance(Osc &o, double inc) {
    o.phase += inc;
    // Taking off the floor keeps phase in [0, 1) even when inc exceeds 1.
    if (o.phase >= 1.0) o.phase -= std::floor(o.phase);
}

float oscSaw(Osc &o, double inc) {
    double v = 2.0 * o.phase - 1.0 - polyBlep(o.phase, inc);
    oscAdvance(o, inc);
    return (float)v;
}

float oscPulse(Osc &o, double inc, double width) {
    double v = o.phase < width ? 1.0 : -1.0;
    v += polyBlep(o.phase, inc);
    // Shifts the phase so that the falling edge sits at 0 for polyBlep: width 0.25 and phase 0.1
    // give 0.85.
    double t2 = o.phase - width;
    if (t2 < 0.0) t2 += 1.0;
    v -= polyBlep(t2, inc);
    oscAdvance(o, inc);
    return (float)v;
}

float oscSine(Osc &o, double inc) {
    float v = (float)std::sin(2.0 * kPi * o.phase);
    oscAdvance(o, inc);
    return v;
}

static float timeCoef(float seconds) {
    if (seconds <= 0.0f) return 0.0f;
    return std::exp(-1.0f / (seconds * kRate));
}

Adsr adsrMake(float attack, float decay, float sustain, float release) {
    Adsr e;
    e.attack = attack;
    e.decay = decay;
    e.sustain = sustain;
    e.release = release;
    e.level = 0.0f;
    e.stage = 0;
    e.attackStep = attack > 0.0f ? 1.0f / (attack * kRate) : 1.0f;
    e.decayCoef = timeCoef(decay);
    e.releaseCoef = timeCoef(release);
    return e;
}

float adsrNext(Adsr &e) {
    switch (e.stage) {
    case 0:
        e.level += e.attackStep;
        if (e.level >= 1.0f) {
            e.level = 1.0f;
            e.stage = 1;
        }
        break;
    case 1:
        // Approaches sustain without ever leaving this stage; only adsrRelease moves the envelope
        // on.
        e.level = e.sustain + (e.level - e.sustain) * e.decayCoef;
        break;
    case 2:
        e.level *= e.releaseCoef;
        // An exponential never reaches zero, so the release is ended at -60 dB.
        if (e.level < 1e-3f) {
            e.level = 0.0f;
            e.stage = 3;
        }
        break;
    default:
        e.level = 0.0f;
        break;
    }
    return e.level;
}

void adsrRelease(Adsr &e) {
    // The release starts from the current level, even in mid-attack, and a finished envelope stays
    // finished.
    if (e.stage < 2) e.stage = 2;
}

SvfCoef svfCoef(float cutoffHz, float resonance) {
    float f = cutoffHz;
    if (f < 10.0f) f = 10.0f;
    // tan grows without bound towards half the sample rate, so the cutoff stops at 19845 Hz.
    if (f > 0.45f * kRate) f = 0.45f * kRate;
    SvfCoef c;
    c.g = std::tan((float)kPi * f / kRate);
    // resonance 0 -> Q 0.5, towards 1 -> very high Q
    float q = 0.5f / (1.0f - 0.98f * resonance);
    c.k = 1.0f / q;
    c.a1 = 1.0f / (1.0f + c.g * (c.g + c.k));
    c.a2 = c.g * c.a1;
    c.a3 = c.g * c.a2;
    return c;
}

OnePole onePoleMake(float cutoffHz) {
    OnePole f;
    f.z = 0.0f;
    f.a = 1.0f - std::exp(-2.0f * (float)kPi * cutoffHz / kRate);
    return f;
}

void panGains(float pan, float *gl, float *gr) {
    // Maps pan to 0..pi/2. The centre gives gain 1 on both sides, a hard side 1.414 and 0.
    float a = (pan + 1.0f) * 0.25f * (float)kPi;
    *gl = std::cos(a) * 1.41421356f;
    *gr = std::sin(a) * 1.41421356f;
}
