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

// Sideways offset (bx, by) of the tunnel's centre line at a depth and time;
// the camera follows the same curve.
void tunnelBend(float depth, float sceneTime, float *bx, float *by);

// Background and fog colour (RGBA) at sceneTime: dark blue-grey, brightening
// toward white blue from x = 3.125.
void tunnelBackground(float sceneTime, float colour[4]);
// The flying camera at sceneTime, eye and target moved along the bend.
Camera tunnelCamera(float sceneTime);

// How far the particle moves toward its box target this frame, for gather
// = 2x - 5: 0 while it still belongs to the tunnel, at most 1.
float tunnelGatherAmount(float gather, int particle);
// Edge length of the solid box at sceneTime: 0 until it passes 2.75, then
// growing as a cube to 20 by x = 2.7857.
float tunnelBoxScale(float sceneTime);
// Sprite row for a sum of five grey levels of the tunnel image (0..7).
int tunnelSpriteRow(int32_t gridValue);

// Grey value the text band reads for a line and column at a scroll: the
// text image is read as one long strip from the bottom line up, and places
// past its end read as 0.
int tunnelTextValue(int scroll, int line, int column);
// Scroll of the text at sceneTime: 1000 image columns per unit.
int tunnelTextScroll(float sceneTime);

// Rebuilds the row grid, then sizes, colours, sprite rows and positions of
// all 20,000 particles. A particle whose gathering has begun moves from its
// previous position toward its box target and no longer follows the tunnel.
void updateTunnelParticles(float sceneTime, float scroll, float gather);
// Writes the scrolling text over the particles of the band that becomes
// the box face at z = 9.5 (16245..19493).
void printTunnelText(float sceneTime);
