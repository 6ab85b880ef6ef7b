/*
 * Runs the reverb, the echo and the high-pass over whole stereo buffers in place. Each call starts
 * from silent delay lines and filters, so a buffer has to be processed in one piece. The output
 * keeps the input's length, so any tail beyond the end is dropped.
 */
#include "effects.h"

#include <algorithm>

namespace {

struct Comb {
    std::vector<float> buf;
    size_t pos;
    float store;
};

struct Allpass {
    std::vector<float> buf;
    size_t pos;
};

inline float combRun(Comb &c, float x, float feedback, float damp) {
    float y = c.buf[c.pos];
    // The low-pass sits inside the loop, so high frequencies fade faster with each pass.
    c.store = y * (1.0f - damp) + c.store * damp;
    c.buf[c.pos] = x + c.store * feedback;
    if (++c.pos == c.buf.size()) c.pos = 0;
    return y;
}

inline float allpassRun(Allpass &a, float x) {
    float b = a.buf[a.pos];
    a.buf[a.pos] = x + b * 0.5f;
    if (++a.pos == a.buf.size()) a.pos = 0;
    return b - x;
}

void reverbChannel(std::vector<float> &io, int spread, float feedback, float damp) {
    // Lengths in frames at 44.1 kHz, stretched for a larger hall.
    static const int combLen[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const int apLen[4] = {556, 441, 341, 225};
    const float stretch = 1.25f;
    Comb combs[8];
    Allpass aps[4];
    // Only the combs are stretched: 1116 becomes 1395 frames, or 1418 on the right with its spread
    // of 23.
    for (int k = 0; k < 8; k++)
        combs[k] = {std::vector<float>((size_t)(combLen[k] * stretch) + spread, 0.0f), 0, 0.0f};
    for (int k = 0; k < 4; k++) aps[k] = {std::vector<float>((size_t)apLen[k] + spread, 0.0f), 0};
    // 25 ms pre-delay keeps the attack of the dry sound clear.
    std::vector<float> pre((size_t)(0.025f * kRate), 0.0f);
    size_t prePos = 0;
    for (size_t i = 0; i < io.size(); i++) {
        float x = pre[prePos];
        pre[prePos] = io[i];
        if (++prePos == pre.size()) prePos = 0;
        // Scales the input down, as eight combs with high feedback add up.
        x *= 0.015f;
        float y = 0.0f;
        for (int k = 0; k < 8; k++) y += combRun(combs[k], x, feedback, damp);
        for (int k = 0; k < 4; k++) y = allpassRun(aps[k], y);
        io[i] = y;
    }
}

}  // namespace

void reverbProcess(Stereo &send, float roomSize, float damping) {
    // Has to stay below 1 or the combs would never die away; roomSize 0 to 1 gives 0.7 to 0.98.
    float feedback = 0.7f + 0.28f * roomSize;
    float damp = 0.4f * damping;
    reverbChannel(send.l, 0, feedback, damp);
    reverbChannel(send.r, 23, feedback, damp);
}

void delayProcess(Stereo &send, float seconds, float feedback, float toneHz) {
    // The time must cover at least one frame, since both lines are read at index 0.
    size_t len = (size_t)(seconds * kRate);
    std::vector<float> bl(len, 0.0f), br(len, 0.0f);
    OnePole tl = onePoleMake(toneHz), tr = onePoleMake(toneHz);
    size_t pos = 0;
    for (size_t i = 0; i < send.l.size(); i++) {
        float outL = bl[pos], outR = br[pos];
        // Input enters on the left, each repeat crosses to the other side.
        float inMono = 0.5f * (send.l[i] + send.r[i]);
        // Both outputs were read before these writes, so an impulse sounds on the left after len
        // frames and on the right, filtered and scaled by feedback, after 2 * len.
        bl[pos] = inMono + onePoleRun(tr, outR) * feedback;
        br[pos] = onePoleRun(tl, outL) * feedback;
        if (++pos == len) pos = 0;
        send.l[i] = outL;
        send.r[i] = outR;
    }
}

void highPassProcess(Stereo &s, float cutoffHz) {
    SvfCoef c = svfCoef(cutoffHz, 0.0f);
    Svf fl = {0, 0}, fr = {0, 0};
    for (size_t i = 0; i < s.l.size(); i++) {
        s.l[i] = svfRun(fl, c, s.l[i]).hp;
        s.r[i] = svfRun(fr, c, s.r[i]).hp;
    }
}
