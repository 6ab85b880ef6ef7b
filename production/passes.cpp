/*
 * Turns one frame's values into a finished picture in two stages. planPasses first works through
 * functions of time, in the order the passes run, and stores in a PassPlan both the levels to draw
 * with and the rewritten frame values. drawDirectorPasses then hands that plan to framePasses,
 * overlayPasses and finishPasses, which draw textured quads mostly through overlaySprite. The
 * drawing steps share frameCopyTexture, refilled after the first grain, after the picture overlay
 * and inside the flash pass, so what an echo or smear shows depends on where its pass stands in
 * the order.
 */
#include "production/passes.h"

#include <algorithm>
#include <cmath>

#include "engine/stepclock.h"
#include "production/director.h"
#include "production/resources.h"
#include "production/scenes.h"

static const float pi = 3.14159265358979323846f;

static float sq(float x) { return x * x; }
static float clampf(float x, float lo, float hi) { return std::min(std::max(x, lo), hi); }
static bool within(float t, float from, float to) { return t >= from && t < to; }

// --- Overlay helpers -----------------------------------------------------------

// True when the blend mode the flags select (the first in precedence)
// leaves the picture exactly as it is for a colour of all zeros.
static bool zeroColourChangesNothing(RenderFlags flags) {
    // The order of these tests is the precedence: flags holding both BlendAdd and BlendMultiply
    // are answered here, as an add.
    if (flags & (BlendAdd | BlendInvMultiply)) return true;
    if (flags & (BlendInvert | BlendMultiply)) return false;
    if (flags & BlendAlpha) return true;  // the alpha test drops every fragment
    if (flags & (BlendInvDstAlpha | BlendDstAlpha)) return false;
    // With no blend flag at all the quad would overwrite the picture with zeros, so the answer is
    // false and the sprite is drawn.
    return (flags & BlendScreen) != 0;
}

void overlaySprite(Texture *texture, float panX, float panY, float zoom, float scaleX, float scaleY,
                   float red, float green, float blue, float alpha, RenderFlags flags) {
    // Only an alpha of exactly 0 takes the short way, and only in modes where a zero colour has no
    // effect; a multiply at alpha 0 must still be drawn because it blackens the picture.
    if (alpha == 0 && zeroColourChangesNothing(flags)) {
        // Nothing to draw, but the blend and alpha functions the call sets
        // outlive its bracket: later draws of the frame see them.
        moskPushState();
        moskSetRenderFlags(flags);
        moskPopState();
        return;
    }
    moskPushState();
    moskSetRenderFlags(flags);
    moskBindTexture(texture, flags);
    moskFlatMode(flags);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // The matrices apply to a coordinate in reverse order of these calls: centre, scale, move
    // back, pan, and last this reduction to the used part of the texture. Pans are therefore in
    // units of the whole picture, whatever the texture's size.
    if (!(flags & TexClamp)) glScalef(texture->scaleS, texture->scaleT, 1);
    glTranslatef(panX, panY, 0);
    glTranslatef(0.5f, 0.5f, 0);
    // Scales act on texture coordinates, so a smaller number enlarges: 0.95 shows the middle 95
    // percent, 0.01 stretches a thin strip across the picture, and -1 mirrors it. zoom is a
    // divisor and must not be 0.
    glScalef(scaleX / zoom, scaleY / zoom, 1);
    glTranslatef(-0.5f, -0.5f, 0);
    glMatrixMode(GL_MODELVIEW);
    glColor4f(red * alpha, green * alpha, blue * alpha, alpha);
    moskDrawScreenQuad();
    moskPopState();
}

static const RenderFlags addFlat = BlendAdd | NoDepthTest | NoCull;                      // 0x540
static const RenderFlags invMultiplyFlat = BlendInvMultiply | NoDepthTest | NoCull;      // 0x940
static const RenderFlags multiplyFlat = BlendMultiply | NoDepthTest | NoCull;            // 0x1140
static const RenderFlags screenFlat = BlendScreen | NoDepthTest | NoCull;                // 0x40140
// The clamped sets also make overlaySprite leave out the texture's own scales.
static const RenderFlags alphaClamped = BlendAlpha | NoDepthTest | NoCull | TexClamp;    // 0x2142
static const RenderFlags screenClamped = BlendScreen | NoDepthTest | NoCull | TexClamp;  // 0x40142

// A sprite at pan (0, 0), zoom 1.
static void plainSprite(Texture *texture, float scaleX, float scaleY, float r, float g, float b,
                        float alpha, RenderFlags flags) {
    overlaySprite(texture, 0, 0, 1, scaleX, scaleY, r, g, b, alpha, flags);
}

