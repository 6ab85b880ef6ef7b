#include "particles/shadow.h"

#include <cmath>
#include <cstdlib>
#ifdef __SSE2__
#include "particles/lanes.h"
#endif

#include "base/report.h"
#include "base/scratch.h"

static void directionsTo(const float *light, const float *points, int count, ShadowDirection *out) {
    int i = 0;
#ifdef __SSE2__
    // Four points at once, each lane doing the scalar steps below (square
    // root and division are exact in both), so the records are the same.
    const __m128 lx = _mm_set1_ps(light[0]), ly = _mm_set1_ps(light[1]), lz = _mm_set1_ps(light[2]);
    for (; i + 4 <= count; i += 4) {
        __m128 x, y, z;
        loadFourXyz(points + 3 * i, &x, &y, &z);
        __m128 dx = _mm_sub_ps(lx, x), dy = _mm_sub_ps(ly, y), dz = _mm_sub_ps(lz, z);
        __m128 distance = _mm_sqrt_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz)));
        dx = _mm_div_ps(dx, distance);
        dy = _mm_div_ps(dy, distance);
        dz = _mm_div_ps(dz, distance);
        _MM_TRANSPOSE4_PS(dx, dy, dz, distance);
        _mm_storeu_ps(out[i].dir, dx);
        _mm_storeu_ps(out[i + 1].dir, dy);
        _mm_storeu_ps(out[i + 2].dir, dz);
        _mm_storeu_ps(out[i + 3].dir, distance);
    }
#endif
    for (; i < count; i++) {
        const float *p = points + 3 * i;
        float d[3] = {light[0] - p[0], light[1] - p[1], light[2] - p[2]};
        float distance = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int k = 0; k < 3; k++) out[i].dir[k] = d[k] / distance;
        out[i].distance = distance;
    }
}

// The light value of particle j of a group sits at light[slots[j]], or at
// light[j] without slots: the recursion hands slots down instead of copying
// light values into every level and back.
static inline float *slotOf(float *light, const int32_t *slots, int j) {
    return light + (slots ? slots[j] : j);
}

// One particle against every occluder, in occluder order.
static void shadeOne(const ShadowDirection &p, const ShadowDirection *O, int no, float *light,
                     float radius, float k) {
    float l = *light;
    for (int o = 0; o < no; o++) {
        const float *uo = O[o].dir;
        float d = O[o].distance, d2 = d * d;
        if (!(d + radius < p.distance)) continue;
        float c = uo[0] * p.dir[0] + uo[1] * p.dir[1] + uo[2] * p.dir[2];
        if (!(c > 0.0f)) continue;
        float e = 1.0f - (d2 / c - d2) * k;
        if (!(e > 0.0f)) continue;
        float e2 = e * e, e6 = e2 * e2 * e2;
        l *= 1.0f - e6;
    }
    *light = l;
}

