/*
 * Synthesises the transition and atmosphere sounds and adds them to the mix bus. Riser, swell and
 * wind last exactly as long as the note's gate, whereas the sub drop and impact take their length
 * from tone and ignore the gate. The impact is layered from the sub drop, its own noise blast and
 * the crash voice, all starting on the same frame. Sweeping filters get new coefficients only
 * every 16 or 32 frames, while their state runs on without a break.
 */
#include "voices.h"

#include <algorithm>

void voiceRiser(MixBus &bus, const VoiceNote &n) {
    // Band-passed noise whose centre climbs four octaves, with a saw that
    // glides up an octave; loudness grows towards the end of the gate.
    Rng rngL = rngMake(n.seed), rngR = rngMake(n.seed + 5);
    Svf fl = {0, 0}, fr = {0, 0}, ft = {0, 0};
    SvfCoef c = svfCoef(300.0f, 0.5f), ct = c;
    Osc saw = {0.0};
    double hz = noteHz(n.pitch);
    long len = n.gate;
    for (long i = 0; i < len; i++) {
        float u = (float)i / len;
        // Computing coefficients costs a tan, so they are held for 16 frames. Frame 0 always takes
        // this branch, so the starting values above are replaced before use.
        if (i % 16 == 0) {
            c = svfCoef(250.0f * std::pow(2.0f, 5.0f * u), 0.45f);
            ct = svfCoef(400.0f + 5000.0f * u * u, 0.3f);
        }
        // Stays low for long and then rushes up: 0.16 at half way, close to 1 on the last frame,
        // where it stops without a release.
        float env = u * u * (0.3f + 0.7f * u);
        float l = svfRun(fl, c, rngBipolar(rngL)).bp;
        float r = svfRun(fr, c, rngBipolar(rngR)).bp;
        // Tone sets how much saw is heard; at 0 the riser is noise alone.
        float s = svfRun(ft, ct, oscSaw(saw, hz * std::pow(2.0, u) / kRate)).lp * 0.25f * n.tone;
        float g = env * n.velocity;
        mixBusWrite(bus, n.start + i, (1.4f * l + s) * g, (1.4f * r + s) * g, n.send);
    }
}

void voiceSubDrop(MixBus &bus, const VoiceNote &n) {
    float decay = 0.5f + 1.2f * n.tone;
    long len = (long)(decay * 5.0f * kRate);
    double phase = 0.0;
    double hz = noteHz(n.pitch);
    for (long i = 0; i < len; i++) {
        float t = (float)i / kRate;
        // Two drops are multiplied: a fast one from 2.5 times the pitch for the hit, and a slow
        // one that sinks to 0.55 of the note.
        phase +=
            hz * (0.55 + 0.45 * std::exp(-t / 0.35f)) * (1.0 + 1.5 * std::exp(-t / 0.02f)) / kRate;
        float att = i < 100 ? (float)i / 100.0f : 1.0f;
        float x = softClip(1.3f * (float)std::sin(2.0 * kPi * phase)) * std::exp(-t / decay) * att *
                  n.velocity;
        mixBusWrite(bus, n.start + i, x, x, n.send);
    }
}

void voiceImpact(MixBus &bus, const VoiceNote &n) {
    // A boom, a noise blast whose filter closes, and a crash on top.
    voiceSubDrop(bus, n);

    float decay = 0.35f + 0.6f * n.tone;
    long len = (long)(decay * 6.0f * kRate);
    Rng rngL = rngMake(n.seed + 1), rngR = rngMake(n.seed + 2);
    Svf fl = {0, 0}, fr = {0, 0};
    SvfCoef c = svfCoef(8000.0f, 0.2f);
    for (long i = 0; i < len; i++) {
        float t = (float)i / kRate;
        // The filter closes four times as fast as the level falls, from 9250 Hz towards 250 Hz, so
        // the blast ends as a dull rumble.
        if (i % 16 == 0) c = svfCoef(250.0f + 9000.0f * std::exp(-t / (0.25f * decay)), 0.25f);
        float env = std::exp(-t / decay) * (i < 30 ? (float)i / 30.0f : 1.0f);
        float l = svfRun(fl, c, rngBipolar(rngL)).lp * env;
        float r = svfRun(fr, c, rngBipolar(rngR)).lp * env;
        mixBusWrite(bus, n.start + i, 1.1f * l * n.velocity, 1.1f * r * n.velocity, n.send);
    }

    // Works on a copy, because the crash wants full tone whatever the impact's own, which gives it
    // a 1.5 s decay.
    VoiceNote crash = n;
    crash.tone = 1.0f;
    crash.velocity = 0.8f * n.velocity;
    // An offset the blast has not used, so the layers do not repeat each other's noise.
    crash.seed = n.seed + 3;
    voiceCrash(bus, crash);
}

