// The opening particle tunnel, taken apart so that its values can be read
// on their own: the bend of the tunnel, the camera, the particle update that
// keeps positions between frames, and the text printed over one band.
#pragma once
#include <cstdint>

#include "engine/renderstate.h"
#include "production/tunnel_state.h"

// What the tunnel keeps between frames: the particles' positions. A
// particle still on the wall is placed afresh every frame; one whose
// gathering has begun moves on from where the previous frame left it, so
// the positions depend on every frame drawn since the last one before the
// gathering began (x <= 2.5). A snapshot is a plain copy.
struct OpeningTunnelState {
    float positions[tunnelParticleCount * 3];
};
extern OpeningTunnelState openingTunnel;
// Every position at the origin, as when the process starts.
void resetOpeningTunnel();

// Sideways offset (bx, by) of the tunnel's centre line at depth z and time x;
// the camera follows the same curve.
void tunnelBend(float z, float x, float *bx, float *by);

// Background and fog colour (RGBA) at time x: dark blue-grey, brightening
// toward white blue from x = 3.125.
void tunnelBackground(float x, float colour[4]);
// The flying camera at time x, eye and target moved along the bend.
Camera tunnelCamera(float x);

// How far particle i moves toward its box target this frame, for gather
// = 2x - 5: 0 while it still belongs to the tunnel, at most 1.
float tunnelGatherAmount(float gather, int i);
// Edge length of the solid box at time x: 0 until x passes 2.75, then
// growing as a cube to 20 by x = 2.7857.
float tunnelBoxScale(float x);
// Sprite row for a sum of five grey levels of the tunnel image (0..7).
int tunnelSpriteRow(int32_t gridValue);

// Grey value the text band reads for line l and column m at scroll f: the
// text image is read as one long strip from the bottom line up, and places
// past its end read as 0.
int tunnelTextValue(int f, int l, int m);
// Scroll of the text at time x: 1000 image columns per unit of x.
int tunnelTextScroll(float x);

// Rebuilds the row grid, then sizes, colours, sprite rows and positions of
// all 20,000 particles. A particle whose gathering has begun moves from its
// previous position toward its box target and no longer follows the tunnel.
void updateTunnelParticles(float x, float scroll, float gather);
// Writes the scrolling text over the particles of the band that becomes
// the box face at z = 9.5 (16245..19493).
void printTunnelText(float x);