#ifdef __SSE2__
// Four particles at once, each lane doing exactly the scalar steps of
// shadeOne in the same order, so the result is the same to the bit. A
// padding lane has distance -inf, which no occluder is nearer than.
static void shadeFour(const ShadowDirection *four, const ShadowDirection *O, int no, float *l,
                      float radius, float k) {
    __m128 ux = _mm_loadu_ps(four[0].dir), uy = _mm_loadu_ps(four[1].dir),
           uz = _mm_loadu_ps(four[2].dir), dist = _mm_loadu_ps(four[3].dir);
    _MM_TRANSPOSE4_PS(ux, uy, uz, dist);
    __m128 lit = _mm_loadu_ps(l);
    const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps(), kk = _mm_set1_ps(k);
    for (int o = 0; o < no; o++) {
        __m128 rec = _mm_loadu_ps(O[o].dir);
        __m128 d = _mm_shuffle_ps(rec, rec, _MM_SHUFFLE(3, 3, 3, 3));
        __m128 d2 = _mm_mul_ps(d, d);
        __m128 keep = _mm_cmplt_ps(_mm_add_ps(d, _mm_set1_ps(radius)), dist);
        __m128 c = _mm_add_ps(
            _mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(rec, rec, _MM_SHUFFLE(0, 0, 0, 0)), ux),
                       _mm_mul_ps(_mm_shuffle_ps(rec, rec, _MM_SHUFFLE(1, 1, 1, 1)), uy)),
            _mm_mul_ps(_mm_shuffle_ps(rec, rec, _MM_SHUFFLE(2, 2, 2, 2)), uz));
        keep = _mm_and_ps(keep, _mm_cmpgt_ps(c, zero));
        __m128 e = _mm_sub_ps(one, _mm_mul_ps(_mm_sub_ps(_mm_div_ps(d2, c), d2), kk));
        keep = _mm_and_ps(keep, _mm_cmpgt_ps(e, zero));
        __m128 e2 = _mm_mul_ps(e, e);
        __m128 factor = _mm_sub_ps(one, _mm_mul_ps(_mm_mul_ps(e2, e2), e2));
        // Skipped lanes multiply by exactly 1.
        factor = _mm_or_ps(_mm_and_ps(keep, factor), _mm_andnot_ps(keep, one));
        lit = _mm_mul_ps(lit, factor);
    }
    _mm_storeu_ps(l, lit);
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define SHADOW_EIGHT_LANES 1
typedef float EightFloats __attribute__((vector_size(32)));

// Eight particles at once where the processor has AVX: P[first ..
// first + lanes), padded as in shadeFour, each lane doing exactly the scalar
// steps of shadeOne. A scalar beside a vector stands for that value in
// every lane.
__attribute__((target("avx"))) static void shadeEight(const ShadowDirection *P,
                                                      const int32_t *slots, int first, int lanes,
                                                      const ShadowDirection *O, int no,
                                                      float *light, float radius, float k) {
    const EightFloats zero = {}, one = zero + 1.0f;
    EightFloats ux, uy, uz, dist, lit;
    for (int a = 0; a < 8; a++) {
        const bool real = a < lanes;
        const ShadowDirection &p = P[first + (real ? a : 0)];
        ux[a] = p.dir[0];
        uy[a] = p.dir[1];
        uz[a] = p.dir[2];
        dist[a] = real ? p.distance : -INFINITY;
        lit[a] = real ? *slotOf(light, slots, first + a) : 1.0f;
    }
    for (int o = 0; o < no; o++) {
        const float *uo = O[o].dir;
        const float d = O[o].distance, d2 = d * d;
        auto keep = d + radius < dist;
        const EightFloats c = uo[0] * ux + uo[1] * uy + uo[2] * uz;
        keep &= c > 0.0f;
        const EightFloats e = 1.0f - (d2 / c - d2) * k;
        keep &= e > 0.0f;
        const EightFloats e2 = e * e;
        // Skipped lanes multiply by exactly 1.
        lit *= keep ? one - e2 * e2 * e2 : one;
    }
    for (int a = 0; a < lanes; a++) *slotOf(light, slots, first + a) = lit[a];
}
#endif

// Eight particles at a time where the processor allows (a leaf holds about
// ten), then four, so that the last one to four take a group of four.
static void shadeGroup(const ShadowDirection *P, const int32_t *slots, int np,
                       const ShadowDirection *O, int no, float *light, float radius) {
    float k = 1.0f / (radius * radius);
    int j = 0;
#ifdef SHADOW_EIGHT_LANES
    static const bool eightLanes = __builtin_cpu_supports("avx");
    if (eightLanes)
        for (; np - j > 4; j += 8)
            shadeEight(P, slots, j, np - j < 8 ? np - j : 8, O, no, light, radius, k);
#endif
#ifdef __SSE2__
    for (; j < np; j += 4) {
        ShadowDirection four[4];
        float l[4];
        int lanes = np - j < 4 ? np - j : 4;
        for (int a = 0; a < 4; a++) {
            if (a < lanes) {
                four[a] = P[j + a];
                l[a] = *slotOf(light, slots, j + a);
            } else {
                four[a] = {{0.0f, 0.0f, 0.0f}, -INFINITY};
                l[a] = 1.0f;
            }
        }
        shadeFour(four, O, no, l, radius, k);
        for (int a = 0; a < lanes; a++) *slotOf(light, slots, j + a) = l[a];
    }
#endif
    for (; j < np; j++) shadeOne(P[j], O, no, slotOf(light, slots, j), radius, k);
}

