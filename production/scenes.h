// The entry point of every scene of the running order, and the overlay layer.
// The director calls exactly one of them per frame (the overlay layer also as
// a light backdrop); each draws into the current frame and leaves the matrix
// stacks as it found them.
#pragma once

// Particle tunnel of the opening. mode: always 0.
void sceneOpeningTunnel(float sceneTime, float brightness, int mode);
// Flight through the tunnel. mode: always 0.
void sceneTunnelFlight(float sceneTime, int mode);
void sceneBlastField(float sceneTime);
// x runs from 0 to 1.8 over the scene.
void sceneFlyby(float sceneTime);
void sceneSentinel(float sceneTime);
// mode: always 0.
void sceneSeaFlight(float sceneTime, int mode);
// mode: always 1; figure: 1 for the second half (figure shown).
void sceneOrganicTube(float sceneTime, int mode, int figure);
// fl: flash strength; ac: accent time; mode: always 0. Called with the frame
// copy as render target and returns with it set again.
void sceneMachineBreakup(float sceneTime, float fl, float ac, int mode);
// cameraVariant: 0..3; syncValue: the frame's sync value, which the final
// variant's look follows from 6.25 on.
void sceneWalker(float sceneTime, int cameraVariant, float syncValue);
// Two local times, and the growth brightness (2, falling to 0 at the end).
void sceneShrine(float sinceStart, float sinceFlash, float brightness);

// The overlay layer at its local time in patterns; full: non-zero for the full mode (a scene
// replacement), 0 for the light backdrop mode, which changes no state.
void drawOverlayLayer(float localTime, float brightness, int full);
// Forgets the layer's growth so that it grows again from a fresh stem.
void resetOverlayLayer();
