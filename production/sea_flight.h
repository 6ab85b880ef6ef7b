// The sea flight's values, computed from its scene time (x in the formulas,
// -1 <= x < 9),
// for sceneSeaFlight and its checks.
#pragma once
#include "engine/mosk.h"

enum { seaExplosionCount = 80, seaPanelSides = 4 };

// The brightness ramp before the near-pass boost: up from black until
// 0.925, a flash to 1.675, settling at 1 from 1.725.
float seaBrightness(float sceneTime);
// Where an explosion of the chain goes off.
void seaExplosionPoint(int explosion, float out[3]);
// When an explosion of the chain goes off (it draws while the scene time
// is later).
float seaExplosionStart(int explosion);

// The close pass by an exploding point: the first explosion, in index order,
// whose window (start, start + 1/8) holds x and whose point lies within 10
// units of eye. index is -1 when there is none and then shake and glare are
// 0. Both are the raw values, before the scene's scaling.
struct SeaNearPass {
    int index;
    float shake;  // C
    float glare;  // D
};
SeaNearPass seaNearPass(float sceneTime, const float eye[3]);

struct SeaFlightValues {
    float x;
    float O, R, G, N, I;  // opening, climb, sea fade, rise, swing envelopes
    int near;             // the near-pass explosion, -1 for none
    float C, D;           // near-pass shake and glare, scaled
    float k;              // brightness, with the near-pass boost
    float z0;             // the rig's and the sea's approach
    Camera camera;
    float background[4];  // fill, sky and scene fog colour
    float seaFog[4];
    float skyFogEnd, nearFogEnd;
    float feedback;  // intensity of the darkening frame copy
    float dustSize;  // 0: no dust
    float dustDrift;
};
SeaFlightValues seaFlightValues(float sceneTime);

// The panel mesh of formation side 0..3 at place -3..3; kind 0
// upper, 1 lower, 2 floor. Null where no panel is drawn.
Mesh *seaPanelMesh(int side, int place, int kind);

// The sea's swell: a DeformFn of moskDrawMeshDeformed.
void seaWave(float *out, float time, const float *position, const float *normal, float user,
             float param);
// The same for all count vertices at once (a DeformAllFn), four at a time
// through the four-lane sine: within a unit in the last place of seaWave's
// sines.
void seaWaves(float *out, float time, const float *positions, const float *normals, int count,
              float user, float param);