#ifdef __SSE2__
// Appends one record to both lists and keeps it on its own side: the sides
// are close to random, so a branch would mispredict half the time.
static inline void sortOne(__m128 rec, int32_t slot, int positive, ShadowDirection *posP,
                           int32_t *posS, int *kp, ShadowDirection *negP, int32_t *negS, int *kn) {
    _mm_storeu_ps(posP[*kp].dir, rec);
    _mm_storeu_ps(negP[*kn].dir, rec);
    posS[*kp] = slot;
    negS[*kn] = slot;
    *kp += positive;
    *kn += !positive;
}

// The direction sums of two lists, each added up in its own order. Each sum
// is one chain of dependent additions; running the two side by side keeps
// the adder busy while each waits for its previous step.
static void sumTwo(const ShadowDirection *a, int na, const ShadowDirection *b, int nb, float *sumA,
                   float *sumB) {
    __m128 sa = _mm_setzero_ps(), sb = _mm_setzero_ps();
    const int both = na < nb ? na : nb;
    int i = 0;
    for (; i < both; i++) {
        sa = _mm_add_ps(sa, _mm_loadu_ps(a[i].dir));
        sb = _mm_add_ps(sb, _mm_loadu_ps(b[i].dir));
    }
    for (int j = i; j < na; j++) sa = _mm_add_ps(sa, _mm_loadu_ps(a[j].dir));
    for (int j = i; j < nb; j++) sb = _mm_add_ps(sb, _mm_loadu_ps(b[j].dir));
    _mm_storeu_ps(sumA, sa);
    _mm_storeu_ps(sumB, sb);
}
#endif

// One side of a split plane: room for the particles that land there with
// their light slots, then how many did and the sum of their directions.
struct ShadowSide {
    ShadowDirection *P;
    int32_t *slots;
    int count;
    float sum[4];  // x, y, z; the fourth is room for a whole vector store
};

// Particles with n . u >= 0 to the positive side, the others to the
// negative one, both in input order with their light slots, and each
// side's direction sum (added up in list order).
static void partitionParticles(const ShadowDirection *P, const int32_t *slots, int np,
                               const float *n, ShadowSide *pos, ShadowSide *neg) {
    ShadowDirection *posP = pos->P, *negP = neg->P;
    int32_t *posS = pos->slots, *negS = neg->slots;
    int kp = 0, kn = 0, i = 0;
#ifdef __SSE2__
    // Four records at a time: each is loaded once, and the four tests
    // (x nx + y ny) + z nz are worked out side by side, in the scalar order.
    const __m128 nx = _mm_set1_ps(n[0]), ny = _mm_set1_ps(n[1]), nz = _mm_set1_ps(n[2]);
    for (; i + 4 <= np; i += 4) {
        __m128 r0 = _mm_loadu_ps(P[i].dir), r1 = _mm_loadu_ps(P[i + 1].dir),
               r2 = _mm_loadu_ps(P[i + 2].dir), r3 = _mm_loadu_ps(P[i + 3].dir);
        __m128 x = r0, y = r1, z = r2, w = r3;
        _MM_TRANSPOSE4_PS(x, y, z, w);
        const __m128 dot =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, x), _mm_mul_ps(ny, y)), _mm_mul_ps(nz, z));
        const int sides = _mm_movemask_ps(_mm_cmpge_ps(dot, _mm_setzero_ps()));
        int32_t s0 = i, s1 = i + 1, s2 = i + 2, s3 = i + 3;
        if (slots) s0 = slots[i], s1 = slots[i + 1], s2 = slots[i + 2], s3 = slots[i + 3];
        sortOne(r0, s0, sides & 1, posP, posS, &kp, negP, negS, &kn);
        sortOne(r1, s1, sides >> 1 & 1, posP, posS, &kp, negP, negS, &kn);
        sortOne(r2, s2, sides >> 2 & 1, posP, posS, &kp, negP, negS, &kn);
        sortOne(r3, s3, sides >> 3 & 1, posP, posS, &kp, negP, negS, &kn);
    }
    for (; i < np; i++) {
        const float *u = P[i].dir;
        int positive = n[0] * u[0] + n[1] * u[1] + n[2] * u[2] >= 0.0f;
        sortOne(_mm_loadu_ps(u), slots ? slots[i] : i, positive, posP, posS, &kp, negP, negS, &kn);
    }
    sumTwo(posP, kp, negP, kn, pos->sum, neg->sum);
