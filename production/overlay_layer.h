// The overlay layer: seven slowly turning translucent sky shells and, in
// full mode, a glowing growth that sprouts segment by segment with a cloud
// of sprite points where branches start. The growth keeps its state between
// frames and starts over whenever time runs backward.
#pragma once
#include "production/branching_growth.h"

// Everything the layer keeps between frames: a snapshot is a plain copy.
struct OverlayLayerState {
    // Side branches within 25 to 125 of the head, children free to point
    // down, bare flower points scattered over +-10.
    BranchingGrowth growth;
    // The camera turns about the focus, which follows the goal target by
    // 1/16 per drawn frame; the goal slides from previousTarget to target
    // over 2000 units of growth time from retargetTime.
    double focus[3];
    double target[3];
    double previousTarget[3];
    double retargetTime;
};
extern OverlayLayerState overlayLayer;
extern const GrowthParams overlayGrowthParams;

// localTime (a) in patterns; full: non-zero adds the growth.
void drawOverlayLayer(float localTime, float brightness, int full);
// Growth time tau at localTime a: about 40000 a, never running backward
// while a increases.
double layerGrowthTime(float localTime);
// One segment as a star of eight leaf ribbons about its axis, turned by the
// GL and sent as floats (the shrine's turns its own in double: the two
// differ in the last pixels, so each keeps its own).
void drawSegmentLeaves(const GrowthSegment *segment);
// Puts the growth, the points and the focus back to their starting state.
void resetOverlayLayer();
