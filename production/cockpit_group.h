// The group fixed to the machine scene's viewer: the craft's front with its
// two engines, their particle plumes and spinning beams, the spire of light
// that rises as the camera descends, and the bump-lit figure in front.
#pragma once

#include "engine/renderstate.h"
#include "production/machine_breakup.h"

enum { plumeParticleCount = 300 };

// Draws the group for pass 0 (shaft) or 1 (main) inside the scene's matrix
// state; leaves the matrix stack as it found it.
void drawCockpitGroup(const MachineValues &values, int pass, int finalVersion);

// An engine's particle plume at plume time tau; nothing while tau < 0.
void drawEnginePlume(float tau, float fl, float sizeScale, Camera camera);

// Intensity and spread of the plume at tau, both 0..1.
struct PlumeShape {
    float intensity, spread;
};
PlumeShape plumeShape(float tau);
// The 300 particles: positions (3 floats each), sizes, colours (RGB) and
// rotations.
void enginePlumeParticles(float tau, float fl, float *positions, float *sizes, float *colours,
                          float *rotations);

// The beams' colour (RGBA) and their texture stretch along the beam.
void beamColour(float fl, float out[4]);
float beamStretch(float fl);
