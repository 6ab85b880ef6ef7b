// The director's full-screen passes after the scene: image flashes, streak
// and burst overlays from copies of the frame, data displays, film grain,
// the colour grade, the hue or flash program, the glow, the opening fade
// and the title. Several passes rewrite frame values that later passes read.
#pragma once
#include "engine/mosk.h"
#include "production/director.h"

// Overlays ------------------------------------------------------------------

// One full-picture textured quad, the colour premultiplied by alpha. Unless
// flags hold TexClamp, the texture's own scales apply first.
void overlaySprite(Texture *texture, float panX, float panY, float zoom, float scaleX, float scaleY,
                   float red, float green, float blue, float alpha, RenderFlags flags);
// Overlays drawn from the frame copy: darkening smeared streaks, added
// streaks and a tinted echo; a ring of eleven shifted echoes; one echo.
void overlayStreaks(float amount, float demoTime);
void overlayBurst(float amount, float demoTime, float reach);
void overlayAdd(float alpha);

// What the passes draw, as plain functions of time and frame values ----------

// max(value, 0), folded down above 1, never below 0.
float tri(float value);

// The overlay layer drawn lightly behind: its amount, or false outside
// its windows.
bool backdropAmount(float demoTime, float glowAdd, float c1, float *amount);

// An image flash of the first (layer 1) or second (layer 2) layer: which
// of the three images (-1: none), its x and its alpha.
struct ImageFlash {
    int image;
    float x;
    float alpha;
};
ImageFlash imageFlash(float demoTime, int layer, int finalVersion);

// The streak pass: the rewritten brightness p; which overlays it draws
// (streaks with amount a, the frame added with alpha p, a burst with
// burstA and burstC); what it adds to glowAdd and whether it sets flashLevel.
struct StreakLevels {
    float p;
    float a;
    bool streaks, add, burst;
    float burstA, burstC;
    float glowAddRaise;
    bool setsFlashLevel;
    float flashLevel;
};
StreakLevels streakLevels(float demoTime, float brightness);

// flashLevel after the flash curve of the four beat windows.
float flashCurve(float demoTime, float flashLevel);

// The face and data overlays: whether each shows, the face image, and the
// shaping values h and u.
struct FaceAndData {
    bool face;
    int faceIndex;
    bool data;
    float h;
    float u;
};
FaceAndData faceAndData(float demoTime, float brightness, int finalVersion);

// Strength k of the picture overlay (before the beat wobble).
float pictureOverlayLevel(float demoTime, int finalVersion);

enum PostEffect { PostNone, PostHue, PostFlash };
// The hue pass wins; the flash pass runs only before 41.5.
PostEffect choosePostEffect(float demoTime, float syncValue, float flashLevel);
struct FlashProgram {
    float strength;
    float nuke;
};
FlashProgram flashProgramValues(float demoTime, float flashLevel, float flashAdd);
// The flash pass: copies the frame into frameCopyTexture and lays the copy
// back over it through ps_uv with the program's strength and nuke.
void flashPass(const FlashProgram &program);

// The glow: warm (strong blur, blue smear) or cool (short blur) by window,
// with its tint and the amount handed to the chain.
struct GlowLevels {
    bool warm;
    float colour[4];
    float radius;
    float amount;
};
GlowLevels glowLevels(float demoTime, float glowAdd);

// The title over the opening and the end: c, the strength of the copies,
// and A, the extra weight of the last one. False when it is not drawn.
bool titleLevels(float demoTime, float loudness, float *strength, float *lastWeight);

// Everything the passes of one frame draw with, worked out in pass order
// from the frame values after the scene: each pass sees the values as the
// passes before it left them.
struct PassPlan {
    bool backdrop;
    float backdropAmount;
    ImageFlash flash1;
    float grain1;  // grey of the first film grain
    StreakLevels streaks;
    FaceAndData face;
    ImageFlash flash2;
    float pictureOverlay;
    float selfScreen;  // alpha of the frame screened over itself
    float grain2;
    PostEffect post;
    FlashProgram flash;
    GlowLevels glow;
    FrameValues after;  // the values as the passes leave them
};
PassPlan planPasses(const FrameValues &values, int finalVersion);

// Draws every pass in order over the frame just drawn, rewriting v.
void drawDirectorPasses(FrameValues *values, int finalVersion);
