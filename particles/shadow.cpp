#include "particles/shadow.h"

#include <cmath>
#include <cstdlib>

#include "particles/scratch.h"
#include "shell/report.h"

static void directionsTo(const float *light, const float *points, int count, ShadowDirection *out) {
    for (int i = 0; i < count; i++) {
        const float *p = points + 3 * i;
        float d[3] = {light[0] - p[0], light[1] - p[1], light[2] - p[2]};
        float distance = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int k = 0; k < 3; k++) out[i].dir[k] = d[k] / distance;
        out[i].distance = distance;
    }
}

float *moskParticleShadow(const float *positions, int count, const float *occluders,
                          int occluderCount, const float *light, float radius) {
    void *mark = moskTempAlloc(0);
    ShadowDirection *P =
        (ShadowDirection *)moskTempAlloc((uint32_t)count * sizeof(ShadowDirection));
    ShadowDirection *O =
        (ShadowDirection *)moskTempAlloc((uint32_t)occluderCount * sizeof(ShadowDirection));
    size_t bytes = (size_t)(count > 0 ? count : 1) * 4 * sizeof(float);
    float *result = (float *)malloc(bytes);
    if (!result) moskFatalf("out of memory for the shadow colours of %d particles", count);

    // The light values live in the first count floats of the result.
    for (int i = 0; i < count; i++) result[i] = 1.0f;
    directionsTo(light, positions, count, P);
    directionsTo(light, occluders, occluderCount, O);

    ProfileScope *scope = moskNodeNew("ps_xrecurse");
    moskShadowRecurse(P, count, O, occluderCount, result, radius, 200);
    moskNodeFree(scope);

    // Expand to RGBA from the last particle down, so every value is read
    // before its slot is overwritten.
    for (int i = count - 1; i >= 0; i--) {
        float v = result[i];
        v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        result[4 * i] = v;
        result[4 * i + 1] = v;
        result[4 * i + 2] = v;
        result[4 * i + 3] = 1.0f;
    }
    moskTempFree(mark);
    return result;
}

void moskShadowRecurse(const ShadowDirection *P, int np, const ShadowDirection *O, int no,
                       float *light, float radius, int depth) {
    if (depth == 0 || np < 10 || (long long)np * no < 100 || no < 2) {
        moskShadowLeaf(P, np, O, no, light, radius);
        return;
    }
    float S[3] = {0, 0, 0};
    for (int i = 0; i < np; i++)
        for (int k = 0; k < 3; k++) S[k] += P[i].dir[k];

    // Plane through the light containing the mean direction, alternating
    // between two families so that successive splits cross.
    float n[3];
    if (depth % 2 == 0) {
        n[0] = 0;
        n[1] = S[2];
        n[2] = -S[1];
    } else {
        n[0] = S[1];
        n[1] = -S[0];
        n[2] = 0;
    }
    float length = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // The mean direction lies on this family's axis: no plane to split by.
    if (!(length > 0.0f)) {
        moskShadowLeaf(P, np, O, no, light, radius);
        return;
    }
    for (int k = 0; k < 3; k++) n[k] /= length;

    void *mark = moskTempAlloc(0);
    ShadowDirection *posO =
        (ShadowDirection *)moskTempAlloc((uint32_t)no * sizeof(ShadowDirection));
    ShadowDirection *negO =
        (ShadowDirection *)moskTempAlloc((uint32_t)no * sizeof(ShadowDirection));
    ShadowDirection *posP =
        (ShadowDirection *)moskTempAlloc((uint32_t)np * sizeof(ShadowDirection));
    ShadowDirection *negP =
        (ShadowDirection *)moskTempAlloc((uint32_t)np * sizeof(ShadowDirection));
    float *posL = (float *)moskTempAlloc((uint32_t)np * sizeof(float));
    float *negL = (float *)moskTempAlloc((uint32_t)np * sizeof(float));

    // Occluders are thick: one within radius of the plane shadows both sides.
    // The lists are filled without branches (each entry is written to both
    // and kept by advancing a count): the sides are close to random, and
    // mispredictions would otherwise dominate the whole recursion.
    int npo = 0, nno = 0;
    for (int i = 0; i < no; i++) {
        const float *u = O[i].dir;
        float h = O[i].distance * (n[0] * u[0] + n[1] * u[1] + n[2] * u[2]);
        posO[npo] = O[i];
        negO[nno] = O[i];
        npo += h >= -radius;
        nno += h <= radius;
    }
    int npp = 0, nnp = 0;
    for (int i = 0; i < np; i++) {
        const float *u = P[i].dir;
        int positive = n[0] * u[0] + n[1] * u[1] + n[2] * u[2] >= 0.0f;
        posP[npp] = P[i];
        posL[npp] = light[i];
        negP[nnp] = P[i];
        negL[nnp] = light[i];
        npp += positive;
        nnp += !positive;
    }

    moskShadowRecurse(posP, npp, posO, npo, posL, radius, depth - 1);
    moskShadowRecurse(negP, nnp, negO, nno, negL, radius, depth - 1);

    int ip = 0, in = 0;
    for (int i = 0; i < np; i++) {
        const float *u = P[i].dir;
        int positive = n[0] * u[0] + n[1] * u[1] + n[2] * u[2] >= 0.0f;
        // Both candidates are read and one kept, without a branch; the
        // counts stay below np, the capacity of both lists.
        float p = posL[ip], q = negL[in];
        light[i] = positive ? p : q;
        ip += positive;
        in += !positive;
    }
    moskTempFree(mark);
}

void moskShadowLeaf(const ShadowDirection *P, int np, const ShadowDirection *O, int no,
                    float *light, float radius) {
    float k = 1.0f / (radius * radius);
    for (int o = 0; o < no; o++) {
        const float *uo = O[o].dir;
        float d = O[o].distance, d2 = d * d;
        for (int j = 0; j < np; j++) {
            if (!(d + radius < P[j].distance)) continue;
            const float *uj = P[j].dir;
            float c = uo[0] * uj[0] + uo[1] * uj[1] + uo[2] * uj[2];
            if (!(c > 0.0f)) continue;
            float e = 1.0f - (d2 / c - d2) * k;
            if (!(e > 0.0f)) continue;
            float e2 = e * e, e6 = e2 * e2 * e2;
            light[j] *= 1.0f - e6;
        }
    }
}
