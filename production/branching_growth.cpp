/*
 * Grows a tree of segments held in one flat array, where a new child takes the next index.
 * growSegment sets a segment's length from its age and, once it is full-grown, asks mayBranch and
 * then lets branch add a child with its burst of flowers. A branching head hands its role to the
 * child, and mayBranch measures the other segments' distance from the head. compactGrowth has to
 * run as the array fills, because mayBranch refuses to branch near its end.
 */
#include "production/branching_growth.h"

#include <cmath>
#include <cstring>

#include "engine/renderstate.h"

// A segment grows to its full length over this much growth time.
static const double growSpan = 1000.0;
// flowerLimit leaves room for a whole burst: with draws in 0..1 that is at most 1 large and 15
// small flowers, within the 41 places kept free.
enum { keptSegments = 1750, flowerLimit = growthFlowerCapacity - 41 };

// Clearing segment 0 is enough, since branch writes every field of a child.
void resetBranchingGrowth(BranchingGrowth *growth) {
    growth->last = growth->head = growth->first = 0;
    growth->flowers.count = 0;
    GrowthSegment &s = growth->segments[0];
    s = GrowthSegment{};
    s.direction[1] = 1.0;
    s.birth = 1000.0;
    s.fullLength = 50.0;
}

static void addFlower(GrowthFlowers *f, const GrowthParams &params, const double *p, float size) {
    int n = f->count++;
    for (int a = 0; a < 3; a++) f->positions[3 * n + a] = (float)p[a];
    if (!params.sizedFlowers) return;
    f->rotations[n] = 0.0f;
    f->sizes[n] = size;
}

// A large flower where a branch starts and a few smaller ones around it; a
// full array keeps only its newer half first.
static void burstFlowers(GrowthFlowers *f, const GrowthParams &params, const double *start) {
    // With a count of 34960, entries 17480..34959 move to the front and the count becomes 17479.
    if (f->count > flowerLimit) {
        int half = f->count / 2, moved = f->count - half;
        memmove(f->positions, f->positions + 3 * half, sizeof(float) * 3 * (size_t)moved);
        memmove(f->rotations, f->rotations + half, sizeof(float) * (size_t)moved);
        memmove(f->sizes, f->sizes + half, sizeof(float) * (size_t)moved);
        f->count = half - 1;
    }
    addFlower(f, params, start, 30.0f);
    const double spread = params.flowerSpread, reach = 0.5 * params.flowerSpread;
    // The condition draws anew on each turn, so the chance of going on falls by a fifteenth per
    // flower and the number of draws varies.
    for (int n = 0; 15.0f * moskRandFloat() > (float)n; n++) {
        double p[3];
        for (int a = 0; a < 3; a++) p[a] = start[a] + (spread * moskRandFloat() - reach);
        addFlower(f, params, p, params.sizedFlowers ? 20.0f * moskRandFloat() + 5.0f : 0.0f);
    }
}

// Scales v to unit length; a zero vector becomes (1, 0, 0).
static void normalise(double *v) {
    double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0.0) {
        for (int a = 0; a < 3; a++) v[a] /= l;
    } else {
        v[0] = 1.0;
        v[1] = v[2] = 0.0;
    }
}

// A new segment from the 90 % point of segment i, born at tau.
static void branch(BranchingGrowth *growth, const GrowthParams &params, int i, double tau) {
    GrowthSegment &s = growth->segments[i];
    const bool head = i == growth->head;
    s.childCount += 1;
    growth->last += 1;
    s.lastBranch = tau;
    GrowthSegment &c = growth->segments[growth->last];
    c.spare = s.spare + (2.0 * moskRandFloat() - 1.0);
    for (int a = 0; a < 3; a++)
        c.direction[a] = s.direction[a] + 0.5 * (2.0 * moskRandFloat() - 1.0);
    if (params.clampDownward && c.direction[1] < 0.0) c.direction[1] = 0.0;
    normalise(c.direction);
    double X = moskRandFloat();
    // Side branches stay shorter: at most 50 * 0.85^4 + 10, about 36, against 60 for a child of
    // the head.
    if (!head) X *= 0.85;
    c.fullLength =
        params.scaleLengthLast ? X * X * X * X * 50.0 + 10.0 : 50.0 * X * X * X * X + 10.0;
    c.birth = tau;
    c.length = 0.0;
    c.childCount = 0;
    c.lastBranch = 0.0;
    // growSegment has just set s.length to the full length, so the first stem of 50 starts its
    // child at y = 45.
    for (int a = 0; a < 3; a++) c.start[a] = s.start[a] + s.direction[a] * s.length * 0.9;
    burstFlowers(&growth->flowers, params, c.start);
    if (head && s.childCount == 1) growth->head = growth->last;
}

static bool mayBranch(const BranchingGrowth &growth, const GrowthParams &params, int i,
                      double tau) {
    // A child is allowed up to last = 3498, so it can take index 3499, the final one. The random
    // draw comes last: a segment ruled out earlier uses none.
    const GrowthSegment &s = growth.segments[i];
    if (s.childCount > 2 || !(tau > s.lastBranch + 200.0) ||
        growth.last > growthSegmentCapacity - 2)
        return false;
    if (i == growth.head) return true;
    const GrowthSegment &h = growth.segments[growth.head];
    double d = 0.0;
    for (int a = 0; a < 3; a++) d += (s.start[a] - h.start[a]) * (s.start[a] - h.start[a]);
    d = std::sqrt(d);
    return d > params.branchNear && d < params.branchFar && 100.0f * moskRandFloat() < 7.0f;
}

bool growSegment(BranchingGrowth *growth, const GrowthParams &params, int segment, double tau) {
    const int i = segment;
    GrowthSegment &s = growth->segments[i];
    double age = tau - s.birth;
    // Happens when tau has been moved back. Only segment 0 is left afterwards, so a caller must
    // drop its old indices on false.
    if (age < 0.0) {
        resetBranchingGrowth(growth);
        return false;
    }
    if (age < growSpan) {
        s.length = age * s.fullLength / growSpan;
    } else {
        s.length = s.fullLength;
        if (mayBranch(*growth, params, i, tau)) branch(growth, params, i, tau);
    }
    return true;
}

void compactGrowth(BranchingGrowth *growth) {
    BranchingGrowth &g = *growth;
    g.first = g.last - keptSegments > 0 ? g.last - keptSegments : 0;
    if (g.head < g.first) g.first = g.head;
    if (g.last <= growthSegmentCapacity - 3) return;
    // With last 3498 and first 1748, 1751 segments move to 0..1750; the ranges overlap, hence
    // memmove. Flowers store positions, not segment indices, so they need no change.
    memmove(g.segments, g.segments + g.first,
            sizeof(GrowthSegment) * (size_t)(g.last - g.first + 1));
    g.last -= g.first;
    g.head -= g.first;
    g.first = 0;
}
