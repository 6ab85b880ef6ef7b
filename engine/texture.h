// Textures: the record every textured draw uses. Constructors and loaders
// live beside it.
#pragma once
#include <cstdint>

struct Texture {
    unsigned int glName;
    float scaleS, scaleT, scaleR;   // texture-matrix scales: 0..1 covers the used area
    int width, height;              // allocated size in texels
    uint32_t flags;                 // the texture's own bits (TexNoMipmap, TexCubeMap)
};
