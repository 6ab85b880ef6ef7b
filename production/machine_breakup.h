// The machine break-up: the values its frame derives from the scene time,
// the flash and the burst time, kept apart from the drawing so that they
// can be checked on their own. The cockpit group reads them too.
#pragma once

#include "engine/renderstate.h"

enum { breakupExplosionCount = 45, closeUpExplosionCount = 32 };

// Everything one frame derives before its two passes. y is the phase after
// the burst's growth; q, r and tau come from the phase before it.
struct MachineValues {
    float x, fl, ac;
    float y, q, tau, r;
    int h;  // 1 during the close-up (ac > 0)
    float s, g, p, l, p4, n, o, j, w, k, e, a;
    Camera camera1;  // the craft's view, with its shake
    Camera camera2;  // the close-up
};

MachineValues machineValues(float sceneTime, float fl, float ac);
// The camera a pass draws with: camera 2 during the close-up, else camera 1.
const Camera &passCamera(const MachineValues &values);

// Fill and fog colour of a pass (0: shaft pass, 1: main pass).
void machineBackground(const MachineValues &values, int pass, float out[4]);
float machineFogEnd(const MachineValues &values);

// The intact centre ship: shown while g <= 0.1, shrinking from 1.1 to 0.
bool centreShipShown(const MachineValues &values, float *scale);

// How one of the two side ships (0 or 1) is blown away: the push before its
// placement, and the tumble (angle and shake) after it. False while it
// hangs still, which is always in the compo variant.
struct ShipBlast {
    float push[3];
    float tumbleAngle;
    float shake[3];
};
bool shipBlast(int ship, const MachineValues &values, int finalVersion, ShipBlast *out);

// The arguments of one drawExplosion call of the scene.
struct MachineExplosion {
    float start, length, now;
    float position[3], drift[3];
    int mode;
    float sizeScale;
};
// Explosion 0..44 following the pieces; false until values.s passes
// explosion / 64.
bool breakupExplosion(int explosion, const MachineValues &values, MachineExplosion *out);
// Explosion 0..31 of the close-up; false outside it or before its start.
bool closeUpExplosion(int explosion, const MachineValues &values, MachineExplosion *out);

// Alpha of shaft copy 0..9 laid over the main pass.
float shaftAlpha(const MachineValues &values, int copy);
// The dust's velocity (final variant, main pass).
void machineDustDrift(const MachineValues &values, float out[3]);
