#include "production/walker_step.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>

#include "base/screen.h"

WalkerState walker = {{}, {}, {}, 0.0f, 0.0f, {}, {}, -1.0f, -1.0f};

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

// The waves of four legs side by side, one in each lane. The walk feeds
// back on itself (a joint past the ground line pushes the body, which
// moves the line), so every sine and cosine is the library's own: a last
// place of difference would grow into another walk.
struct LegWaves {
    __m128 sinP, cosP, amp1;
    __m128 sinQ, cosQ, sinStep, cosStep, amp2;
    __m128 drift;
};

static LegWaves legWaves(int first, float tau) {
    alignas(16) float lanes[9][4];
    for (int lane = 0; lane < 4; lane++) {
        const LegState &leg = walker.legs[first + lane];
        const LegWave w = legWave(leg.params, first + lane, tau + 0.1f * leg.params[0]);
        const float terms[9] = {w.sinP,    w.cosP,    w.amp1, w.sinQ, w.cosQ,
                                w.sinStep, w.cosStep, w.amp2, w.drift};
        for (int k = 0; k < 9; k++) lanes[k][lane] = terms[k];
    }
    LegWaves w;
    __m128 *terms[9] = {&w.sinP,    &w.cosP,    &w.amp1, &w.sinQ, &w.cosQ,
                        &w.sinStep, &w.cosStep, &w.amp2, &w.drift};
    for (int k = 0; k < 9; k++) *terms[k] = _mm_load_ps(lanes[k]);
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
    LegState &leg = walker.legs[i];
    float *p = leg.joints[j];
    const float k = g.k, l = g.l;
    const float previousY = leg.previousJoints[j][1];
    if (p[1] < previousY) {
        b = fmaxf(b, 2.45f * (previousY - p[1]));
        if (!walker.footstepActive[i]) {
            float *f = walker.footsteps[i];
            f[0] = 9.0f * p[0] * k;
            f[1] = 9.0f * p[1];
            f[2] = 9.0f * p[0] * l;
            f[3] = tau;
            f[4] = walker.travelled;
            walker.footstepActive[i] = 1;
        }
    }
    const float e = g.c - 1.0f, x = p[0];
    p[0] = g.c + 0.8f;
    sums[0] += e * (k * x - l * p[2]);
    sums[1] += e * p[1];
    sums[2] += e * (l * x + k * p[2]);
    return b;
}

static inline __m128 fourOf(float v) { return _mm_set1_ps(v); }

// Poses legs first ... first + 3 for time tau joint by joint from their
// roots. Where the joints meet the ground is left to holdLeg.
static void poseLegs(int first, float tau) {
    const LegWaves w = legWaves(first, tau);
    const __m128 zero = _mm_setzero_ps(), quarterTurn = fourOf(pi / 2);
    for (int lane = 0; lane < 4; lane++) {
        float *root = walker.legs[first + lane].joints[0];
        root[0] = root[1] = root[2] = 0.0f;
    }
    __m128 h = zero, sinWave = w.sinQ, cosWave = w.cosQ;  // of 0.1 j W + Q
    float length = 0.0f;
    for (int j = 1; j < walkerJointCount; j++) {
        const __m128 next =
            _mm_add_ps(_mm_mul_ps(sinWave, w.cosStep), _mm_mul_ps(cosWave, w.sinStep));
        cosWave = _mm_sub_ps(_mm_mul_ps(cosWave, w.cosStep), _mm_mul_ps(sinWave, w.sinStep));
        sinWave = next;
        const __m128 phase = _mm_add_ps(_mm_mul_ps(w.sinP, fourOf(jointPhases.c[j])),
                                        _mm_mul_ps(w.cosP, fourOf(jointPhases.s[j])));
        const __m128 a =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(phase, w.amp1), _mm_mul_ps(sinWave, w.amp2)), w.drift);
        // max(h + a, floor) as fmaxf has it: a NaN sum gives the floor.
        h = _mm_max_ps(_mm_add_ps(h, a), fourOf(0.01f * (float)j));
        length += 0.029411765f;
        alignas(16) float as[4], angles[4];
        _mm_store_ps(as, a);
        _mm_store_ps(angles, _mm_sub_ps(h, quarterTurn));
        for (int lane = 0; lane < 4; lane++) {
            LegState &leg = walker.legs[first + lane];
            float down, out;
            sincosf(angles[lane], &down, &out);
            leg.increments[j] = as[lane];
            leg.joints[j][0] = 0.0f + length * out;
            leg.joints[j][1] = length * down;
            leg.joints[j][2] = 0.0f;
        }
    }
}

