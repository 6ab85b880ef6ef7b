#include "production/overlay_layer.h"

#include "production/scenes.h"

LayerSegment layerSegments[layerSegmentCapacity];
int layerHead;
int layerLast;
int layerFirst;
float layerPoints[layerPointCapacity * 3];
int layerPointCount;
double layerFocus[3];
double layerTarget[3];
double layerPreviousTarget[3];
double layerRetargetTime;

void drawOverlayLayer(float, float, int) {}

void drawSegmentLeaves(const LayerSegment *) {}

void resetOverlayLayer() {}
