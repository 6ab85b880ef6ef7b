// The walker's simulation state: eight tentacle legs of 35 joints, the
// body's sway and the footstep puffs. Kept between frames and advanced by
// walker_step.cpp; the legs' rest pose and parameters are made at set-up.
#pragma once
#include <cstdint>

enum { walkerLegCount = 8, walkerJointCount = 35 };

struct LegState {
    float increments[walkerJointCount];         // angle increments a[1..34]; slot 0 unused
    float joints[walkerJointCount][3];          // joint positions p[0..34]
    float previousJoints[walkerJointCount][3];  // the previous step's joint positions
    float params[8];                            // r[0..7], random 0..1 (r[7] never read)
};

// Everything the walk keeps between frames: a snapshot is a plain copy.
// The legs' parameters are drawn at set-up; everything else changes as the
// walker steps.
struct WalkerState {
    LegState legs[walkerLegCount];
    float bodyOffset[3];  // only x and z place the body
    float bodyVelocity[3];
    float gaitSpeed;
    float travelled;  // distance walked; scrolls the floor
    int footstepActive[walkerLegCount];
    // Per leg: strike position (x, y, z), strike time, travelled at the strike.
    float footsteps[walkerLegCount][5];
    // Simulated time and the last scene time seen; both -1 until the first frame.
    float simTime, lastSceneTime;
};
extern WalkerState walker;

// Starts the walk over at sceneTime: travelled, gait, body offset and
// velocity zeroed, the footstep slots freed, simTime and
// lastSceneTime sceneTime.
// The legs keep their pose, which becomes the previous one: the first step
// after a reset still sees where the legs were before it.
void resetWalker(float sceneTime);
