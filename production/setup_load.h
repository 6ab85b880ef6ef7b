// Shorthands of the resource set-up for its image and model loads.
#pragma once
#include "engine/mosk.h"

// moskLoadTexture with no recolour, scales (1, 1, 1) and options 0; alpha
// may be null.
Texture *loadImage(const char *path, const char *alphaPath = nullptr);
// The same with scales (1, -1, 1): the image is addressed upside down.
Texture *loadFlipped(const char *path, const char *alphaPath = nullptr);
// A model file of the model table, checked against the counts the table
// gives it (fatal, naming the file, when they differ).
const MeshData *loadModel(const char *path);
// loadModel built into a Mesh with the given build flags.
Mesh *buildModel(const char *path, RenderFlags flags = 0);
