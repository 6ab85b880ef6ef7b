// Sprite sheets: a grid of images on one texture. A row holds the fade
// levels of one particle variant, left to right; moskComputeFade picks the
// level from a particle's distance to the camera's focal plane.
#pragma once
#include "engine/renderstate.h"

struct SpriteSheet {
    Texture *texture;
    int columns;  // cells across: successive fade levels
    int rows;     // cells down: one per particle variant
};

// Texture from the colour and alpha JPEGs (alpha may be null or the colour
// file itself), scales 1, the given texture flags. Never released.
SpriteSheet *moskLoadSpriteSheet(const char *colourPath, const char *alphaPath, int columns,
                                 int rows, RenderFlags textureFlags);

// fade[i] = |1 - d| / focusRange capped at (columns - 1) / columns, where d
// is particle i's depth in units of the eye-to-target distance; 0 at or
// behind the eye plane.
void moskComputeFade(const SpriteSheet *sheet, const float *positions, float *fade, int count,
                     const Camera *camera, float focusRange);
