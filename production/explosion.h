// The explosion element: 25 spinning metal debris pieces and a ball of 150
// fire or dust sprites, fully determined by start, length and now.
#pragma once
#include "engine/renderstate.h"

// mode: 0 debris and particles, 1 particles only, 2 debris only, above 2
// nothing, negative particles only. dust: 0 fire sheet, else dust sheet.
void drawExplosion(float start, float length, float now, Camera camera, const float *position,
                   const float *drift, int mode, float sizeScale, float strength, int dust);