void overlayStreaks(float amount, float demoTime) {
    const float a = amount;
    const float x = demoTime;
    glPushMatrix();
    Texture *f = frameCopyTexture;
    // Sampling one hundredth of the width smears the copy sideways. The alpha runs against the
    // amount, from 0.9 at amount 0 to 0.2 at amount 1, so this darkening weakens as the added
    // layers below grow.
    plainSprite(f, 0.01f, 1, 1, 1, 1, 0.7f * (1 - a) + 0.2f, invMultiplyFlat);
    plainSprite(f, 1, 0.01f, 1, 1, 1, 0.1f * a, addFlat);
    float s = std::sin(pi * x);
    // An echo enlarged by about one percent. Red and green swing in opposite directions with time:
    // red between 0.9 and 0.95, green between 1 and 0.9.
    plainSprite(f, 0.99f, 0.99f, 0.9f + 0.05f * (0.5f * s + 0.5f), 0.95f - 0.05f * s, 0.925f, a,
                addFlat);
    glPopMatrix();
}

void overlayBurst(float amount, float demoTime, float reach) {
    const float a = amount;
    const float b = demoTime;
    const float c = reach;
    glPushMatrix();
    for (int i = 0; i <= 10; i++) {
        // The ring is spread in elevenths of a turn and rotates by 4 radians per unit of time.
        float theta = 2 * pi * i / 11 + 4 * b;
        float r = i == 0 ? 0 : 0.015f;
        // Even echoes sit at the full reach and odd ones at half of it, while echo 0 stays in the
        // centre because its r is 0.
        float m = i % 2 == 0 ? c : 0.5f * c;
        // The amount counts twice, as colour and as alpha, and overlaySprite multiplies the two:
        // each echo adds 2/11 of its square, so the eleven together add about twice the copy at
        // amount 1 and half of it at 0.5.
        overlaySprite(frameCopyTexture, r * m * std::sin(theta), r * m * std::cos(theta), 1, 0.95f,
                      0.95f, a, a, a, a * 2 / 11, addFlat);
    }
    glPopMatrix();
}

void overlayAdd(float alpha) {
    glPushMatrix();
    plainSprite(frameCopyTexture, 1, 1, 1, 1, 1, alpha, addFlat);
    glPopMatrix();
}

// --- Pure parts -------------------------------------------------------------------

float tri(float value) {
    float y = std::max(value, 0.0f);
    // Past 2 the fold goes negative, for example 2.5 gives -0.5, which the last step lifts to 0.
    if (y > 1) y = 2 - y;
    return std::max(y, 0.0f);
}

bool backdropAmount(float demoTime, float glowAdd, float c1, float *amount) {
    const float t = demoTime;
    // Outside the windows amount is left untouched, so the caller must supply its own starting
    // value; planPasses has zeroed the plan.
    if (!within(t, 10, 14.5f) && !within(t, 31, 34)) return false;
    float v = (0.5f * glowAdd + 0.05f * c1) * 15;
    // Fades to nothing over the last half unit: the factor is 1 at 14, 0.5 at 14.25 and 0 at 14.5.
    if (within(t, 14, 14.5f)) v *= 1 - 2 * (t - 14);
    if (within(t, 31, 32)) v *= t - 32;
    if (t >= 31) v *= 0.5f;
    *amount = v;
    return true;
}

// Alphas by window: first layer final, first compo, second final, second compo.
struct FlashWindow {
    // The two versions share a start but may end at different times, and each rate fits its own
    // window: in the first one 2.666 * 0.75 and 4 * 0.5 both bring x to about 2, a full rise and
    // fall of tri. The third window stops at x = 1.8, where the squared level is still 0.04.
    float from, finalTo, compoTo;
    float finalRate, compoRate;
    float alpha[2][2];  // [layer - 1][compo]
};
static const FlashWindow flashWindows[3] = {
    {22.75f, 23.5f, 23.25f, 2.666f, 4, {{0.97f, 0.97f}, {0.505f, 0.355f}}},
    {26.75f, 27.75f, 27.75f, 2, 2, {{1, 0.8f}, {0.475f, 0.325f}}},
    {30.875f, 31.325f, 31.325f, 4, 4, {{0.8f, 0.7f}, {0.375f, 0.245f}}},
};

