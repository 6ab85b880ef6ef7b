// The shrine's luminous growth: a main stem that sprouts a new head every
// 1000 units of growth time, older segments near the head branching now and
// then, flower sprites bursting where each branch starts. Its state lives in
// shrine_state.h and starts over on any frame earlier than a live segment's
// birth.
#pragma once
#include "engine/renderstate.h"
#include "production/shrine_state.h"

// Growth time tau at a = U - 1.9.
double growthTime(float a);

// Grows segment i to its length at tau and lets a full-grown one branch.
// A segment born after tau puts the growth into its reset state: false.
bool growSegment(int i, double tau);
// Keeps the newest 1750 segments and the head in use, moving them to the
// front before the array runs out.
void compactGrowth();
// Grey level of a segment's leaves: 0.04 ... 0.0508 of b, by its birth.
float leafShade(double birth, float b);
// Unit side vector across a segment of direction d; (0, 0, 1) when the
// sum vector is zero.
void branchSideVector(const double d[3], double w[3]);

// Advances and draws the growth in the camera's space scaled by 0.0085:
// a = U - 1.9, b = 1.25 I. With draw false only the camera and scale are set.
void drawGrowth(float a, float b, bool draw, const Camera &camera);
// One segment as eight leaf ribbons turned about its axis.
void drawBranchLeaves(const GrowthSegment *segment);
