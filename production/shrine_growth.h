// The shrine's luminous growth (production/branching_growth.h): children
// never point downward, side branches within 25 to 175 of the head, flowers
// of their own sizes scattered over +-20. It starts over on any frame
// earlier than a live segment's birth.
#pragma once
#include "engine/renderstate.h"
#include "production/branching_growth.h"

// Kept between frames; reset at set-up and by the growth itself when time
// runs back.
extern BranchingGrowth shrineGrowth;
extern const GrowthParams shrineGrowthParams;
// The growth's reset state (resetBranchingGrowth).
void resetShrineGrowth();

// Growth time tau at sinceSprout a = U - 1.9.
double growthTime(float sinceSprout);
// Grey level of a segment's leaves: 0.04 ... 0.0508 of the brightness, by
// its birth.
float leafShade(double birth, float brightness);
// Unit side vector across a segment of the direction; (0, 0, 1) when the
// sum vector is zero.
void branchSideVector(const double direction[3], double side[3]);

// Advances and draws the growth in the camera's space scaled by 0.0085:
// sinceSprout = U - 1.9, brightness = 1.25 I. With draw false only the
// camera and scale are set.
void drawGrowth(float sinceSprout, float brightness, bool draw, const Camera &camera);
// One segment as eight leaf ribbons turned about its axis.
void drawBranchLeaves(const GrowthSegment *segment);
