// The shrine's process-wide state: the ground field, the spark directions,
// the pillar occluders (made once at set-up) and the branching growth with
// its flower sprites (kept between frames, reset on a backward seek).
#pragma once
#include <cstdint>

enum {
    shrineFieldCount = 10000,
    sparkCount = 50,
    pillarOccluderCount = 350,
    growthSegmentCapacity = 3500,
    growthParticleCapacity = 35000
};

struct ShrineField {
    float positions[shrineFieldCount * 3];
    float rotations[shrineFieldCount];  // rotation values
    float sizes[shrineFieldCount];
};
extern ShrineField shrineField;

// Unit vectors along which the sparks fly out from the light.
extern float sparkDirections[sparkCount][3];
// Seven vertical lines of 50 points on a circle of radius 1.45, 1.5 high.
extern float pillarOccluders[pillarOccluderCount * 3];

struct GrowthSegment {
    double start[3];
    double spare;         // inherited and jittered from the parent, never read
    double direction[3];  // unit length
    double length;        // current
    double birth;         // growth time at creation
    double fullLength;
    int32_t childCount;
    double lastBranch;  // growth time of the latest branching
};
extern GrowthSegment growthSegments[growthSegmentCapacity];
extern int lastSegment;   // the newest segment
extern int headSegment;   // the growing main stem
extern int firstSegment;  // the oldest segment still drawn

struct GrowthParticles {
    float positions[growthParticleCapacity * 3];
    float rotations[growthParticleCapacity];
    float sizes[growthParticleCapacity];
    int count;
};
extern GrowthParticles growthParticles;

// One stem of length 0 at the origin pointing up, born at 1000; no sprites.
void resetGrowth();
// Scatters the 10,000 ground particles over a disc of radius 4 (shared
// random generator) and advances the loading display.
void shrineFieldInit();
