/*
 * Turns the music's time into one frame. directorBeginFrame reads the time once, seeds the random
 * generator from it, computes the frame values from the sync channels and the spectrum, and lets
 * chooseScene map them to a scene with its arguments. directorFrame then draws that scene and the
 * passes over it. The value and choice functions have no side effects; a scene's extra flash and
 * glow travel in the SceneChoice and are added afterwards.
 */
#include "production/director.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/mosk.h"
#include "engine/stepclock.h"
#include "music/music.h"
#include "music/sync.h"
#include "production/fused_passes.h"
#include "production/passes.h"
#include "production/resources.h"
#include "production/scenes.h"

static const double pi = 3.14159265358979323846;

static double clamp01(double x) { return std::min(std::max(x, 0.0), 1.0); }

// Rises to 1 by 0.5, dips to 0 at 2.75 and is back at 1 by 3. The level is squared: at t = 2.5, a
// is 0.5 and the result 0.25.
static float introLevelAt(double t) {
    double a = t < 0.5 ? 2 * t : 1;
    if (t >= 2.25 && t < 2.75) a = 1 - 2 * (t - 2.25);
    if (t >= 2.75 && t < 3) a = 4 * (t - 2.75);
    a = std::max(a, 0.0);
    return (float)(a * a);
}

// Input up to 1 is damped, only the excess above 1 counts in full, and y folds back above 1. With
// s0 0 and bassLevel 1, x is 2.25, then 1.25, and y goes from 1.46 to 0.54; at t = 20 the cosine
// is 1 and the pulse about 0.96. The ramp stops growing at 1.5, near t = 24.5. The result can be
// negative, as the cosine is not clamped.
static float pulseAt(double t, double s0, double bassLevel) {
    if (t >= 41) return 0;
    double x = 2.25 * (0.125 * s0 + bassLevel);
    x = x > 1 ? x - 1 : 0.15 * x;
    double y = x * x - 0.1;
    if (y > 1) y = 2 - y;
    y = std::max(y, 0.0);
    double q = std::min(1.25 * (0.5 * std::cos(4 * pi * t) + 0.5 * y), 1.0);
    return (float)(std::min((t / 20) * (t / 20), 1.5) * q);
}

// The surge lifts g to 7 at 7.25 and lets it fall to 1 by 8; it is exempt from the cap of 3, since
// the gain starts near 35.7. From 8 on, s0 steers the gain between 1.4 when quiet and 0.6 when
// loud.
static float grainGainAt(double t, double s0) {
    double b = t < 8 ? 1.5 - 0.125 * t : clamp01(4 * s0);
    bool surge = t >= 7.25 && t < 8;
    double g = t < 6 ? t / 6 : surge ? 1 + 6 * (1 - (t - 7.25) / 0.75) : 1;
    double gain = 0.8 * g * g * (1.5 - b) + 0.2;
    return (float)(surge ? gain : std::min(gain, 3.0));
}

FrameValues computeFrameValues(float demoTime, const float channels[4], const float bins[4],
                               int finalVersion) {
    const float t = demoTime;
    const float *c = channels;
    const float *s = bins;
    FrameValues v = {};
    const double T = t;
    v.t = t;
    for (int i = 0; i < 4; i++) v.c[i] = c[i];
    v.introLevel = introLevelAt(T);
    v.flashLevel = T < 1 ? (float)(1 - T * T) : 0.0f;
    v.syncValue = (float)((double)c[0] - c[1] + (double)c[3] * c[2]);
    v.bassLevel = (float)(0.125 * s[0] + 0.125 * s[1] + 0.25 * s[2] + 2.0 * s[3]);
    v.pulse = pulseAt(T, s[0], v.bassLevel);
    v.brightness = (float)clamp01(0.025 * v.bassLevel + v.introLevel);
    v.grainGain = grainGainAt(T, s[0]);
    double glow = (0.5 * c[0] + c[1]) * 0.25;
    v.glowAdd = (float)std::min(glow * glow, 0.15);
    v.flashAdd = (float)(2.0 * c[3] / 14.2 + 0.5 * c[2] / 10.2);
    double loud = clamp01(((double)c[0] + c[1] + c[2] + c[3]) / 10);
    v.loudness = (float)(loud * loud);
    // The bar for the overlay layer rises with time: at t = 41.5 it is 2.525 in the final version
    // and 2.125 otherwise.
    v.layerThreshold =
        (float)(finalVersion ? 1.65 + 0.0875 * (T - 31.5) : 1.625 + 0.05 * (T - 31.5));
    const float glowStart[4] = {0.6175f, 0.5525f, 0.4875f, 1.0f};
    for (int i = 0; i < 4; i++) v.glowColour[i] = glowStart[i];
    return v;
}

