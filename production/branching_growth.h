// A branching growth: a main stem that sprouts a new head every 1000 units
// of growth time, older segments near the head branching now and then, and
// flowers bursting where each branch starts. The overlay layer and the
// shrine each grow one; they differ only in the parameters below. The
// random draws come from the shared generator in a fixed order, so two
// growths with the same parameters and the same generator state grow alike.
#pragma once
#include <cstdint>

enum { growthSegmentCapacity = 3500, growthFlowerCapacity = 35000 };

struct GrowthSegment {
    double start[3];
    double spare;         // carried from parent to child with a random walk, never read
    double direction[3];  // unit length
    double length;        // current
    double birth;         // growth time at creation
    double fullLength;
    int32_t childCount;
    double lastBranch;  // growth time of the latest branching
};

// Flower sprites where branches start. rotations and sizes are written only
// for a growth with sized flowers.
struct GrowthFlowers {
    float positions[growthFlowerCapacity * 3];
    float rotations[growthFlowerCapacity];
    float sizes[growthFlowerCapacity];
    int count;
};

// Everything a growth keeps between frames: a snapshot is a plain copy.
struct BranchingGrowth {
    GrowthSegment segments[growthSegmentCapacity];
    int last;   // the newest segment
    int head;   // the growing main stem
    int first;  // the oldest segment still grown and drawn
    GrowthFlowers flowers;
};

struct GrowthParams {
    // A segment other than the head branches only while its start lies
    // farther than branchNear and nearer than branchFar from the head's.
    double branchNear, branchFar;
    // Children never point downward: a negative y of the direction is cut to 0.
    bool clampDownward;
    // Small flowers lie within +- flowerSpread / 2 of the branch's start.
    double flowerSpread;
    // Flowers have sizes: 30 for the branch's own, 5 ... 25 for each small
    // one (one more random draw per small flower).
    bool sizedFlowers;
    // A child's full length 10 + 50 X^4 is worked out as X X X X 50 rather
    // than 50 X X X X; the two round differently in the last place.
    bool scaleLengthLast;
};

// One stem of length 0 at the origin pointing up, full length 50, born at
// growth time 1000; no flowers.
void resetBranchingGrowth(BranchingGrowth *growth);

// Grows the segment to its length at growth time tau and lets a full-grown
// one branch: at most three times, at most once per 200 units of growth
// time, the head always, others by chance (7 %) within the branch window.
// A segment born after tau puts the growth into its reset state: false.
bool growSegment(BranchingGrowth *growth, const GrowthParams &params, int segment, double tau);

// Keeps the newest 1750 segments and the head in use, moving them to the
// front before the array runs out.
void compactGrowth(BranchingGrowth *growth);