void voiceSwell(MixBus &bus, const VoiceNote &n) {
    // Render a decaying, filtered chord-and-noise forward, then write it
    // backwards so that it rises into the target and stops dead on it.
    long len = n.gate;
    if (len <= 0) return;
    std::vector<float> l(len), r(len);
    Rng rngL = rngMake(n.seed), rngR = rngMake(n.seed + 9);
    static const double chord[4] = {0.0, 7.0, 12.0, 15.0};
    Osc o[4] = {};
    Svf fl = {0, 0}, fr = {0, 0};
    SvfCoef c = svfCoef(4000.0f, 0.2f);
    // Over the whole length the level falls to e^-4.5, about 1 %, which becomes the quiet start
    // once reversed.
    float decayFrames = len / 4.5f;
    double inc[4];
    for (int k = 0; k < 4; k++) inc[k] = noteHz(n.pitch + chord[k]) / kRate;
    for (long i = 0; i < len; i++) {
        if (i % 16 == 0) c = svfCoef(500.0f + 5000.0f * n.tone * std::exp(-i / decayFrames), 0.2f);
        float chordSum = 0.0f;
        for (int k = 0; k < 4; k++) chordSum += oscSaw(o[k], inc[k]);
        float env = std::exp(-i / decayFrames);
        l[i] = svfRun(fl, c, 0.25f * chordSum + 0.6f * rngBipolar(rngL)).lp * env;
        r[i] = svfRun(fr, c, 0.25f * chordSum + 0.6f * rngBipolar(rngR)).lp * env;
    }
    long fade = std::min<long>(200, len);
    for (long i = 0; i < len; i++) {
        long src = len - 1 - i;
        float g = n.velocity;
        // The reversed start is not quite silent, so 2000 frames, about 45 ms, are faded in. A
        // swell of 2000 frames or fewer skips this.
        if (i < fade * 10 && len > fade * 10) g *= (float)i / (fade * 10);
        mixBusWrite(bus, n.start + i, l[src] * g, r[src] * g, n.send);
    }
}

void voiceWind(MixBus &bus, const VoiceNote &n) {
    Rng rngL = rngMake(n.seed), rngR = rngMake(n.seed + 13);
    Svf fl = {0, 0}, fr = {0, 0};
    SvfCoef c = svfCoef(600.0f, 0.6f);
    long len = n.gate;
    // Limiting each fade to a third of the note keeps the two from overlapping. For a note under
    // three frames both are 0, and neither division below is reached.
    long fadeIn = std::min<long>(len / 3, 3 * kRate);
    long fadeOut = std::min<long>(len / 3, 4 * kRate);
    for (long i = 0; i < len; i++) {
        double t = (double)i / kRate;
        if (i % 32 == 0) {
            // Slow, non-repeating drift from three incommensurate sines.
            double d = 0.5 * std::sin(0.21 * t + 1.0) + 0.3 * std::sin(0.077 * t + 2.0) +
                       0.2 * std::sin(0.5 * t);
            // The weights of d add up to 1, so drift moves the centre by at most 1.5 octaves
            // either way, around a point 1.2 octaves above the note at tone 0 and 3.2 at tone 1.
            c = svfCoef((float)(noteHz(n.pitch) * std::pow(2.0, 1.2 + 1.5 * d + 2.0 * n.tone)),
                        0.55f);
        }
        float g = n.velocity;
        if (i < fadeIn) g *= (float)i / fadeIn;
        if (i > len - fadeOut) g *= (float)(len - i) / fadeOut;
        float l = svfRun(fl, c, rngBipolar(rngL)).bp;
        float r = svfRun(fr, c, rngBipolar(rngR)).bp;
        mixBusWrite(bus, n.start + i, l * g, r * g, n.send);
    }
}
