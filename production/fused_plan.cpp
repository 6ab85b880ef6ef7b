/*
 * Works out, without drawing, the numbers the fused passes need for one frame: a texture transform
 * and a colour for each sprite, and flags for the groups that may be absent. planFusedFrame is the
 * entry; it takes the pass plan and the frame values and fills a FusedFrame through one helper per
 * group. The helpers end in overlaySpriteTerm or drawSpriteTerm, which share the matrix
 * arithmetic. Sprites are computed even when their flag is off, so the flags decide what is drawn.
 */
#include "production/fused_plan.h"

#include <algorithm>
#include <cmath>

#include "production/resources.h"

static const float pi = 3.14159265358979323846f;

static float clamp01(float x) { return std::min(std::max(x, 0.0f), 1.0f); }
static float sq(float x) { return x * x; }

// Clamping comes after the callers' products, so a weight above 1 can still brighten a dim channel
// before it is cut off.
static void setColour(SpriteTerm *s, float r, float g, float b, float a) {
    const float c[4] = {r, g, b, a};
    for (int i = 0; i < 4; i++) s->colour[i] = clamp01(c[i]);
}

// The texture matrix the reference builds, step by step as GL does in
// floats: scale by the texture's (sS, sT), translate by the pan and by a
// half, scale by k, translate back by a half.
static void spriteTransform(SpriteTerm *s, float sS, float sT, float panX, float panY, float kx,
                            float ky) {
    // The result maps u to sS * (kx * (u - 0.5) + 0.5 + panX), so scaling holds the middle still.
    // With sS 1, no pan and kx 0.5 the offset goes 0, 0.5, 0.25, and the quad reads 0.25 to 0.75.
    // Folding the steps into that formula could round differently.
    float ms = sS, mt = sT;
    float os = ms * panX, ot = mt * panY;
    os = ms * 0.5f + os;
    ot = mt * 0.5f + ot;
    ms *= kx;
    mt *= ky;
    os = ms * -0.5f + os;
    ot = mt * -0.5f + ot;
    s->xform[0] = ms;
    s->xform[1] = mt;
    s->xform[2] = os;
    s->xform[3] = ot;
}

SpriteTerm overlaySpriteTerm(const Texture *texture, float panX, float panY, float zoom,
                             float scaleX, float scaleY, float r, float g, float b, float alpha,
                             RenderFlags flags) {
    SpriteTerm s;
    // Without TexClamp the coordinates are scaled to the part of the texture in use; with it they
    // span the whole texture.
    const bool own = !(flags & TexClamp);
    // Zoom divides the scale: at zoom 2 the quad reads half the texture, which appears twice as
    // large.
    spriteTransform(&s, own ? texture->scaleS : 1, own ? texture->scaleT : 1, panX, panY,
                    scaleX / zoom, scaleY / zoom);
    setColour(&s, r * alpha, g * alpha, b * alpha, alpha);
    return s;
}

SpriteTerm drawSpriteTerm(const Texture *texture, float scaleX, float scaleY, float intensity) {
    SpriteTerm s;
    spriteTransform(&s, texture->scaleS, texture->scaleT, 0, 0, scaleX, scaleY);
    setColour(&s, intensity, intensity, intensity, intensity);
    return s;
}

SpriteTerm grainTerm(float v, float du, float dv) {
    const float w = (float)grainTexture->width;
    // On a 16:9 screen both scales agree: 1280 x 720 with a grain 256 wide gives 5 and 5, one
    // texel per pixel. The negative vertical scale turns the grain over.
    const float gs = screenInfo.width / w, gt = screenInfo.height * 16.0f / 9.0f / w;
    // Texture coordinates (du + u, dv + 1 - v), scaled.
    SpriteTerm s = {{gs, -gt, gs * du, gt * (dv + 1)}, {}};
    setColour(&s, v, v, v, 1);
    return s;
}

void glowTapOffsets(float radius, int width, int height, float offsets[GlowTaps][2]) {
    for (int j = 0; j < GlowTaps; j++) {
        // The taps stand evenly on a circle, the first at (0, radius / height). Dividing by the
        // target's size turns a radius in pixels into quad coordinates, which suits ReadTap, where
        // the shift is added before the scale.
        double a = 2.0 * j * M_PI / GlowTaps;
        offsets[j][0] = (float)(sin(a) * radius / width);
        offsets[j][1] = (float)(cos(a) * radius / height);
    }
}

