// Depth ordering of particles: the static sort table, its radix sort, and the
// front end shared by both particle drawing calls (depth keys, optional sort,
// culling behind the eye, back-to-front list of particles to draw).
#pragma once
#include <cstdint>

#include "engine/renderstate.h"

// Largest particle count of one drawing call.
enum { maxSortCount = 262144 };

struct SortEntry {
    float key;         // depth along the view axis, 0 at the eye, 1 at the target
    int32_t particle;  // particle number
};

// The sort's digits: three of 11, 11 and 10 bits.
enum { sortDigits = 3, sortBuckets = 2048 };

// Process-wide work space (particles/sort.cpp), rewritten by every drawing
// call and never reset: the table the front end fills and moskRadixSort
// orders; the other buffer and the digit histograms are the sort's own.
extern SortEntry sortTable[maxSortCount];
extern SortEntry sortTableOther[maxSortCount];
extern uint32_t sortHistograms[sortDigits][sortBuckets];

// Sorts the first `count` entries of sortTable by key, ascending and stable
// (-0.0 before +0.0; negative keys first). Keys must not be NaN.
void moskRadixSort(int count);

// ---- Internals: for the shell, the tools and the tests; a scene calls none ----
// The unsigned value whose order is the float's numeric order.
static inline uint32_t moskSortValue(uint32_t bits) {
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}
// Front end of a drawing call. Fatal "dumbass" above maxSortCount. Fills the
// sort table with keys (position - eye) . (target - eye) / |target - eye|^2,
// sorts them when `sort` is set, and walks the table from its end: unless
// `keep` is set only keys above 0 survive. The survivors' particle numbers
// and keys go to two scratch arrays of `count` entries, allocated here under
// the caller's mark. Returns the number kept.
int moskDepthOrder(const float *positions, int count, const Camera *camera, int sort, int keep,
                   int32_t **kept, float **keys);
