#include "production/surface_draw.h"

void drawSurfacePoints(Camera, float, float, uint8_t) {}
