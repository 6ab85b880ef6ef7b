/*
 * Renders one pitched note per call, frame by frame, into the mix bus from n.start on. Oscillators
 * feed a low-pass filter whose cutoff moves during the note, then an amplitude envelope scaled by
 * velocity; the bell uses modulated sines instead. Bass, pad and lead hold for n.gate frames and
 * then release, while pluck, bell and stab ignore the gate and fade at their own rate. Phases,
 * filter memory and envelopes are locals, so overlapping notes share none of them.
 */
#include "voices.h"

#include <algorithm>

// Filter coefficients are refreshed every few frames: the sweeps are slow
// next to that, and tan() per frame per voice would dominate the render.
constexpr int kCoefEvery = 16;

// Frequency ratio for an offset in cents, 1200 to the octave: 7 gives about 1.00405, -1200 gives
// 0.5.
static double cents(double c) { return std::pow(2.0, c / 1200.0); }

void voiceBass(MixBus &bus, const VoiceNote &n) {
    double hz = noteHz(n.pitch);
    Rng rng = rngMake(n.seed);
    Osc a = {rngUnit(rng)}, b = {rngUnit(rng)}, sub = {0.0};
    Svf f = {0, 0};
    SvfCoef c = svfCoef(200.0f, 0.3f);
    Adsr amp = adsrMake(0.002f, 0.25f, 0.85f, 0.035f);
    float fenv = 1.0f;
    float fcoef = std::exp(-1.0f / (0.085f * kRate));
    long len = n.gate + kRate / 4;
    double incA = hz * cents(7) / kRate, incB = hz * cents(-7) / kRate;
    float gl, gr;
    panGains(n.send.pan, &gl, &gr);
    for (long i = 0; i < len; i++) {
        if (i == n.gate) adsrRelease(amp);
        // Frame 0 passes this test, so the sweep is in force from the first sample. At tone 0.5
        // the cutoff starts at 70 + 1100 * 1.2 = 1390 and sinks towards 70 + 1100 * 0.2 = 290.
        if (i % kCoefEvery == 0)
            c = svfCoef(70.0f + (150.0f + 1900.0f * n.tone) * (0.2f + fenv), 0.32f);
        float s = oscSaw(a, incA) + oscSaw(b, incB);
        float lp = svfRun(f, c, 0.5f * s).lp;
        float e = adsrNext(amp);
        // The sub joins after the filter and the clipper, so tone and drive leave its level alone.
        float x = (softClip(1.8f * lp) + 0.4f * oscSine(sub, hz / kRate)) * e * n.velocity;
        mixBusWriteMono(bus, n.start + i, x, n.send, gl, gr);
        fenv *= fcoef;
        if (amp.stage == 3) break;
    }
}

void voicePad(MixBus &bus, const VoiceNote &n) {
    static const double detune[5] = {-13.0, -5.0, 0.0, 6.0, 12.0};
    // Paired with detune by index: voices next to each other in pitch sit apart in the stereo
    // field, and the outer two are widest.
    static const float pans[5] = {-0.9f, 0.45f, 0.0f, -0.45f, 0.9f};
    double hz = noteHz(n.pitch);
    Rng rng = rngMake(n.seed);
    Osc o[5];
    float pl[5], pr[5];
    double inc[5];
    for (int k = 0; k < 5; k++) {
        o[k].phase = rngUnit(rng);
        inc[k] = hz * cents(detune[k]) / kRate;
        panGains(pans[k], &pl[k], &pr[k]);
    }
    // One filter per channel, because each keeps its own signal history; the coefficients are
    // shared.
    Svf fl = {0, 0}, fr = {0, 0};
    SvfCoef c = svfCoef(500.0f, 0.2f);
    // The hall carries the long tail; the voice itself lets go in ~2 s.
    Adsr amp = adsrMake(0.7f, 1.2f, 0.8f, 0.4f);
    long len = n.gate + 3 * kRate;
    double lfoPhase = rngUnit(rng);
    float base = 250.0f + 4200.0f * n.tone * n.tone;
    for (long i = 0; i < len; i++) {
        if (i == n.gate) adsrRelease(amp);
        if (i % kCoefEvery == 0) {
            // One cycle lasts about 7.7 s. At tone 0.5 base is 1300, so the cutoff drifts between
            // 1040 and 1560.
            float lfo = (float)std::sin(2.0 * kPi * (lfoPhase + 0.13 * i / kRate));
            c = svfCoef(base * (1.0f + 0.2f * lfo), 0.18f);
        }
        float l = 0.0f, r = 0.0f;
        for (int k = 0; k < 5; k++) {
            float s = oscSaw(o[k], inc[k]);
            l += s * pl[k];
            r += s * pr[k];
        }
        float e = adsrNext(amp) * n.velocity * 0.2f;
        l = svfRun(fl, c, l).lp * e;
        r = svfRun(fr, c, r).lp * e;
        mixBusWrite(bus, n.start + i, l, r, n.send);
        if (amp.stage == 3) break;
    }
}

