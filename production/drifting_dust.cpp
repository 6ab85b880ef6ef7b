#include "production/drifting_dust.h"

void drawDriftingDust(float, Camera, const float *, const float *, const float *, const float *,
                      float) {}
