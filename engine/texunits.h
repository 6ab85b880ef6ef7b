// Binding textures on the four texture units: filtering, wrapping and
// coordinate generation from the flag word, the texture matrix from the
// Texture's scales, and a few texture-environment combiner presets.
// All leave unit 0 active and change state for the rest of the caller's
// push/pop bracket.
#pragma once
#include <GL/gl.h>

#include "engine/texture.h"

// The texture bits moskSetTextureFlags looks at.
extern const uint32_t textureFlagMask;  // 0x0C00003F
// Texture-environment colour of every unit a preset configures.
extern const float envColour[4];

// Filtering, wrapping and texgen for the texture bound on the active unit.
void moskSetTextureFlags(RenderFlags flags);
// Single texture on unit 0 (GL_MODULATE), units 1-3 off.
int moskBindTexture(Texture *texture, RenderFlags flags);
// One combiner stage on `unit` (GL_TEXTURE1_ARB...): previous op texture.
// A null texture switches the unit off. Modes: BlendAdd, BlendMultiply,
// CombineAddSigned, BlendAlpha (interpolate by primary alpha), CombineDot3,
// else replace.
void moskSetTextureStage(GLenum unit, Texture *texture, RenderFlags flags, RenderFlags rgbMode,
                         RenderFlags alphaMode);
// Four units: t0 modulated by the primary colour, then stages 1-3 (t1..t3
// may be null) combined by mode1..mode3.
void moskBindTextures(Texture *t0, RenderFlags f0, Texture *t1, RenderFlags f1, Texture *t2,
                      RenderFlags f2, Texture *t3, RenderFlags f3, RenderFlags mode1,
                      RenderFlags mode2, RenderFlags mode3);
// Two units: t0 (replace with BlendAlpha in mode, else modulate by primary),
// then t1 combined by mode.
void moskBindTexturePair(Texture *t0, RenderFlags f0, Texture *t1, RenderFlags f1,
                         RenderFlags mode);
// Cross-fade of two coordinate sets of one texture: unit 0 texel x primary
// alpha + unit 1 texel x (1 - primary alpha), RGB tinted by the primary
// colour on unit 2 (whiteTexture); alpha is the faded texel alpha.
void moskSetFrameBlendCombiner(Texture *texture, RenderFlags flags);
