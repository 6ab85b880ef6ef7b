#include "production/walker_step.h"

#include <cmath>
#include <cstring>

#include "shell/screen.h"

static const float pi = 3.14159265358979f;
const float walkerStepLength = 0.001f;
const float footstepLife = 0.3f;

WalkerGait walkerGait(int finalVersion) {
    if (finalVersion) return {-0.02f, 0.05f};
    return {0.0f, 0.00125f};
}

// Leg i's angle increments a[j] = sin(P + 0.01 j^2) A + sin(0.1 j W + Q) B
// + D. The sines are stepped along the leg by angle sums rather than taken
// anew at every joint: the walk takes 1000 steps a pattern.
struct LegWave {
    float sinP, cosP, amp1;
    float sinQ, cosQ, sinStep, cosStep, amp2;
    float drift;
};

static LegWave legWave(const float *r, int i, float t) {
    LegWave w;
    sincosf(t * (3.0f * r[0] + 8.0f), &w.sinP, &w.cosP);
    w.amp1 = 0.05f * r[4] + 0.05f;
    sincosf(11.7f * t, &w.sinQ, &w.cosQ);
    sincosf(0.1f * cosf(t * (2.0f * r[1] + 6.12947f)), &w.sinStep, &w.cosStep);
    w.amp2 = 0.05f * r[5] + 0.02f;
    w.drift = (cosf(6.0f * t * r[2] + 5.5f * (float)i) + 0.5f + r[3]) * (0.01f * r[6] + 0.01f);
    return w;
}

// sin and cos of 0.01 j^2 for every joint.
struct JointPhases {
    float s[walkerJointCount], c[walkerJointCount];
    JointPhases() {
        for (int j = 0; j < walkerJointCount; j++) sincosf(0.01f * (float)(j * j), &s[j], &c[j]);
    }
};
static const JointPhases jointPhases;

// Leg i's direction about the body axis and where its ground lies: c is the
// body's offset along the leg, the contact line is at c + 0.8.
struct LegFrame {
    float k, l, c;
};

// A joint of leg i past the contact line: a falling one strikes (raising b
// and, when the slot is free, a puff); every one is held on the line and
// pushes the body back. Returns the new b.
static float groundContact(int i, int j, float tau, const LegFrame &g, float b, float sums[3]) {
    LegState &leg = walkerLegs[i];
    float *p = leg.joints[j];
    const float k = g.k, l = g.l;
    const float previousY = leg.previousJoints[j][1];
    if (p[1] < previousY) {
        b = fmaxf(b, 2.45f * (previousY - p[1]));
        if (!footstepActive[i]) {
            float *f = footsteps[i];
            f[0] = 9.0f * p[0] * k;
            f[1] = 9.0f * p[1];
            f[2] = 9.0f * p[0] * l;
            f[3] = tau;
            f[4] = travelled;
            footstepActive[i] = 1;
        }
    }
    const float e = g.c - 1.0f, x = p[0];
    p[0] = g.c + 0.8f;
    sums[0] += e * (k * x - l * p[2]);
    sums[1] += e * p[1];
    sums[2] += e * (l * x + k * p[2]);
    return b;
}

// Poses leg i for time tau joint by joint from its root; returns the new b.
static float stepLeg(int i, float tau, float b, float sums[3]) {
    LegState &leg = walkerLegs[i];
    const float theta = 2.0f * pi * (float)i * 0.125f;
    LegFrame g;
    g.k = cosf(theta);
    g.l = sinf(theta);
    g.c = g.k * bodyOffset[0] - g.l * bodyOffset[2];
    const float ground = g.c + 0.8f;
    const LegWave w = legWave(leg.params, i, tau + 0.1f * leg.params[0]);
    float(*p)[3] = leg.joints;
    p[0][0] = p[0][1] = p[0][2] = 0.0f;
    float h = 0.0f, length = 0.0f;
    float sinWave = w.sinQ, cosWave = w.cosQ;  // of 0.1 j W + Q
    for (int j = 1; j < walkerJointCount; j++) {
        const float next = sinWave * w.cosStep + cosWave * w.sinStep;
        cosWave = cosWave * w.cosStep - sinWave * w.sinStep;
        sinWave = next;
        const float first = w.sinP * jointPhases.c[j] + w.cosP * jointPhases.s[j];
        float a = first * w.amp1 + sinWave * w.amp2 + w.drift;
        leg.increments[j] = a;
        h = fmaxf(h + a, 0.01f * (float)j);
        length += 0.029411765f;
        float down, out;
        sincosf(h - pi / 2, &down, &out);
        p[j][0] = p[0][0] + length * out;
        p[j][1] = length * down;
        p[j][2] = 0.0f;
        if (p[j][0] > ground) b = groundContact(i, j, tau, g, b, sums);
    }
    memcpy(leg.previousJoints, leg.joints, sizeof leg.joints);
    return b;
}

void walkerStep(float tau) {
    const WalkerGait gait = walkerGait(screenInfo.finalVersion);
    float b = gait.startB, sums[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < walkerLegCount; i++) b = stepLeg(i, tau, b, sums);
    gaitSpeed = fmaxf(gaitSpeed - gait.slowdown, b);
    travelled += gaitSpeed;
    for (int c = 0; c < 3; c++)
        bodyVelocity[c] = 0.999f * bodyVelocity[c] + 0.001f * sums[c] - 0.06f * bodyOffset[c];
    for (int c = 0; c < 3; c++) bodyOffset[c] += 0.01f * bodyVelocity[c];
    // The body swings on a tether: at its end it stops dead.
    const float d2 = bodyOffset[0] * bodyOffset[0] + bodyOffset[2] * bodyOffset[2];
    if (d2 > 0.36f) {
        for (int c = 0; c < 3; c++) bodyVelocity[c] = 0.0f;
        const float s = 0.6f / sqrtf(d2);
        bodyOffset[0] *= s;
        bodyOffset[2] *= s;
    }
}

static void resetWalker(float x) {
    resetWalkerMotion();
    simTime = x;
    for (LegState &leg : walkerLegs) memcpy(leg.previousJoints, leg.joints, sizeof leg.joints);
}

int advanceWalker(float x) {
    if (simTime < 0.0f || x < lastSceneTime || gaitSpeed > 0.5f) resetWalker(x);
    lastSceneTime = x;
    int steps = 0;
    for (; x > simTime; steps++) {
        simTime += walkerStepLength;
        walkerStep(simTime);
    }
    return steps;
}

int walkerPuffs(float x, int legs[walkerLegCount]) {
    int n = 0;
    for (int i = 0; i < walkerLegCount; i++) {
        if (!footstepActive[i]) continue;
        if (x > footsteps[i][3] + footstepLife)
            footstepActive[i] = 0;
        else
            legs[n++] = i;
    }
    return n;
}
