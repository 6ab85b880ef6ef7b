// The explosion element: 25 spinning metal debris pieces and a ball of 150
// fire or dust sprites, fully determined by start, length and now. What it
// keeps between calls (the sprites' terms for recent starts) saves time
// only.
#pragma once
#include <cstdint>

#include "engine/renderstate.h"

enum { explosionPieceCount = 25, explosionParticleCount = 150 };

// mode: 0 debris and particles, 1 particles only, 2 debris only, above 2
// nothing, negative particles only. strength scales the debris and sets
// when the element ends. dust: 0 fire sheet, else dust sheet. camera must
// be the one the current modelview was set from.
void drawExplosion(float start, float length, float now, Camera camera, const float *position,
                   const float *drift, int mode, float sizeScale, float strength, int dust);

// The sprite ball of the element at time now: positions (3 floats each),
// rotations, sizes, colours (RGB) and sheet rows of all 150 particles.
void explosionParticles(float start, float length, float now, const float *position,
                        const float *drift, float *positions, float *rotations, float *sizes,
                        float *colours, int32_t *rows);
