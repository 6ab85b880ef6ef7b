// The walker's simulation state: eight tentacle legs of 35 joints, the
// body's sway and the footstep puffs. Kept between frames; the leg poses
// and parameters are made once at set-up.
#pragma once
#include <cstdint>

enum { walkerLegCount = 8, walkerJointCount = 35 };

struct LegState {
    float increments[walkerJointCount];         // angle increments a[1..34]; slot 0 unused
    float joints[walkerJointCount][3];          // joint positions p[0..34]
    float previousJoints[walkerJointCount][3];  // the previous step's joint positions
    float params[8];                            // r[0..7], random 0..1 (r[7] never read)
};

extern LegState walkerLegs[walkerLegCount];
extern float bodyOffset[3];  // only x and z place the body
extern float bodyVelocity[3];
extern float gaitSpeed;
extern float travelled;  // distance walked; scrolls the floor
extern int footstepActive[walkerLegCount];
// Per leg: strike position (x, y, z), strike time, travelled at the strike.
extern float footsteps[walkerLegCount][5];
// Simulated time and the last scene time seen; both -1 until the first frame.
extern float simTime, lastSceneTime;

// Zeroes travelled, gaitSpeed, bodyVelocity, bodyOffset and the footstep flags.
void resetWalkerMotion();