// A sprite at pan (0, 0), zoom 1.
static SpriteTerm plain(const Texture *texture, float scaleX, float scaleY, float r, float g,
                        float b, float alpha, RenderFlags flags) {
    return overlaySpriteTerm(texture, 0, 0, 1, scaleX, scaleY, r, g, b, alpha, flags);
}

static const RenderFlags addFlat = BlendAdd | NoDepthTest | NoCull;
static const RenderFlags invMultiplyFlat = BlendInvMultiply | NoDepthTest | NoCull;
static const RenderFlags multiplyFlat = BlendMultiply | NoDepthTest | NoCull;
static const RenderFlags alphaClamped = BlendAlpha | NoDepthTest | NoCull | TexClamp;
static const RenderFlags screenClamped = BlendScreen | NoDepthTest | NoCull | TexClamp;

static int flashSprites(const ImageFlash &f, SpriteTerm out[2]) {
    // The -1 makes the passes skip this flash, so out can stay as it was.
    if (f.image < 0) return -1;
    const Texture *image = flashImages[f.image];
    // As f.x goes from 0 to 1 the scales fall from 2 and -1 to 1 and -0.5, so the image grows
    // while staying upside down in texture terms. The screened copy reads slightly less and so
    // appears a little larger.
    out[0] = plain(image, 2 - f.x, -(1 - 0.5f * f.x), 1, 1, 1, f.alpha, alphaClamped);
    out[1] = plain(image, 1.95f - f.x, -(0.975f - 0.5f * f.x), 1, 1, 1, f.alpha, screenClamped);
    return f.image;
}

static void streakSprites(const StreakLevels &s, float t, FusedFrame *f) {
    // The pass reads its own first copy of the frame, not this texture; the transforms fit because
    // both have the same size and scales.
    const Texture *c = frameCopyTexture;
    f->streaks = s.streaks;
    const float a = s.a, w = std::sin(pi * t);
    // A scale of 0.01 reads only the middle hundredth of the width, which draws each row out into
    // a streak. The weight runs from 0.9 at a = 0 down to 0.2 at a = 1.
    f->streakSprites[0] = plain(c, 0.01f, 1, 1, 1, 1, 0.7f * (1 - a) + 0.2f, invMultiplyFlat);
    f->streakSprites[1] = plain(c, 1, 0.01f, 1, 1, 1, 0.1f * a, addFlat);
    f->streakSprites[2] = plain(c, 0.99f, 0.99f, 0.9f + 0.05f * (0.5f * w + 0.5f),
                                0.95f - 0.05f * w, 0.925f, a, addFlat);
    f->addFrame = s.add;
    f->addSprite = plain(c, 1, 1, 1, 1, 1, s.p, addFlat);
    f->burst = s.burst;
    for (int i = 0; i <= 10; i++) {
        // Copy 0 stays in the middle and the other ten circle it, odd ones at half the distance.
        // The colour carries b twice, once as r, g, b and once in alpha: at b = 0.5 each copy adds
        // about 0.045, and all eleven together 0.5.
        float theta = 2 * pi * i / 11 + 4 * t;
        float r = i == 0 ? 0 : 0.015f;
        float m = i % 2 == 0 ? s.burstC : 0.5f * s.burstC;
        const float b = s.burstA;
        f->burstSprites[i] = overlaySpriteTerm(c, r * m * std::sin(theta), r * m * std::cos(theta),
                                               1, 0.95f, 0.95f, b, b, b, b * 2 / 11, addFlat);
    }
}

static void faceAndDataSprites(const FaceAndData &fd, float t, float p, FusedFrame *f) {
    const float h = fd.h, u = fd.u;
    f->face = fd.face;
    f->faceIndex = fd.faceIndex;
    const float s = 1 - h * h * h;
    // The face texture is looked up even when no face is shown, so faceIndex has to be a valid
    // index in every frame.
    f->faceSprite = plain(faceTextures[fd.faceIndex], s, s, 1, 1, 1, h, addFlat);
    f->data = fd.data;
    // Falls to 0 as h reaches 1, where the next two vertical scales vanish and the quad reads a
    // single row.
    const float fade = (1 - h) * (1 - h);
    SpriteTerm *d = f->dataSprites;
    d[0] = plain(dataOverlay2Texture, 1 - p, 1 - p, 1, 1, 1, 1, multiplyFlat);
    d[1] =
        plain(dataOverlay2Texture, p, p, h, u * h * h, u * h * h * h, 0.25f * h * h * h, addFlat);
    d[2] = plain(dataOverlayTexture, 0.1f, (2 + 0.125f * std::sin(8 * pi * t)) * fade, 0.4f,
                 0.8f * u, u, 0.75f * h, addFlat);
    d[3] = plain(dataOverlayTexture, 0.1f, (1 - 0.125f * std::sin(2 * pi * t)) * fade,
                 0.6f * h + 0.4f, 0.6f * u, (1 - 0.9f * h) * u, 0.75f * h, addFlat);
    // Its scales are constants, unlike those of the sprites before it, and so it can be read as
    // ReadFixed. Only the colour follows h and u.
    d[4] = plain(dataOverlayTexture, 0.1f, 1, 0.6f, 0.75f * u, 0.9f * u, 0.75f * h, addFlat);
}