ImageFlash imageFlash(float demoTime, int layer, int finalVersion) {
    for (int i = 0; i < 3; i++) {
        const FlashWindow &w = flashWindows[i];
        if (!within(demoTime, w.from, finalVersion ? w.finalTo : w.compoTo)) continue;
        float rate = finalVersion ? w.finalRate : w.compoRate;
        // The second layer of the first window runs at a rate one digit longer.
        if (i == 0 && layer == 2 && finalVersion) rate = 2.6666f;
        float x = rate * (demoTime - w.from);
        // layer must be 1 or 2, as it indexes the alpha table. The squared triangle peaks at x =
        // 1: in the second window that is 27.25, with alpha 1 for the final version's first layer.
        return {i, x, w.alpha[layer - 1][finalVersion ? 0 : 1] * sq(tri(x))};
    }
    // An image of -1 is what imageFlashSprites tests before it indexes flashImages.
    return {-1, 0, 0};
}

// What a row does to flashLevel: leave it, fade it out from 1 over the row, or set it to -1, which
// keeps choosePostEffect from choosing the flash program.
enum { FlashKeep, FlashFade, FlashOff };
// Rows p = (k (T - from))^2, or (1 - k (T - from))^2 when falling; a = p.
struct StreakRamp {
    float from, to, k;
    bool falling;
    int flash;
};
static const StreakRamp streakRamps[] = {
    {13, 13.4f, 2, false, FlashKeep},      {15.65f, 15.7f, 20, true, FlashKeep},
    {15.7f, 15.825f, 8, false, FlashKeep}, {16.375f, 16.5f, 8, true, FlashKeep},
    {16.5f, 16.75f, 4, false, FlashKeep},  {17.75f, 18, 4, true, FlashKeep},
    {18, 19, 1, false, FlashFade},         {22.5f, 23, 2, true, FlashKeep},
    {23, 23.5f, 2, false, FlashOff},       {24.75f, 25, 4, true, FlashOff},
    {25, 25.25f, 4, false, FlashOff},      {26.75f, 27, 4, true, FlashOff},
    {27, 27.25f, 4, false, FlashKeep},     {30.875f, 31, 8, true, FlashKeep},
    {31, 31.5f, 2, false, FlashKeep},
};

// Writes to out only when a row matches, so the caller's defaults survive between the rows. A
// rising and a falling row that meet form one dip: the row ending at 25 brings p down to 0 and the
// row starting there lifts it to 1 by 25.25.
static bool rampLevels(float t, StreakLevels *out) {
    for (const StreakRamp &r : streakRamps) {
        if (!within(t, r.from, r.to)) continue;
        float x = r.k * (t - r.from);
        out->p = sq(r.falling ? 1 - x : x);
        out->a = out->p;
        // Tied to the first row by its start, which a float holds exactly; changing that start in
        // the table would silently drop this raise. It runs from 0.4 at 13 to 0.24 at 13.4.
        if (r.from == 13) out->glowAddRaise = 0.4f * (1 - (t - 13));
        out->setsFlashLevel = r.flash != FlashKeep;
        // The fade is written for the row that starts at 18, the one row marked FlashFade: 18.5
        // gives 0.25. The -1 is also stored for FlashKeep rows, but setsFlashLevel is false there
        // and planPasses ignores it.
        out->flashLevel = r.flash == FlashFade ? sq(1 - (t - 18)) : -1;
        return true;
    }
    return false;
}

// The walker's stretch: q follows the brightness apart from two fades,
// and g lifts both p and the glow at its start and around T = 33.5.
static void walkerStreaks(float t, float brightness, StreakLevels *out) {
    float q = brightness;
    // Both fades replace the brightness and run from 1 to 0: this one within 34.25 to 34.5, the
    // next from 41.375 until the stretch ends at 41.5.
    if (within(t, 34.25f, 34.5f)) q = 1 - 4 * (t - 34.25f);
    if (t >= 41.375f) q = 1 - 8 * (t - 41.375f);
    float g = 0;
    if (t < 31.75f)
        g = 0.15f * sq(1 - 4 * (t - 31.75f));
    else if (within(t, 33.25f, 33.5f))
        g = 0.5f * sq(4 * (t - 33.25f));
    else if (within(t, 33.5f, 33.75f))
        g = 0.5f * sq(1 - 4 * (t - 33.5f));
    // g is added after squaring, so p can exceed 1: at 33.5 the two lifting halves meet at 0.5,
    // and a brightness of 1 gives p = 1.5.
    out->p = sq(q) + g;
    out->a = out->p;
    out->glowAddRaise = g;
}

