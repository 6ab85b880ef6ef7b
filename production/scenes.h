// The entry point of every scene of the running order, and the overlay layer.
// The director calls exactly one of them per frame (the overlay layer also as
// a light backdrop); each draws into the current frame and leaves the matrix
// stacks as it found them.
#pragma once

// Particle tunnel of the opening. x: local time; mode: always 0.
void sceneOpeningTunnel(float x, float brightness, int mode);
// Flight through the tunnel. mode: always 0.
void sceneTunnelFlight(float x, int mode);
void sceneBlastField(float x);
// x runs from 0 to 1.8 over the scene.
void sceneFlyby(float x);
void sceneSentinel(float x);
// mode: always 0.
void sceneSeaFlight(float x, int mode);
// mode: always 1; f: 1 for the second half (figure shown).
void sceneOrganicTube(float x, int mode, int f);
// fl: flash strength; ac: accent time; mode: always 0. Called with the frame
// copy as render target and returns with it set again.
void sceneMachineBreakup(float x, float fl, float ac, int mode);
// cameraVariant: 0..3; syncValue: the frame's sync value, which the final
// variant's look follows from 6.25 on.
void sceneWalker(float x, int cameraVariant, float syncValue);
// t, u: two local times; i: growth brightness (2, falling to 0 at the end).
void sceneShrine(float t, float u, float i);

// The overlay layer: a: its local time in patterns; b: its brightness;
// full: non-zero for the full mode (a scene replacement), 0 for the light
// backdrop mode, which changes no state.
void drawOverlayLayer(float a, float b, int full);
// Forgets the layer's growth so that it grows again from a fresh stem.
void resetOverlayLayer();
