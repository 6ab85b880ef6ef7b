// The walker's walk: a small simulation of eight tentacle legs pushing
// against the ground, advanced in fixed steps so that the motion does not
// depend on the frame rate. State in walker_state.h.
#pragma once
#include "production/walker_state.h"

// Length of one step in patterns of scene time.
extern const float walkerStepLength;

// What the variant changes in a step: the strike speed every step starts
// from, and how much the gait slows per step.
struct WalkerGait {
    float startB;
    float slowdown;
};
WalkerGait walkerGait(int finalVersion);

// Advances the walker by one step ending at simulated time tau.
void walkerStep(float tau);

// Brings the walker to sceneTime: first resets it on the first frame,
// when the scene time went back, or when the gait ran away (gaitSpeed above 0.5), then
// steps until simTime reaches it. Returns the number of steps run.
int advanceWalker(float sceneTime);

// How long a footstep's slot stays busy, in patterns.
extern const float footstepLife;
// Frees the footstep slots that ended before sceneTime and lists the
// legs whose puffs still show; returns their count.
int walkerPuffs(float sceneTime, int legs[walkerLegCount]);