void envelopeAt(float demoTime, float channels[4]) {
    for (int i = 0; i < 4; i++) channels[i] = syncLookup(i, demoTime);
}

int walkerVariant(float demoTime, int finalVersion) {
    if (!finalVersion) return 0;
    if (demoTime < 33) return 1;
    static const int byQuarter[4] = {0, 2, 1, 3};
    return byQuarter[(int)(2 * demoTime) % 4];
}

static SceneChoice makeChoice(SceneId scene, int argCount, float a0, float a1 = 0, float a2 = 0,
                              float a3 = 0) {
    // Starts from zero so that both raises are 0 unless a scene sets them.
    SceneChoice c = {};
    c.scene = scene;
    c.argCount = argCount;
    c.arg[0] = a0;
    c.arg[1] = a1;
    c.arg[2] = a2;
    c.arg[3] = a3;
    return c;
}

static bool overlayLayerTakesOver(const FrameValues &v) {
    return v.t >= 46.5f || (v.t > 31.5f && v.c[1] > v.layerThreshold);
}

// Before 46.5 the strength is a steady 3. From there it fades in from 0 until 47 and out again
// from 47.75 to about 48.3, while the layer's own time drops from 15 to 7.5 and runs at half
// speed.
static SceneChoice overlayLayerChoice(float t) {
    float l = 1;
    if (t >= 46.5f && t < 47) l = 2 * (t - 46.5f);
    if (t >= 47.75f) l = 1 - 1.75f * (t - 47.75f);
    l = std::max(l, 0.0f);
    if (t < 46.5f) return makeChoice(SceneOverlayLayer, 3, t - 31.5f, 3 * l * l, 1);
    return makeChoice(SceneOverlayLayer, 3, (t - 31.5f) * 0.5f, 2.5f * l * l, 1);
}

// The machine scene's flash: a short burst around T = 29 driven by the bass.
static SceneChoice machineBreakupChoice(const FrameValues &v) {
    // k ramps up over 0.1, holds and ramps down by 29.5. With bassLevel 1 it peaks at 0.89, giving
    // fl about 0.70 and a glow raise of about 0.04.
    const float t = v.t;
    float base = 0.64f * v.bassLevel + 0.25f;
    float k = 0;
    if (t >= 29 && t < 29.1f)
        k = 10 * (t - 29) * base;
    else if (t >= 29.1f && t < 29.4f)
        k = base;
    else if (t >= 29.4f && t < 29.5f)
        k = base * (1 - 10 * (t - 29.4f));
    // Counts from 29.25 to 29.475 and is 0 outside that span.
    float h = t - 29.25f;
    if (!(h >= 0 && h <= 0.225f)) h = 0;
    float fl = std::min(std::max(k * k * k, 0.0f), 1.0f);
    SceneChoice c = makeChoice(SceneMachineBreakup, 4, t - 27, fl, h, 0);
    c.flashAddRaise = k;
    c.glowAddRaise = 0.05f * k * k;
    return c;
}

// The last argument fades to 0 between 46.25 and 46.5, just when the overlay layer takes over.
static SceneChoice shrineChoice(float t) {
    float m = t > 46.25f ? 1 - 4 * (t - 46.25f) : 1;
    return makeChoice(SceneShrine, 3, t - 41.5f, t - 43, 2 * m * m);
}