// The opening rows, before T = 8: streaks, the frame added and a burst,
// fading into the tunnel flight.
static StreakLevels openingStreakLevels(float t, float brightness) {
    StreakLevels s = {brightness, 0, false, false, false, 0, 0, 0, false, 0};
    // From 7.25 only the added frame is drawn, its alpha rising from 0 to 1 at 8; it starts where
    // the previous branch has faded p to 0.
    if (t >= 7.25f) {
        s.p = (t - 7.25f) / 0.75f;
        s.add = true;
    } else if (t < 6) {
        // For the first two units a ramp of its own stands in for the brightness: p is 0.25 at 1
        // and reaches 1 at 2.
        s.p = sq(t < 2 ? 0.5f * t : brightness);
        s.a = 0.25f * s.p;
        if (t > 5.75f) {
            s.p = 1 - 4 * (t - 5.75f);
            // As p falls to 0 the fourth power takes over, so the streak amount climbs to 3 at 6.
            // The next branch begins at 3 * p, which continues it when the brightness is 1.
            s.a = 0.25f * s.p + 3 * sq(sq(1 - s.p));
        }
        float w = 0.5f * std::sin(4 * pi * t) + 0.5f;
        s.streaks = s.add = s.burst = true;
        // The wave moves the burst between 0.75 p and 1.5 p, two cycles per unit of time.
        s.burstA = 1.5f * (0.5f * s.p + 0.5f * s.p * w);
        s.burstC = w;
    } else {
        // Between 6 and 6.5 p stays at the incoming brightness; from 6.5 it falls from 1 to 0 at
        // 7.25.
        if (t >= 6.5f) s.p = 1 - (t - 6.5f) / 0.75f;
        float wave = std::sin(8 * pi * t);
        s.a = 3 * s.p;
        s.streaks = s.burst = true;
        s.burstA = 1.5f * (0.75f * s.p + 0.25f * s.p * (0.35f * wave + 0.65f));
        s.burstC = 0.5f * wave + 0.5f;
    }
    return s;
}

StreakLevels streakLevels(float demoTime, float brightness) {
    const float t = demoTime;
    if (t < 8) return openingStreakLevels(t, brightness);
    // Defaults for times that no branch below claims, such as 14 to 15.65: the brightness passes
    // through unchanged and only the streaks are drawn.
    StreakLevels s = {brightness, 1.5f * brightness, true, false, false, 0, 0, 0, false, 0};
    if (within(t, 8, 10)) {
        s.p = t >= 9.5f ? 1 - 2 * (t - 9.5f) : 1;
        s.a = 2 * s.p;
    } else if (within(t, 10, 13)) {
        s.a = 2 * s.p;
        if (t >= 12.5f) s.glowAddRaise = 0.15f * sq(t - 12.5f);
    } else if (rampLevels(t, &s)) {
    } else if (within(t, 31.5f, 41.5f)) {
        walkerStreaks(t, brightness, &s);
    } else if (within(t, 41.5f, 41.75f)) {
        // Eases p from 0 at 41.5 to 1 at 41.75, picking up from the walker's last fade.
        s.p = 1 - sq(1 - 4 * (t - 41.5f));
        s.a = 1.5f * s.p;
    }
    return s;
}

float flashCurve(float demoTime, float flashLevel) {
    const float t = demoTime;
    if (!within(t, 5.5f, 6.5f) && !within(t, 8.5f, 9.5f) && !within(t, 15.5f, 16.5f) &&
        !within(t, 22.5f, 23))
        return flashLevel;
    // Shifting by half a unit puts the start of each window at a fraction of 0. The level is the
    // fourth power of a triangle: 5.75 gives x = 0.5 and 0.0625, and 6 gives the peak of 1. The
    // last window ends at 23, so it holds just the rising half.
    float u = t - 0.5f;
    float x = 2 * (u - std::floor(u));
    if (x > 1) x = 2 - x;
    return sq(sq(x));
}

FaceAndData faceAndData(float demoTime, float brightness, int finalVersion) {
    const float t = demoTime;
    FaceAndData f = {};
    // brightness is the value the streak pass has rewritten. The cube holds the overlays back
    // until the picture is dark: 0.5 gives 0.125 and 0 gives 1.
    f.h = (1 - brightness) * (1 - brightness) * (1 - brightness);
    f.u = within(t, 17.75f, 18) ? 0.95f * sq(sq(4 * (t - 17.75f))) + 0.05f : 1;
    f.faceIndex = within(t, 8, 14) || (finalVersion && t > 25 && t < 41.5f) ? 1 : 0;
    if (finalVersion)
        f.face = t < 15 || within(t, 18, 21.5f) || within(t, 39, 42.5f);
    else
        f.face = t < 15;
    f.data = t < 13.5f || t > 16.25f;
    // Must stay last, since the tests above are already true this early.
    if (t <= 6) f.face = f.data = false;
    return f;
}