#else
    float sp[3] = {0, 0, 0}, sn[3] = {0, 0, 0};
    for (; i < np; i++) {
        const float *u = P[i].dir;
        int positive = n[0] * u[0] + n[1] * u[1] + n[2] * u[2] >= 0.0f;
        int32_t slot = slots ? slots[i] : i;
        posP[kp] = P[i];
        posS[kp] = slot;
        negP[kn] = P[i];
        negS[kn] = slot;
        kp += positive;
        kn += !positive;
        for (int k = 0; k < 3; k++) (positive ? sp : sn)[k] += u[k];
    }
    for (int k = 0; k < 3; k++) pos->sum[k] = sp[k], neg->sum[k] = sn[k];
#endif
    pos->count = kp;
    neg->count = kn;
}

// The recursion proper. Particle j's light value is light[slots[j]] (light[j]
// without slots); each particle lands in exactly one leaf, which updates its
// value in place.
static void shadowSplit(const ShadowDirection *P, const int32_t *slots, int np,
                        const ShadowDirection *O, int no, float *light, float radius, int depth,
                        const float *sum) {
    if (depth == 0 || np < 10 || (long long)np * no < 100 || no < 2) {
        shadeGroup(P, slots, np, O, no, light, radius);
        return;
    }
    float sx = sum[0], sy = sum[1], sz = sum[2];

    // Plane through the light containing the mean direction, alternating
    // between two families so that successive splits cross.
    float n[3];
    if (depth % 2 == 0) {
        n[0] = 0;
        n[1] = sz;
        n[2] = -sy;
    } else {
        n[0] = sy;
        n[1] = -sx;
        n[2] = 0;
    }
    float length = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // The mean direction lies on this family's axis: no plane to split by.
    if (!(length > 0.0f)) {
        shadeGroup(P, slots, np, O, no, light, radius);
        return;
    }
    for (int k = 0; k < 3; k++) n[k] /= length;

    void *mark = moskTempAlloc(0);
    ShadowDirection *posO =
        (ShadowDirection *)moskTempAlloc((uint32_t)no * sizeof(ShadowDirection));
    ShadowDirection *negO =
        (ShadowDirection *)moskTempAlloc((uint32_t)no * sizeof(ShadowDirection));
    ShadowSide pos, neg;
    pos.P = (ShadowDirection *)moskTempAlloc((uint32_t)np * sizeof(ShadowDirection));
    neg.P = (ShadowDirection *)moskTempAlloc((uint32_t)np * sizeof(ShadowDirection));
    pos.slots = (int32_t *)moskTempAlloc((uint32_t)np * sizeof(int32_t));
    neg.slots = (int32_t *)moskTempAlloc((uint32_t)np * sizeof(int32_t));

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
    // Each side's direction sum, for its own split, comes with its list.
    partitionParticles(P, slots, np, n, &pos, &neg);

    shadowSplit(pos.P, pos.slots, pos.count, posO, npo, light, radius, depth - 1, pos.sum);
    shadowSplit(neg.P, neg.slots, neg.count, negO, nno, light, radius, depth - 1, neg.sum);
    moskTempFree(mark);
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
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < np; i++)
        for (int k = 0; k < 3; k++) sum[k] += P[i].dir[k];
    shadowSplit(P, nullptr, np, O, no, light, radius, depth, sum);
}

void moskShadowLeaf(const ShadowDirection *P, int np, const ShadowDirection *O, int no,
                    float *light, float radius) {
    shadeGroup(P, nullptr, np, O, no, light, radius);
}