// The overlay test comes first, so a loud channel 1 can cut into the walker and the shrine frame
// by frame. The rest must stay in ascending order, because each test gives only its upper end:
// 15.7 belongs to the flyby. Each scene gets its own offset and rate, so t = 14 is time 2 in the
// blast field.
SceneChoice chooseScene(const FrameValues &values, int finalVersion) {
    const FrameValues &v = values;
    const float t = v.t;
    if (overlayLayerTakesOver(v)) return overlayLayerChoice(t);
    if (t < 7.25f) return makeChoice(SceneOpeningTunnel, 3, 0.465f * t, v.brightness, 0);
    if (t < 13) return makeChoice(SceneTunnelFlight, 2, t - 6.3f, 0);
    if (t < 15.7f) return makeChoice(SceneBlastField, 1, 2 * (t - 13));
    if (t < 16.5f) return makeChoice(SceneFlyby, 1, 2.25f * (t - 15.7f));
    if (t < 18) return makeChoice(SceneSentinel, 1, t - 15);
    if (t < 23) return makeChoice(SceneSeaFlight, 2, 2 * (t - 18.5f), 0);
    if (t < 27) return makeChoice(SceneOrganicTube, 3, 2 * (t - 23), 1, t >= 25 ? 1.0f : 0.0f);
    if (t < 31) return machineBreakupChoice(v);
    if (t < 41.5f)
        return makeChoice(SceneWalker, 3, t - 31, (float)walkerVariant(t, finalVersion),
                          v.syncValue);
    return shrineChoice(t);
}

// Flags and variants travel as floats; small whole numbers survive the cast back exactly.
void drawScene(const SceneChoice &c) {
    const float *a = c.arg;
    switch (c.scene) {
    case SceneOverlayLayer:
        drawOverlayLayer(a[0], a[1], (int)a[2]);
        break;
    case SceneOpeningTunnel:
        sceneOpeningTunnel(a[0], a[1], (int)a[2]);
        break;
    case SceneTunnelFlight:
        sceneTunnelFlight(a[0], (int)a[1]);
        break;
    case SceneBlastField:
        sceneBlastField(a[0]);
        break;
    case SceneFlyby:
        sceneFlyby(a[0]);
        break;
    case SceneSentinel:
        sceneSentinel(a[0]);
        break;
    case SceneSeaFlight:
        sceneSeaFlight(a[0], (int)a[1]);
        break;
    case SceneOrganicTube:
        sceneOrganicTube(a[0], (int)a[1], (int)a[2]);
        break;
    case SceneMachineBreakup:
        sceneMachineBreakup(a[0], a[1], a[2], (int)a[3]);
        break;
    case SceneWalker:
        sceneWalker(a[0], (int)a[1], a[2]);
        break;
    case SceneShrine:
        sceneShrine(a[0], a[1], a[2]);
        break;
    }
}

// The generator's seed for the frame at DemoTime t: the frame's draws
// depend on its time alone, not on the frames drawn before it, so that a
// capture started anywhere draws what a longer one draws there.
static uint32_t frameSeed(float t) {
    // Works on the bits of the float. Each mixing step can be reversed, so two times with
    // different bits never share a seed.
    uint32_t x;
    memcpy(&x, &t, sizeof x);
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    return x ^ (x >> 16);
}

// The seed is set before anything in the frame draws random numbers, and the audio is analysed
// before the spectrum is read. The attribute push has no matching pop here: whoever calls this
// must call glPopAttrib once the frame is drawn, as directorFrame does.
FramePlan directorBeginFrame() {
    const float t = moskMusicTime();
    moskSeedRandom(frameSeed(t));
    moskAnalyzeAudio();
    moskResetState(opaqueBlack);
    renderTarget = frameCopyTexture;

    float c[4], s[4];
    envelopeAt(t, c);
    for (int i = 0; i < 4; i++) s[i] = spectrum[i];
    FramePlan p;
    p.finalVersion = screenInfo.finalVersion;
    p.values = computeFrameValues(t, c, s, p.finalVersion);

    glPushAttrib(GL_ALL_ATTRIB_BITS);
    p.choice = chooseScene(p.values, p.finalVersion);
    // Added only now, because chooseScene works on the values without the raises while the passes
    // need them included.
    p.values.flashAdd += p.choice.flashAddRaise;
    p.values.glowAdd += p.choice.glowAddRaise;
    return p;
}

void directorFrame() {
    FramePlan p = directorBeginFrame();
    moskStepMark("reset and clear");
    // Read once, so that the start before the scene and the passes after it take the same path.
    const bool fused = fusedPassesActive();
    if (fused) beginFusedScene();
    drawScene(p.choice);
    moskStepMark("scene");
    if (fused)
        drawFusedPasses(&p.values, p.finalVersion);
    else
        drawDirectorPasses(&p.values, p.finalVersion);
    glPopAttrib();
}
