#include "particles/sort.h"

#include <cmath>
#include <cstring>

#include "particles/scratch.h"
#include "shell/report.h"

SortEntry sortTable[maxSortCount];
SortEntry sortTableOther[maxSortCount];
uint32_t sortHistograms[4][256];

static inline uint32_t entrySortValue(const SortEntry &e) {
    uint32_t bits;
    memcpy(&bits, &e.key, sizeof bits);
    return moskSortValue(bits);
}

void moskRadixSort(int count) {
    memset(sortHistograms, 0, sizeof sortHistograms);
    for (int i = 0; i < count; i++) {
        uint32_t v = entrySortValue(sortTable[i]);
        sortHistograms[0][v & 0xff]++;
        sortHistograms[1][(v >> 8) & 0xff]++;
        sortHistograms[2][(v >> 16) & 0xff]++;
        sortHistograms[3][v >> 24]++;
    }
    for (int b = 0; b < 4; b++) {
        uint32_t sum = 0;
        for (int k = 0; k < 256; k++) {
            uint32_t c = sortHistograms[b][k];
            sortHistograms[b][k] = sum;
            sum += c;
        }
    }
    // Four stable scatters, least significant byte first; an even number of
    // passes leaves the result back in sortTable.
    SortEntry *from = sortTable, *to = sortTableOther;
    for (int b = 0; b < 4; b++) {
        uint32_t *offsets = sortHistograms[b];
        int shift = 8 * b;
        for (int i = 0; i < count; i++) {
            uint32_t v = entrySortValue(from[i]);
            to[offsets[(v >> shift) & 0xff]++] = from[i];
        }
        SortEntry *t = from;
        from = to;
        to = t;
    }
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

    for (int i = 0; i < count; i++) {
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
