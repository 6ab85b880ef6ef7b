#include "particles/sort.h"

#include <cmath>
#include <cstring>

#include "base/report.h"
#include "base/scratch.h"
#include "particles/lanes.h"

SortEntry sortTable[maxSortCount];
SortEntry sortTableOther[maxSortCount];
uint32_t sortHistograms[sortDigits][sortBuckets];

// Entries move as 64-bit words: key bits low, particle number high.
static inline uint64_t entryBits(const SortEntry *e) {
    uint64_t bits;
    memcpy(&bits, e, sizeof bits);
    return bits;
}

// Digit d of a sort value: bits 11 d on, eleven of them (ten for the top).
static inline uint32_t digitOf(uint32_t v, int d) { return (v >> (11 * d)) & (sortBuckets - 1); }

// The float bits back from moskSortValue.
static inline uint32_t keyBits(uint32_t v) { return (v & 0x80000000u) ? (v & 0x7fffffffu) : ~v; }

// One stable scatter by digit d; the last one turns sort values back into keys.
template <bool last> static void scatter(const SortEntry *from, SortEntry *to, int count, int d) {
    uint32_t *offsets = sortHistograms[d];
    for (int i = 0; i < count; i++) {
        uint64_t e = entryBits(from + i);
        uint32_t v = (uint32_t)e;
        if (last) e = (e & 0xffffffff00000000u) | keyBits(v);
        memcpy(to + offsets[digitOf(v, d)]++, &e, sizeof e);
    }
}

void moskRadixSort(int count) {
    memset(sortHistograms, 0, sizeof sortHistograms);
    // The keys as sort values, copied to the other buffer, and the
    // histograms of their three digits.
    for (int i = 0; i < count; i++) {
        uint64_t e = entryBits(sortTable + i);
        uint32_t v = moskSortValue((uint32_t)e);
        sortHistograms[0][digitOf(v, 0)]++;
        sortHistograms[1][digitOf(v, 1)]++;
        sortHistograms[2][digitOf(v, 2)]++;
        e = (e & 0xffffffff00000000u) | v;
        memcpy(sortTableOther + i, &e, sizeof e);
    }
    for (int d = 0; d < sortDigits; d++) {
        uint32_t sum = 0;
        for (int k = 0; k < sortBuckets; k++) {
            uint32_t c = sortHistograms[d][k];
            sortHistograms[d][k] = sum;
            sum += c;
        }
    }
    // Three stable scatters, least significant digit first, ending back in
    // sortTable.
    scatter<false>(sortTableOther, sortTable, count, 0);
    scatter<false>(sortTable, sortTableOther, count, 1);
    scatter<true>(sortTableOther, sortTable, count, 2);
}

int moskDepthOrder(const float *positions, int count, const Camera *camera, int sort, int keep,
                   int32_t **kept, float **keys) {
    // Unsigned, so that a negative count is refused too.
    if ((uint32_t)count > (uint32_t)maxSortCount) moskFatal("dumbass");

    float a[3] = {camera->target[0] - camera->eye[0], camera->target[1] - camera->eye[1],
                  camera->target[2] - camera->eye[2]};
    float length = sqrtf(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    float l2 = length * length;
    float axis[3] = {a[0] / l2, a[1] / l2, a[2] / l2};
    const float *eye = camera->eye;

    int i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128 key = fourAlongAxis(positions + 3 * i, eye, axis);
        __m128 number = _mm_castsi128_ps(_mm_setr_epi32(i, i + 1, i + 2, i + 3));
        _mm_storeu_ps(&sortTable[i].key, _mm_unpacklo_ps(key, number));
        _mm_storeu_ps(&sortTable[i + 2].key, _mm_unpackhi_ps(key, number));
    }
    for (; i < count; i++) {
        const float *p = positions + 3 * i;
        sortTable[i].key =
            (p[0] - eye[0]) * axis[0] + (p[1] - eye[1]) * axis[1] + (p[2] - eye[2]) * axis[2];
        sortTable[i].particle = i;
    }

    if (sort) {
        ProfileScope *scope = moskNodeNew("moskRadixsort");
        moskRadixSort(count);
        moskNodeFree(scope);
    }

    int32_t *numbers = (int32_t *)moskTempAlloc((uint32_t)count * 4u);
    float *depths = (float *)moskTempAlloc((uint32_t)count * 4u);
    int n = 0;
    for (int i = count - 1; i >= 0; i--) {
        if (!keep && !(sortTable[i].key > 0.0f)) continue;
        numbers[n] = sortTable[i].particle;
        depths[n] = sortTable[i].key;
        n++;
    }
    *kept = numbers;
    *keys = depths;
    return n;
}
