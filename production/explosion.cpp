#include "production/explosion.h"

void drawExplosion(float, float, float, Camera, const float *, const float *, int, float, float,
                   int) {}