void voiceLead(MixBus &bus, const VoiceNote &n) {
    double hz = noteHz(n.pitch);
    Rng rng = rngMake(n.seed);
    Osc a = {rngUnit(rng)}, b = {rngUnit(rng)}, p = {rngUnit(rng)};
    Svf f = {0, 0};
    SvfCoef c = svfCoef(1000.0f, 0.3f);
    Adsr amp = adsrMake(0.006f, 0.5f, 0.7f, 0.22f);
    float fenv = 1.0f;
    float fcoef = std::exp(-1.0f / (0.3f * kRate));
    long len = n.gate + kRate * 2;
    const double detuneUp = cents(9);
    float gl, gr;
    panGains(n.send.pan, &gl, &gr);
    for (long i = 0; i < len; i++) {
        if (i == n.gate) adsrRelease(amp);
        float t = (float)i / kRate;
        // No vibrato for the first 0.2 s, then a linear rise to 0.22 semitone at 0.7 s; at 0.45 s
        // it is 0.11.
        float vibDepth = t < 0.2f ? 0.0f : std::min((t - 0.2f) * 2.0f, 1.0f) * 0.22f;
        // 2^(x/12) ~ 1 + x ln2/12 for the fraction of a semitone used here
        double v = 1.0 + 0.057762265 * vibDepth * std::sin(2.0 * kPi * 5.3 * t);
        if (i % kCoefEvery == 0)
            c = svfCoef(350.0f + 5200.0f * n.tone * (0.35f + 0.65f * fenv), 0.3f);
        // All three oscillators derive their step from inc, so they bend together; the pulse at
        // half the step sounds an octave lower.
        double inc = hz * v / kRate;
        float s = 0.5f * oscSaw(a, inc) + 0.35f * oscSaw(b, inc * detuneUp) +
                  0.3f * oscPulse(p, inc * 0.5, 0.35);
        float x = softClip(1.3f * svfRun(f, c, s).lp) * adsrNext(amp) * n.velocity;
        mixBusWriteMono(bus, n.start + i, x, n.send, gl, gr);
        fenv *= fcoef;
        if (amp.stage == 3) break;
    }
}

void voicePluck(MixBus &bus, const VoiceNote &n) {
    double hz = noteHz(n.pitch);
    Rng rng = rngMake(n.seed);
    Osc a = {rngUnit(rng)}, p = {rngUnit(rng)};
    Svf f = {0, 0};
    SvfCoef c = svfCoef(1000.0f, 0.35f);
    float fenv = 1.0f, amp = 1.0f;
    float fcoef = std::exp(-1.0f / (0.07f * kRate));
    float acoef = std::exp(-1.0f / (0.2f * kRate));
    // Six time constants of amp: the level has fallen to about 0.0025 when the loop stops, so no
    // release stage is needed.
    long len = (long)(1.2f * kRate);
    float gl, gr;
    panGains(n.send.pan, &gl, &gr);
    for (long i = 0; i < len; i++) {
        if (i % kCoefEvery == 0) c = svfCoef(250.0f + 6500.0f * n.tone * fenv, 0.35f);
        double inc = hz / kRate;
        float s = oscSaw(a, inc) + 0.5f * oscPulse(p, inc * 2.0, 0.5);
        float att = i < 30 ? (float)i / 30.0f : 1.0f;
        float x = svfRun(f, c, s).lp * amp * att * n.velocity * 0.7f;
        mixBusWriteMono(bus, n.start + i, x, n.send, gl, gr);
        fenv *= fcoef;
        amp *= acoef;
    }
}