float pictureOverlayLevel(float demoTime, int finalVersion) {
    const float t = demoTime;
    float k = 0;
    if (t < 0.5f)
        k = 2 * t;
    else if (within(t, 0.5f, 4.5f))
        k = 1 - 0.25f * (t - 0.5f);
    else if (within(t, 7.375f, 7.875f))
        k = 1;
    if (!finalVersion) return k;
    // These windows replace the shared value instead of adding to it. The first two make one
    // triangle with its peak at 16.5, the last two another at 25; the one at 17.75 starts at full
    // strength and only falls.
    if (within(t, 16.25f, 16.5f)) k = 4 * (t - 16.25f);
    if (within(t, 16.5f, 16.75f)) k = 1 - 4 * (t - 16.5f);
    if (within(t, 17.75f, 18)) k = 1 - 4 * (t - 17.75f);
    if (within(t, 24.75f, 25)) k = 4 * (t - 24.75f);
    if (within(t, 25, 25.25f)) k = 1 - 4 * (t - 25);
    return k;
}

PostEffect choosePostEffect(float demoTime, float syncValue, float flashLevel) {
    if (syncValue >= 13) return PostHue;
    if (flashLevel > 0 && demoTime < 41.5f) return PostFlash;
    return PostNone;
}

FlashProgram flashProgramValues(float demoTime, float flashLevel, float flashAdd) {
    const float t = demoTime;
    float k = std::min(t / 36, 1.0f);
    // The effect grows with the square of time up to 36 and gives way to the flash: at 18 with
    // flashLevel 0, s is 0.25. The cap matters for a flashLevel of -1, which would otherwise
    // double k * k.
    float s = std::min(k * k * (1 - flashLevel), 1.0f);
    float beat = 16 * t;
    FlashProgram p;
    p.strength = flashLevel + flashAdd + 0.75f * s * s + 0.25f * s * std::sin(4 * pi * t);
    // A sawtooth that jumps to its top sixteen times per unit of time and falls towards 0 between
    // jumps.
    p.nuke = (1 - (beat - std::floor(beat))) * s * s;
    return p;
}

GlowLevels glowLevels(float demoTime, float glowAdd) {
    const float t = demoTime;
    GlowLevels g = {};
    g.warm = t < 8 || within(t, 10, 15.7f) || within(t, 16.5f, 23) || t >= 27;
    if (g.warm) {
        g.colour[0] = std::min(0.6175f + 0.5f * glowAdd, 1.0f);
        g.colour[1] = std::min(0.5525f + 0.3f * glowAdd, 1.0f);
        g.colour[2] = std::min(0.4875f + 0.2f * glowAdd, 1.0f);
        g.colour[3] = 1;
        g.radius = 4;
        g.amount = 0.5f * glowAdd;
        return g;
    }
    float w = std::sin(4 * pi * t);
    g.colour[0] = (0.25f * w + 0.75f) * 0.85f * 0.85f;
    g.colour[1] = 0.9025f;
    g.colour[2] = 0.83125f;
    g.colour[3] = 1;
    g.radius = 1;
    if (within(t, 15.7f, 16.5f)) {
        // k reaches 1 about two thirds of a unit in, near 16.37, so the amount sinks from 0.375 to
        // 0 and rests there until 16.5.
        float k = std::min(1.5f * (t - 15.7f), 1.0f);
        g.amount = 0.375f * (1 - k * k * k);
    } else {
        // The wave adds between 0 and 0.075, and is strongest when red, which follows the same
        // wave, is weakest.
        g.amount = 0.5f * glowAdd + 0.15f * (0.25f - 0.25f * w);
    }
    return g;
}

bool titleLevels(float demoTime, float loudness, float *strength, float *lastWeight) {
    const float t = demoTime;
    float *c = strength;
    float *a = lastWeight;
    if (t < 2) {
        *c = 1 - 0.5f * t;
        *a = std::min(4 * t, 1.0f) * std::max(1 - sq(2 * t), 0.0f);
        return true;
    }
    // On false neither output is written, so the caller must not read them.
    if (t < 47) return false;
    float x = 1.5f * (t - 47);
    // The closing rise peaks at about 47.67 and is back to 0 at about 48.33; after that the
    // function still returns true, with a strength of 0.
    if (x > 1) x = 2 - x;
    x = std::max(x, 0.0f);
    *c = 0.5f * x * x + 25 * x * loudness;
    *a = 1;
    return true;
}

// --- The plan ------------------------------------------------------------------

