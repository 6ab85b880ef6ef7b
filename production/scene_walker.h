// The walker scene's values, computed from its scene time (x in the
// formulas, 0 <= x < 10.5)
// and the walker's state, for sceneWalker and its checks.
#pragma once
#include <cstdint>

#include "engine/mosk.h"
#include "production/walker_state.h"

enum {
    walkerLegSegments = 32,
    walkerLegSamples = 32,
    walkerLegParticlesPerLeg = walkerLegSegments * walkerLegSamples,
    walkerLegParticleCount = walkerLegCount * walkerLegParticlesPerLeg,
};

// The camera for variant mode 0..3, flying in from eye height 8 while x < 2.
Camera walkerCamera(float sceneTime, int cameraVariant);

// Fill and fog colour and where the fog ends; targetY is the camera's aim
// height. In the final variant the sky brightens from 6.125 and flickers
// after 6.375.
void walkerBackground(float sceneTime, float targetY, int finalVersion, float colour[4],
                      float *fogEnd);

// How the figure is drawn at sceneTime with the director's sync value.
struct WalkerLook {
    int bodyTextured;      // the bump-lit textured body; else a plain white one
    float legColourScale;  // 1, halved in the final variant from 6.25
    RenderFlags legFlags;  // alpha-blended legs, or additive ones without depth writes
};
WalkerLook walkerLook(float sceneTime, float sync, int finalVersion);

// Axis the body leans about, from its velocity: unit length, (0, 1, 0) at
// rest.
void walkerSwayAxis(const float velocity[3], float axis[3]);
// The two lean angles in degrees, about x and about z, from the axis.
void walkerSwayAngles(const float axis[3], float *aboutX, float *aboutZ);

// Where the leg's footstep puff sits: the strike point carried back by the floor
// travelled since.
void footstepPuffPlace(int leg, float out[3]);

// The 8192 leg sprites from the current joints: particle n is sample
// n % 32 of segment n / 32 % 32 + 1 of leg n / 1024. positions: 3 floats
// each; colours: RGB.
void walkerLegParticles(float sceneTime, int finalVersion, float *positions, float *sizes,
                        float *colours);