// Holds leg i's posed joints past its contact line there, from the root
// out; returns the new b.
static float holdLeg(int i, float tau, float b, float sums[3]) {
    LegState &leg = walker.legs[i];
    const float theta = 2.0f * pi * (float)i * 0.125f;
    LegFrame g;
    g.k = cosf(theta);
    g.l = sinf(theta);
    g.c = g.k * walker.bodyOffset[0] - g.l * walker.bodyOffset[2];
    const float ground = g.c + 0.8f;
    for (int j = 1; j < walkerJointCount; j++)
        if (leg.joints[j][0] > ground) b = groundContact(i, j, tau, g, b, sums);
    memcpy(leg.previousJoints, leg.joints, sizeof leg.joints);
    return b;
}

void walkerStep(float tau) {
    WalkerState &w = walker;
    const WalkerGait gait = walkerGait(screenInfo.finalVersion);
    float b = gait.startB, sums[3] = {0.0f, 0.0f, 0.0f};
    static_assert(walkerLegCount % 4 == 0, "the legs are posed four at a time");
    for (int i = 0; i < walkerLegCount; i += 4) poseLegs(i, tau);
    for (int i = 0; i < walkerLegCount; i++) b = holdLeg(i, tau, b, sums);
    w.gaitSpeed = fmaxf(w.gaitSpeed - gait.slowdown, b);
    w.travelled += w.gaitSpeed;
    float *offset = w.bodyOffset, *velocity = w.bodyVelocity;
    for (int c = 0; c < 3; c++)
        velocity[c] = 0.999f * velocity[c] + 0.001f * sums[c] - 0.06f * offset[c];
    for (int c = 0; c < 3; c++) offset[c] += 0.01f * velocity[c];
    // The body swings on a tether: at its end it stops dead.
    const float d2 = offset[0] * offset[0] + offset[2] * offset[2];
    if (d2 > 0.36f) {
        for (int c = 0; c < 3; c++) velocity[c] = 0.0f;
        const float s = 0.6f / sqrtf(d2);
        offset[0] *= s;
        offset[2] *= s;
    }
}

void resetWalker(float sceneTime) {
    WalkerState &w = walker;
    w.travelled = 0.0f;
    w.gaitSpeed = 0.0f;
    for (int c = 0; c < 3; c++) w.bodyVelocity[c] = w.bodyOffset[c] = 0.0f;
    for (int i = 0; i < walkerLegCount; i++) w.footstepActive[i] = 0;
    w.simTime = w.lastSceneTime = sceneTime;
    for (LegState &leg : w.legs) memcpy(leg.previousJoints, leg.joints, sizeof leg.joints);
}

int advanceWalker(float sceneTime) {
    const float x = sceneTime;
    WalkerState &w = walker;
    if (w.simTime < 0.0f || x < w.lastSceneTime || w.gaitSpeed > 0.5f) resetWalker(x);
    w.lastSceneTime = x;
    int steps = 0;
    for (; x > w.simTime; steps++) {
        w.simTime += walkerStepLength;
        walkerStep(w.simTime);
    }
    return steps;
}

int walkerPuffs(float sceneTime, int legs[walkerLegCount]) {
    int n = 0;
    for (int i = 0; i < walkerLegCount; i++) {
        if (!walker.footstepActive[i]) continue;
        if (sceneTime > walker.footsteps[i][3] + footstepLife)
            walker.footstepActive[i] = 0;
        else
            legs[n++] = i;
    }
    return n;
}
