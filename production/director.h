// The timeline director: draws one whole frame for the music position. The
// running order of the production is written down here and nowhere else:
// which scene plays when, with which local time, and the frame values that
// the scenes and the passes read.
#pragma once

// Values computed at the start of every frame from the time, the envelope
// and the spectrum. The scene dispatch and the passes rewrite some of them
// for what follows (brightness, flashLevel, glowAdd, flashAdd, glowColour).
struct FrameValues {
    float t;     // DemoTime of the frame
    float c[4];  // the four envelope channels at t
    float introLevel;
    float flashLevel;  // positive switches on the flash post effect
    float syncValue;
    float bassLevel;
    float pulse;
    float brightness;
    float grainGain;
    float glowAdd;
    float flashAdd;
    float loudness;
    float layerThreshold;  // the overlay layer takes over when c[1] rises above it
    float glowColour[4];
};

// The four envelope channels at demoTime (clamped to the first and last row).
void envelopeAt(float demoTime, float channels[4]);
// The frame values at demoTime, in table order, from the envelope channels
// and the first four spectrum bins.
FrameValues computeFrameValues(float demoTime, const float channels[4], const float bins[4],
                               int finalVersion);

enum SceneId {
    SceneOverlayLayer,
    SceneOpeningTunnel,
    SceneTunnelFlight,
    SceneBlastField,
    SceneFlyby,
    SceneSentinel,
    SceneSeaFlight,
    SceneOrganicTube,
    SceneMachineBreakup,
    SceneWalker,
    SceneShrine,
};

// What the dispatch draws: one entry with its arguments in call order
// (integer arguments hold whole numbers), and what it adds to the frame
// values before the call.
struct SceneChoice {
    SceneId scene;
    float arg[4];
    int argCount;
    float flashAddRaise;
    float glowAddRaise;
};

// The scene (or the overlay layer in its place) for the frame values.
SceneChoice chooseScene(const FrameValues &values, int finalVersion);
// Camera variant of the walker scene: changes every half pattern in the
// final variant, always 0 in the compo one.
int walkerVariant(float demoTime, int finalVersion);
// Calls the chosen entry.
void drawScene(const SceneChoice &choice);

// Draws the whole frame for the current music position; does not present.
void directorFrame();

// The frame up to its scene: what the director has read and chosen.
struct FramePlan {
    FrameValues values;  // with the scene's raises of flashAdd and glowAdd
    SceneChoice choice;
    int finalVersion;
};
// Steps of directorFrame before the scene: clock, spectrum, state reset,
// render target, frame values and the scene choice, and the attribute push
// that the caller pops after the passes.
FramePlan directorBeginFrame();