static void glowAndAfter(const PassPlan &p, const FrameValues &v, const BlurChain *chain,
                         FusedFrame *f) {
    const float share = 1.0f / GlowTaps;
    // Clamped after the division, so a glow colour above 1 still counts until one tap's share
    // reaches 1.
    for (int i = 0; i < 4; i++) f->tapColour[i] = clamp01(v.glowColour[i] * share);
    f->radius = p.glow.radius;
    moskBlurChainShare(chain, p.glow.amount, &f->firstLevel, &f->firstWeight);
    f->smear = p.glow.warm;
    f->smearSprite = plain(frameCopyTexture, 1 - 0.0125f * v.pulse, 1, 0.125f, 0.5f, 1,
                           0.53f * v.pulse, addFlat);
    const float t = v.t;
    // The fade lasts while t is below 4, with d falling from 1 to 0, so the image grows. The added
    // copy is shorter: its weight is 0.9 at t = 0.25 and 0 from t = 0.5, after which only the two
    // multiplying copies, drawn with colour 1, remain.
    f->fade = sq(t / 4) < 1;
    const float d = 1 - sq(t / 4);
    f->fadeSprite = plain(tantoTexture, d, d, 1, 1, 1,
                          1.2f * std::min(4 * t, 1.0f) * std::max(1 - sq(2 * t), 0.0f), addFlat);
    float c = 0, a = 0;
    f->title = titleLevels(t, v.loudness, &c, &a);
    // Constant pans keep these title reads fixed; moving them with time would filter and keep new
    // textures in each frame.
    const float pans[4][2] = {{0.002f, 0}, {-0.002f, 0}, {0, 0.002f}, {0, -0.002f}};
    for (int k = 0; k < 4; k++)
        f->titleSprites[k] = overlaySpriteTerm(titleTexture, pans[k][0], pans[k][1], 1, 1, -1, 1, 1,
                                               1, c, invMultiplyFlat);
    f->titleSprites[4] = plain(titleTexture, 1, -1, 1, 1, 1, c, addFlat);
    // Weights of a second copy of titleSprites[4]; it shares that sprite's transform and therefore
    // its read.
    for (int i = 0; i < 4; i++) f->titleAdd[i] = clamp01(a * c);
}

FusedFrame planFusedFrame(const PassPlan &p, const FrameValues &v, const float grain[4],
                          const BlurChain *chain) {
    // Zeroing everything first gives the sprites of an absent flash defined values.
    FusedFrame f = {};
    const float t = v.t;
    f.flash1 = flashSprites(p.flash1, f.flash1Sprites);
    // At pulse 0 the intensity is 0 as well, and the sprite is left out of the pass.
    f.pulse = drawSpriteTerm(frameCopyTexture, 1 - 0.0275f * v.pulse, 1, 0.5f * v.pulse);
    f.grade = plain(olay2Texture, 1, 1, 1, 1, 1, 1, multiplyFlat);
    f.grain1 = grainTerm(p.grain1, grain[0], grain[1]);
    streakSprites(p.streaks, t, &f);
    faceAndDataSprites(p.face, t, v.brightness, &f);
    f.flash2 = flashSprites(p.flash2, f.flash2Sprites);
    // Swings between 0 and 1 twice per unit of t: 0.5 at t = 0, 1 at 1/8 and 0 at 3/8.
    const float picture = p.pictureOverlay * (0.5f * std::sin(4 * pi * t) + 0.5f);
    f.picture = picture > 0;
    f.pictureSprite = plain(kuva03Texture, 2, -1, 1, 1, 1, picture, alphaClamped);
    f.selfScreen = clamp01(p.selfScreen);
    f.grain2 = grainTerm(p.grain2, grain[2], grain[3]);
    f.post = p.post;
    // One cycle takes 16 units of t, from 0.5 at t = 0 to 1 at 4 and 0 at 12.
    f.hue = 0.5f * std::sin(0.125f * t * pi) + 0.5f;
    f.flash = p.flash;
    glowAndAfter(p, v, chain, &f);
    return f;
}