static float firstGrain(const FrameValues &v) {
    float wave = 0.5f * std::sin(2 * pi * v.t) + 0.5f;
    return 0.2f * v.flashAdd + (0.0175f * wave + 0.0625f) * v.grainGain;
}

static float secondGrain(const FrameValues &v) {
    return v.flashAdd + 0.2f * (0.25f * std::sin(pi * v.t) + 0.75f) * v.grainGain;
}

// The order of the statements matters, because v is rewritten on the way. The backdrop, the first
// image flash and the first grain are worked out before the streaks change brightness and glowAdd,
// while everything after works from the changed values.
PassPlan planPasses(const FrameValues &values, int finalVersion) {
    PassPlan p = {};
    FrameValues v = values;
    const float t = v.t;
    p.backdrop = backdropAmount(t, v.glowAdd, v.c[1], &p.backdropAmount);
    p.flash1 = imageFlash(t, 1, finalVersion);
    p.grain1 = firstGrain(v);
    p.streaks = streakLevels(t, v.brightness);
    v.brightness = p.streaks.p;
    v.glowAdd += p.streaks.glowAddRaise;
    if (p.streaks.setsFlashLevel) v.flashLevel = p.streaks.flashLevel;
    // Comes after the streak rows so that the curve has the last word inside its own windows.
    v.flashLevel = flashCurve(t, v.flashLevel);
    p.face = faceAndData(t, v.brightness, finalVersion);
    p.flash2 = imageFlash(t, 2, finalVersion);
    p.pictureOverlay = pictureOverlayLevel(t, finalVersion);
    // Clamped only here: the first grain has already used the raw flashAdd, while the self-screen,
    // second grain and flash program get a value from 0 to 1.
    v.flashAdd = clampf(v.flashAdd, 0, 1);
    // Fully opaque except between 15.7 and 16.7, where the alpha follows the brightness and
    // flashAdd can make up for a dark frame.
    p.selfScreen = clampf((t > 15.7f && t < 16.7f ? v.brightness : 1) + v.flashAdd, 0, 1);
    p.grain2 = secondGrain(v);
    p.post = choosePostEffect(t, v.syncValue, v.flashLevel);
    p.flash = flashProgramValues(t, v.flashLevel, v.flashAdd);
    p.glow = glowLevels(t, v.glowAdd);
    // glowPass takes its tint from the frame values and not from the plan's glow, so the colour
    // has to be copied across.
    for (int i = 0; i < 4; i++) v.glowColour[i] = p.glow.colour[i];
    p.after = v;
    return p;
}

// --- Drawing ------------------------------------------------------------------------

static void imageFlashSprites(const ImageFlash &f) {
    if (f.image < 0) return;
    Texture *image = flashImages[f.image];
    // The image starts at half width and grows as x rises. Both sprites keep the horizontal scale
    // at twice the vertical, and the second is slightly larger, so its screened copy spreads
    // beyond the first.
    plainSprite(image, 2 - f.x, -(1 - 0.5f * f.x), 1, 1, 1, f.alpha, alphaClamped);
    plainSprite(image, 1.95f - f.x, -(0.975f - 0.5f * f.x), 1, 1, 1, f.alpha, screenClamped);
}

static void filmGrain(float v) {
    moskPushState();
    moskSetOrtho();
    moskBindTexture(grainTexture, 0);
    const float w = (float)grainTexture->width;
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // The vertical factor uses the width a 16:9 picture of this height would have: at 1280 by 720
    // with a 256 wide texture both factors are 5.
    glScalef(screenInfo.width / w, screenInfo.height * 16.0f / 9.0f / w, 1);
    glMatrixMode(GL_MODELVIEW);
    moskSetRenderFlags(screenFlat);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glColor4f(v, v, v, 1);
    // Drawn now, after everything the scene took from the generator.
    float du = moskRandFloat();
    // Separate statements fix the order of the two draws; as arguments of one call their order
    // would be unspecified. Each grain pass takes exactly two numbers, so adding a pass shifts
    // everything drawn from the generator afterwards.
    float dv = moskRandFloat();
    glBegin(GL_QUADS);
    glTexCoord2f(du, dv + 1);
    glVertex3f(-1, -1, 0.001f);
    glTexCoord2f(du + 1, dv + 1);
    glVertex3f(1, -1, 0.001f);
    glTexCoord2f(du + 1, dv);
    glVertex3f(1, 1, 0.001f);
    glTexCoord2f(du, dv);
    glVertex3f(-1, 1, 0.001f);
    glEnd();
    glColor4f(1, 1, 1, 1);
    moskPopState();
}

