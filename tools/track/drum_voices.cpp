/*
 * Synthesises the drum sounds sample by sample and adds each one to the mix bus from the note's
 * start frame. Every voice derives its length from its decay time, builds its oscillators, filters
 * and noise generators afresh from the note, then runs one loop that shapes, writes and decays. No
 * state outlives a call, so the same note gives the same samples. Hat, ride and crash are settings
 * of one shared metallic generator, and only the tom reads the note's pitch.
 */
#include "voices.h"

#include <algorithm>

static long secondsToFrames(float s) { return (long)(s * kRate); }

void voiceKick(MixBus &bus, const VoiceNote &n) {
    // Sine body with a fast pitch drop for the punch, a short click on top,
    // and a longer tail when tone is high (the heavy sections).
    float decay = 0.17f + 0.22f * n.tone;
    // Five time constants take the body down to e^-5, about 0.7 %, so the end is not heard as a
    // cut. At tone 0 that is 0.85 s.
    long len = secondsToFrames(decay * 5.0f);
    Rng rng = rngMake(n.seed);
    Svf clickFilter = {0, 0};
    SvfCoef clickCoef = svfCoef(3500.0f, 0.1f);
    float ampCoef = std::exp(-1.0f / (decay * kRate));
    float pitchCoef = std::exp(-1.0f / (0.028f * kRate));
    float amp = 1.0f, sweep = 1.0f, click = 1.0f;
    float clickCoefT = std::exp(-1.0f / (0.0035f * kRate));
    double phase = 0.0;
    float gl, gr;
    panGains(n.send.pan, &gl, &gr);
    for (long i = 0; i < len; i++) {
        // Starts at 193 Hz and settles at 53 Hz; the squared term dies twice as fast, which
        // sharpens the very start.
        double hz = 53.0 + 120.0 * sweep + 20.0 * sweep * sweep;
        phase += hz / kRate;
        float body = (float)std::sin(2.0 * kPi * phase);
        // A ramp of 40 frames, about 0.9 ms, avoids a step at the first sample.
        float att = i < 40 ? (float)i / 40.0f : 1.0f;
        float c = svfRun(clickFilter, clickCoef, rngBipolar(rng)).bp * click;
        // Velocity is applied after the clipper, so a softer hit is quieter but equally saturated.
        float x = softClip(1.6f * (body * amp * att + 0.45f * c)) * n.velocity;
        mixBusWriteMono(bus, n.start + i, x, n.send, gl, gr);
        amp *= ampCoef;
        sweep *= pitchCoef;
        click *= clickCoefT;
    }
}

void voiceSnare(MixBus &bus, const VoiceNote &n) {
    float tail = 0.13f + 0.12f * n.tone;
    long len = secondsToFrames(tail * 6.0f);
    // Separate seeds give each side its own noise, while the tonal body is shared and stays
    // centred before panning.
    Rng rngL = rngMake(n.seed), rngR = rngMake(n.seed + 7);
    Svf fl = {0, 0}, fr = {0, 0};
    SvfCoef bp = svfCoef(2600.0f, 0.15f);
    Osc b1 = {0}, b2 = {0};
    float bodyCoef = std::exp(-1.0f / (0.055f * kRate));
    float noiseCoef = std::exp(-1.0f / (tail * kRate));
    float body = 1.0f, noise = 1.0f;
    float gl, gr;
    panGains(n.send.pan, &gl, &gr);
    for (long i = 0; i < len; i++) {
        float t = (float)i / kRate;
        // Both partials start 1.5 times too high and fall within some 10 ms: 277.5 to 185 Hz and
        // 495 to 330 Hz.
        double bend = 1.0 + 0.5 * std::exp(-t / 0.01f);
        float tone = oscSine(b1, 185.0 * bend / kRate) + 0.55f * oscSine(b2, 330.0 * bend / kRate);
        SvfOut ol = svfRun(fl, bp, rngBipolar(rngL));
        SvfOut or_ = svfRun(fr, bp, rngBipolar(rngR));
        float nl = (ol.bp + 0.5f * ol.hp) * noise;
        float nr = (or_.bp + 0.5f * or_.hp) * noise;
        float b = 0.75f * tone * body;
        float l = softClip(1.2f * (b + 0.9f * nl)) * n.velocity;
        float r = softClip(1.2f * (b + 0.9f * nr)) * n.velocity;
        mixBusWrite(bus, n.start + i, l * gl, r * gr, n.send);
        body *= bodyCoef;
        noise *= noiseCoef;
    }
}

void voiceClap(MixBus &bus, const VoiceNote &n) {
    // Three quick bursts then a diffuse tail, like several hands.
    long len = secondsToFrames(0.7f);
    Rng rngL = rngMake(n.seed), rngR = rngMake(n.seed + 3);
    Svf fl = {0, 0}, fr = {0, 0};
    SvfCoef bp = svfCoef(1150.0f, 0.35f);
    float gl, gr;
    panGains(n.send.pan, &gl, &gr);
    for (long i = 0; i < len; i++) {
        float t = (float)i / kRate;
        float env = 0.0f;
        // Bursts start at 0, 10.5 and 21 ms. Taking the maximum instead of the sum keeps the
        // envelope at or below 1 where they overlap.
        for (int k = 0; k < 3; k++) {
            float tk = t - 0.0105f * k;
            if (tk >= 0.0f && tk < 0.03f) env = std::max(env, std::exp(-tk / 0.0045f));
        }
        // The tail begins with the third burst but lower, and at tone 0 overtakes it about 1.7 ms
        // later.
        if (t >= 0.021f)
            env = std::max(env, 0.7f * std::exp(-(t - 0.021f) / (0.09f + 0.08f * n.tone)));
        float l = svfRun(fl, bp, rngBipolar(rngL)).bp * env;
        float r = svfRun(fr, bp, rngBipolar(rngR)).bp * env;
        mixBusWrite(bus, n.start + i, 2.2f * l * gl * n.velocity, 2.2f * r * gr * n.velocity,
                    n.send);
    }
}

