// The overlay layer: seven slowly turning translucent sky shells and, in
// full mode, a glowing growth that sprouts segment by segment with a cloud
// of sprite points where branches start. The growth keeps its state between
// frames and starts over whenever time runs backward.
#pragma once
#include <cstdint>

struct LayerSegment {
    double start[3];
    double spare;         // carried from parent to child with a random walk
    double direction[3];  // unit length
    double length;
    double birth;  // growth time at creation
    double fullLength;
    int32_t childCount;
    double lastBranch;  // growth time of the latest branching
};

enum { layerSegmentCapacity = 3500, layerPointCapacity = 35000 };

extern LayerSegment layerSegments[layerSegmentCapacity];
extern int layerHead;   // the growing main segment
extern int layerLast;   // the newest segment
extern int layerFirst;  // the oldest segment still updated and drawn
extern float layerPoints[layerPointCapacity * 3];
extern int layerPointCount;
extern double layerFocus[3];
extern double layerTarget[3];
extern double layerPreviousTarget[3];
extern double layerRetargetTime;

// a: local time in patterns, b: brightness, full: non-zero adds the growth.
void drawOverlayLayer(float a, float b, int full);
// Growth time tau at local time a: about 40000 a, never running backward
// while a increases.
double layerGrowthTime(float a);
// One segment as a star of eight leaf ribbons about its axis.
void drawSegmentLeaves(const LayerSegment *segment);
// Puts the growth, the points and the focus back to their starting state.
void resetOverlayLayer();