static void streakOverlays(const StreakLevels &s, float t) {
    if (s.streaks) overlayStreaks(s.a, t);
    if (s.add) overlayAdd(s.p);
    if (s.burst) overlayBurst(s.burstA, t, s.burstC);
}

static void dataDisplays(float t, float p, float h, float u) {
    const float fade = (1 - h) * (1 - h);
    // This multiply is drawn at full alpha whatever the brightness. The added displays below have
    // h in their alpha and vanish at brightness 1, where h is 0.
    plainSprite(dataOverlay2Texture, 1 - p, 1 - p, 1, 1, 1, 1, multiplyFlat);
    plainSprite(dataOverlay2Texture, p, p, h, u * h * h, u * h * h * h, 0.25f * h * h * h, addFlat);
    plainSprite(dataOverlayTexture, 0.1f, (2 + 0.125f * std::sin(8 * pi * t)) * fade, 0.4f,
                0.8f * u, u, 0.75f * h, addFlat);
    plainSprite(dataOverlayTexture, 0.1f, (1 - 0.125f * std::sin(2 * pi * t)) * fade,
                0.6f * h + 0.4f, 0.6f * u, (1 - 0.9f * h) * u, 0.75f * h, addFlat);
    plainSprite(dataOverlayTexture, 0.1f, 1, 0.6f, 0.75f * u, 0.9f * u, 0.75f * h, addFlat);
}

static void faceAndDataSprites(const FaceAndData &f, float t, float brightness) {
    if (f.face) {
        // The face grows as it brightens: when h reaches 1 the scale is 0 and its middle point
        // fills the picture.
        float s = 1 - f.h * f.h * f.h;
        plainSprite(faceTextures[f.faceIndex], s, s, 1, 1, 1, f.h, addFlat);
    }
    if (f.data) dataDisplays(t, brightness, f.h, f.u);
}

// Texture matrix for a program that samples the used area of the frame copy.
static void frameCopyTextureMatrix() {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScalef(frameCopyTexture->scaleS, frameCopyTexture->scaleT, 1);
    // Back to the model view matrix, or the matrix calls that follow would change the texture
    // matrix.
    glMatrixMode(GL_MODELVIEW);
}

// Takes no new copy: it samples the one made before the self-screen, so its input lacks the second
// grain and the self-multiply.
static void huePass(float t) {
    moskPushState();
    moskFlatMode(0);
    moskBindTexture(frameCopyTexture, TexClamp);
    frameCopyTextureMatrix();
    moskCgSetMatrix(vs_test, "modelViewProj", CgModelViewProjection, CgIdentity);
    moskCgSetMatrix(vs_test, "textureMatrix", CgTextureMatrix, CgIdentity);
    moskCgSetMatrix(vs_test, "modelViewIT", CgModelView, CgInverseTranspose);
    moskCgSet1f(ps_hueRotate, "hue", 0.5f * std::sin(0.125f * t * pi) + 0.5f);
    moskCgSet1f(ps_hueRotate, "useDepth", 1);
    moskCgBegin(vs_test, ps_hueRotate);
    moskDrawScreenQuad();
    moskCgEnd(true);
    moskPopState();
}

// Because the copy is refreshed here, the blue smear in glowPass samples the self-multiplied frame
// when this pass has run, and the second copy otherwise.
void flashPass(const FlashProgram &p) {
    moskCopyScreenToTexture(frameCopyTexture);
    moskPushState();
    moskFlatMode(0);
    frameCopyTextureMatrix();
    moskCgSetTexture(ps_uv, "texture", frameCopyTexture->glName);
    moskCgBegin(nullptr, ps_uv);
    moskCgEnableTexture(ps_uv, "texture");
    moskCgSet1f(ps_uv, "strength", p.strength);
    moskCgSet1f(ps_uv, "nuke", p.nuke);
    moskDrawScreenQuad();
    moskCgDisableTexture(ps_uv, "texture");
    moskCgEnd(false);
    moskPopState();
}

static void glowPass(const GlowLevels &g, const FrameValues &v) {
    renderTarget = glowChain->levels[0];
    moskBuildBlurChain(glowChain, 1, g.radius, 8, v.glowColour);
    // The target has to be cleared before the levels are added, so that they land on the picture
    // and not in the chain's first level.
    renderTarget = nullptr;
    moskDrawBlurChain(glowChain, g.amount, BlendAdd);
    moskStepMark("glow: levels added");
    if (g.warm)
        plainSprite(frameCopyTexture, 1 - 0.0125f * v.pulse, 1, 0.125f, 0.5f, 1, 0.53f * v.pulse,
                    addFlat);
    moskStepMark("blue smear");
}

