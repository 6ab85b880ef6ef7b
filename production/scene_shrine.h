// The shrine's values as functions of its two local times, so that the
// scene (sceneShrine, production/scenes.h) and its tests read the same
// numbers: sinceStart T = t - 41.5, sinceFlash U = t - 43, and brightness
// I, the director's growth brightness.
#pragma once
#include "engine/renderstate.h"
#include "production/shrine_state.h"

struct ShrineView {
    float I;  // brightness after the final edition's dip around U = 1.8
    Camera camera;
    float fogColour[4];
    float farFogEnd, nearFogEnd;
    float light[3];
    float brie;  // the pillars' reflection strength, 0 ... 1
};
ShrineView shrineView(float sinceStart, float sinceFlash, float brightness, int finalVersion);

// I dimmed to 8 % at U = 1.8 in the final edition, unchanged elsewhere.
float shrineDip(float sinceFlash, float brightness, int finalVersion);
// The moving light: ramped in from the origin over T < 0.75; in the final
// edition faded back toward U = 1.9 and a dim constant after it.
void shrineLight(float sinceStart, float sinceFlash, int finalVersion, float out[3]);
// The ripple clock w: one ring for 0 < U < 1, a second for 1 <= U < 3.
float rippleTime(float sinceFlash);
// Height of the ground at (x, z) under the ring at w.
float rippleHeight(float rippleClock, float x, float z);
// Sparks are drawn unless the final edition has passed U = 1.9.
bool sparksShown(float sinceFlash, int finalVersion);

struct SparkParticles {
    float positions[sparkCount * 3];
    float sizes[sparkCount];
    float colours[sparkCount * 4];  // RGBA, final edition only
};
extern SparkParticles sparkParticles;
// Rebuilds the sparks around the light (lx, ly, lz) at T for the edition
// in screenInfo.
void updateSparks(float lx, float ly, float lz, float sinceStart);