// Six detuned square partials, the classic metallic hat source.
static float metal(Osc *o, double base) {
    static const double ratios[6] = {1.0, 1.4471, 1.6170, 1.9265, 2.5028, 2.6637};
    float s = 0.0f;
    for (int k = 0; k < 6; k++) {
        double inc = base * ratios[k] / kRate;
        o[k].phase += inc;
        // One subtraction is enough because the increments stay far below 1: the largest, from the
        // ride's base of 530 Hz, is about 0.032.
        if (o[k].phase >= 1.0) o[k].phase -= 1.0;
        s += o[k].phase < 0.5 ? 1.0f : -1.0f;
    }
    return s * (1.0f / 6.0f);
}

// Mixes the square partials, equal on both sides, with noise and high-passes the result. The
// callers differ only in base pitch, cutoff, decay, noise share and stereo width.
static void metallicNoise(MixBus &bus, const VoiceNote &n, double base, float cutoff, float decay,
                          float noiseMix, float width) {
    // Stop at -40 dB, fading the last fifth so the cut is inaudible.
    long len = secondsToFrames(decay * 4.6f);
    long fadeFrom = len * 4 / 5;
    Osc o[6] = {};
    Rng rngL = rngMake(n.seed), rngR = rngMake(n.seed + 11);
    Svf hl = {0, 0}, hr = {0, 0}, hl2 = {0, 0}, hr2 = {0, 0};
    SvfCoef hp = svfCoef(cutoff, 0.2f);
    float coef = std::exp(-1.0f / (decay * kRate));
    float env = 1.0f;
    float gl, gr;
    panGains(n.send.pan, &gl, &gr);
    for (long i = 0; i < len; i++) {
        float m = metal(o, base);
        // width blends the right channel's noise from the left's to its own
        float nl = rngBipolar(rngL), nr = rngBipolar(rngR);
        float l = m * (1.0f - noiseMix) + noiseMix * nl;
        float r = m * (1.0f - noiseMix) + noiseMix * (width * nr + (1.0f - width) * nl);
        // Two filters in series double the slope. They share coefficients, but each needs its own
        // state.
        l = svfRun(hl2, hp, svfRun(hl, hp, l).hp).hp;
        r = svfRun(hr2, hp, svfRun(hr, hp, r).hp).hp;
        float att = i < 60 ? (float)i / 60.0f : 1.0f;
        float g = env * att * n.velocity;
        // Falls linearly to 1 / (len - fadeFrom) on the last frame. The divisor cannot be zero,
        // since i lies between fadeFrom and len.
        if (i > fadeFrom) g *= (float)(len - i) / (len - fadeFrom);
        mixBusWrite(bus, n.start + i, l * g * gl, r * g * gr, n.send);
        env *= coef;
    }
}

void voiceHat(MixBus &bus, const VoiceNote &n) {
    // Squaring gives finer control over short, closed hats: tone 0 gives 28 ms, 0.5 gives 78 ms
    // and 1 gives 228 ms.
    float decay = 0.028f + 0.2f * n.tone * n.tone;
    metallicNoise(bus, n, 410.0, 7200.0f, decay, 0.45f, 0.3f);
}

void voiceRide(MixBus &bus, const VoiceNote &n) {
    metallicNoise(bus, n, 530.0, 5200.0f, 0.22f + 0.3f * n.tone, 0.25f, 0.5f);
}

void voiceCrash(MixBus &bus, const VoiceNote &n) {
    metallicNoise(bus, n, 460.0, 3800.0f, 0.6f + 0.9f * n.tone, 0.7f, 0.9f);
}

void voiceTom(MixBus &bus, const VoiceNote &n) {
    float decay = 0.18f + 0.2f * n.tone;
    long len = secondsToFrames(decay * 5.0f);
    Rng rng = rngMake(n.seed);
    Svf f = {0, 0};
    SvfCoef lp = svfCoef(1800.0f, 0.1f);
    double hz = noteHz(n.pitch);
    double phase = 0.0;
    float coef = std::exp(-1.0f / (decay * kRate));
    float env = 1.0f;
    float gl, gr;
    panGains(n.send.pan, &gl, &gr);
    for (long i = 0; i < len; i++) {
        float t = (float)i / kRate;
        // The pitch starts at 1.6 times the note and drops onto it with a 30 ms time constant.
        phase += hz * (1.0 + 0.6 * std::exp(-t / 0.03f)) / kRate;
        float body = (float)std::sin(2.0 * kPi * phase);
        float noise = svfRun(f, lp, rngBipolar(rng)).lp * std::exp(-t / 0.02f);
        // The cubed sine adds a third harmonic, which gives the drum some edge before clipping.
        float x =
            softClip(1.4f * (body + 0.5f * body * body * body + 0.4f * noise) * env) * n.velocity;
        mixBusWriteMono(bus, n.start + i, x, n.send, gl, gr);
        env *= coef;
    }
}