static void openingFade(float t) {
    // Runs until time 4. The falling d enlarges the texture faster and faster towards its centre.
    if (!(sq(t / 4) < 1)) return;
    float d = 1 - sq(t / 4);
    plainSprite(tantoTexture, d, d, 1, 1, 1, 1, multiplyFlat);
    // The second multiply is deliberate in effect: applying the same texture twice squares its
    // darkening.
    plainSprite(tantoTexture, d, d, 1, 1, 1, 1, multiplyFlat);
    float a = 1.2f * std::min(4 * t, 1.0f) * std::max(1 - sq(2 * t), 0.0f);
    plainSprite(tantoTexture, d, d, 1, 1, 1, a, addFlat);
}

static void title(float t, float loudness) {
    float c, a;
    if (!titleLevels(t, loudness, &c, &a)) return;
    const float pans[4][2] = {{0.002f, 0}, {-0.002f, 0}, {0, 0.002f}, {0, -0.002f}};
    // Four copies shifted slightly left, right, up and down darken a rim around the letters before
    // the title itself is added on top.
    for (const auto &pan : pans)
        overlaySprite(titleTexture, pan[0], pan[1], 1, 1, -1, 1, 1, 1, c, invMultiplyFlat);
    plainSprite(titleTexture, 1, -1, 1, 1, 1, c, addFlat);
    plainSprite(titleTexture, 1, -1, 1, 1, 1, a * c, addFlat);
}

// Up to the first copy of the frame, which the streaks and echoes are made of.
static void framePasses(const PassPlan &p, const FrameValues &v) {
    const float t = v.t;
    if (p.backdrop) drawOverlayLayer(0.5f * t, p.backdropAmount, 0);
    moskStepMark("backdrop");
    imageFlashSprites(p.flash1);
    moskStepMark("image flash 1");
    // The copy has not been refreshed yet in this sequence, so the smear is made from whatever it
    // held on entry.
    moskDrawSprite(frameCopyTexture, 0, 0, 1, 1 - 0.0275f * v.pulse, 1, 0, 0.5f * v.pulse,
                   invMultiplyFlat);
    moskStepMark("pulse smear");
    plainSprite(olay2Texture, 1, 1, 1, 1, 1, 1, multiplyFlat);
    moskStepMark("colour grade");
    filmGrain(p.grain1);
    moskStepMark("grain 1");
    // Has to follow the grain and precede the streaks, which sample this copy several times
    // without taking their own.
    moskCopyScreenToTexture(frameCopyTexture);
    moskStepMark("copy 1");
}

// From the streaks to the second copy of the frame.
static void overlayPasses(const PassPlan &p, const FrameValues &v) {
    const float t = v.t;
    streakOverlays(p.streaks, t);
    moskStepMark("streaks and burst");
    faceAndDataSprites(p.face, t, v.brightness);
    moskStepMark("face and data");
    imageFlashSprites(p.flash2);
    moskStepMark("image flash 2");
    plainSprite(kuva03Texture, 2, -1, 1, 1, 1,
                p.pictureOverlay * (0.5f * std::sin(4 * pi * t) + 0.5f), alphaClamped);
    moskStepMark("picture overlay");
    moskCopyScreenToTexture(frameCopyTexture);
    moskStepMark("copy 2");
}

// From the self-screen to the end of the frame.
static void finishPasses(const PassPlan &p, const FrameValues &v) {
    plainSprite(frameCopyTexture, 1, 1, 1, 1, 1, p.selfScreen, screenFlat);
    moskStepMark("self-screen");
    filmGrain(p.grain2);
    moskStepMark("grain 2");
    // Multiplies by the second copy, not by the current picture, so the self-screen and second
    // grain are in the result but not in the factor.
    plainSprite(frameCopyTexture, 1, 1, 1, 1, 1, 1, multiplyFlat);
    moskStepMark("self-multiply");
    if (p.post == PostHue) huePass(v.t);
    if (p.post == PostFlash) flashPass(p.flash);
    moskStepMark("hue or flash");
    glowPass(p.glow, v);
    openingFade(v.t);
    moskStepMark("opening fade");
    title(v.t, v.loudness);
    moskStepMark("title");
}

void drawDirectorPasses(FrameValues *values, int finalVersion) {
    FrameValues *v = values;
    // Plan once per frame from the values the scene left. Running it again on the rewritten values
    // would, for instance, add the glow raise a second time.
    PassPlan plan = planPasses(*v, finalVersion);
    *v = plan.after;
    framePasses(plan, *v);
    overlayPasses(plan, *v);
    finishPasses(plan, *v);
}