void voiceBell(MixBus &bus, const VoiceNote &n) {
    // Two-operator FM: an inharmonic ratio and a fading index give the
    // struck-metal attack that settles into a pure tone.
    double hz = noteHz(n.pitch);
    // tone sets the ring time here, not a cutoff: 0.5 gives 2.5 s to 1/e and a 12.5 s note, five
    // time constants long.
    float decay = 1.4f + 2.2f * n.tone;
    long len = (long)(decay * 5.0f * kRate);
    double pc = 0.0, pm = 0.0, pp = 0.0;
    float gl, gr;
    panGains(n.send.pan, &gl, &gr);
    for (long i = 0; i < len; i++) {
        float t = (float)i / kRate;
        // Falls from 2.45 towards 0.25, so a trace of the modulation remains through the tail.
        float index = 2.2f * std::exp(-t / 0.35f) + 0.25f;
        pm += 3.5 * hz / kRate;
        pc += hz / kRate;
        pp += 2.76 * hz / kRate;
        float x = (float)std::sin(2.0 * kPi * pc + index * std::sin(2.0 * kPi * pm)) *
                  std::exp(-t / decay);
        x += 0.25f * (float)std::sin(2.0 * kPi * pp) * std::exp(-t / 0.3f);
        float att = i < 80 ? (float)i / 80.0f : 1.0f;
        mixBusWriteMono(bus, n.start + i, 0.5f * x * att * n.velocity, n.send, gl, gr);
    }
}

void voiceStab(MixBus &bus, const VoiceNote &n) {
    // A short, driven, band-limited saw cluster: a punch in the low mids.
    double hz = noteHz(n.pitch);
    Rng rng = rngMake(n.seed);
    Osc o[3] = {{rngUnit(rng)}, {rngUnit(rng)}, {rngUnit(rng)}};
    Svf fl = {0, 0}, fr = {0, 0};
    SvfCoef c = svfCoef(1000.0f, 0.25f);
    float fenv = 1.0f, amp = 1.0f;
    float fcoef = std::exp(-1.0f / (0.12f * kRate));
    float acoef = std::exp(-1.0f / ((0.16f + 0.3f * n.tone) * kRate));
    // tone lengthens the stab: 0.5 gives a time constant of 0.31 s and, at six of them, 1.86 s in
    // total.
    long len = (long)((0.16f + 0.3f * n.tone) * 6.0f * kRate);
    const double incLow = hz * cents(-10) / kRate, incHigh = hz * cents(10) / kRate;
    for (long i = 0; i < len; i++) {
        if (i % kCoefEvery == 0) c = svfCoef(300.0f + 2400.0f * fenv, 0.25f);
        float s0 = oscSaw(o[0], incLow);
        float s1 = oscSaw(o[1], hz / kRate);
        float s2 = oscSaw(o[2], incHigh);
        // The low saw goes only left and the high one only right; the middle saw feeds both sides.
        float l = svfRun(fl, c, s0 + 0.7f * s1).lp;
        float r = svfRun(fr, c, s2 + 0.7f * s1).lp;
        float att = i < 60 ? (float)i / 60.0f : 1.0f;
        float g = amp * att * n.velocity;
        // Clipping comes before the gain, so the drive stays the same at every velocity and
        // throughout the fade.
        mixBusWrite(bus, n.start + i, softClip(1.5f * l) * g, softClip(1.5f * r) * g, n.send);
        fenv *= fcoef;
        amp *= acoef;
    }
}
