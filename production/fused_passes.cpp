#include "production/fused_passes.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/framebuffer.h"
#include "engine/glsl.h"
#include "engine/mosk.h"
#include "engine/postprogram.h"
#include "engine/stepclock.h"
#include "production/fused_builder.h"
#include "production/fused_plan.h"
#include "production/resources.h"
#include "production/scenes.h"

namespace {

// --- Targets ------------------------------------------------------------------

// The textures the fused passes draw into, made on the first fused frame.
struct Targets {
    Texture *scene, *first;
    Framebuffer *sceneFb;  // the scene, with depth and stencil
    Framebuffer *firstFb;  // the first copy of the frame
    Framebuffer *copyFb;   // the frame copy and glow level 0 at once
    Framebuffer *levelFb[16];
};
Targets targets;

void makeTargets() {
    const Texture *f = frameCopyTexture;
    targets.scene = moskCreateTargetTexture(f->width, f->height, f->scaleS, f->scaleT);
    targets.first = moskCreateTargetTexture(f->width, f->height, f->scaleS, f->scaleT);
    targets.sceneFb = moskCreateFramebuffer("scene picture", targets.scene, nullptr, true);
    moskBindFramebuffer(targets.sceneFb);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    moskBindFramebuffer(nullptr);
    targets.firstFb = moskCreateFramebuffer("first frame copy", targets.first, nullptr, false);
    targets.copyFb =
        moskCreateFramebuffer("frame copy and glow", frameCopyTexture, glowChain->levels[0], false);
    for (int i = 1; i < glowChain->count; i++)
        targets.levelFb[i] =
            moskCreateFramebuffer("glow level", glowChain->levels[i], nullptr, false);
}

// --- The passes -------------------------------------------------------------------

const RenderFlags flat = NoDepthTest | NoCull;
const RenderFlags clampFlat = TexClamp | flat;

// Whether a fragment of alpha 0 is dropped: at the passes' start, after
// the first image flash, and from the picture overlay on (that pass always
// sets the alpha function, whether it draws or not).
struct AlphaCuts {
    bool start, afterFlash1, later;
};

AlphaCuts alphaCuts(const FusedFrame &f) {
    GLint func = GL_ALWAYS;
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &func);
    const bool on = glIsEnabled(GL_ALPHA_TEST);
    AlphaCuts c;
    c.start = on && func == GL_GREATER;
    c.afterFlash1 = f.flash1 >= 0 ? on : c.start;
    c.later = on;
    return c;
}

// A builder for a pass over a texture's used area.
PassBuilder areaBuilder(const Texture *t) {
    const int w = (int)(t->width * t->scaleS), h = (int)(t->height * t->scaleT);
    const float area[4] = {(float)w, (float)h, 0, 0};
    return passBuilder(w, h, area, false);
}

// Starts a pass from the bytes of texture t's texel under the pixel (unit 0).
std::string fromTexel(PassBuilder *b, const Texture *t) {
    passUnit(b, t, clampFlat);
    return b->uvLine + "    ivec4 d = texelBytes(t0, ivec2(gl_FragCoord.xy));\n";
}

void imageFlash(PassBuilder *b, int image, const SpriteTerm sprites[2], const AlphaCuts &cuts) {
    if (image < 0) return;
    addSprite(b, StepAlpha, flashImages[image], BlendAlpha | clampFlat, sprites[0], true);
    addSprite(b, StepScreen, flashImages[image], BlendScreen | clampFlat, sprites[1], cuts.later);
}

// Up to the first copy of the frame.
void framePass(const FusedFrame &f, const AlphaCuts &cuts) {
    PassBuilder b = areaBuilder(targets.first);
    const std::string prologue = fromTexel(&b, targets.scene);
    imageFlash(&b, f.flash1, f.flash1Sprites, cuts);
    const bool cut = cuts.afterFlash1;
    addSprite(&b, StepInvMultiply, frameCopyTexture, BlendInvMultiply | flat, f.pulse, cut);
    addSprite(&b, StepMultiply, olay2Texture, BlendMultiply | flat, f.grade, cut, ReadFixed);
    addSprite(&b, StepScreen, grainTexture, 0, f.grain1, cut);
    moskBindFramebuffer(targets.firstFb);
    drawPass(b, usePass(b, prologue, "    gl_FragColor = toColour(d);\n"));
}

void overlaySprites(PassBuilder *b, const FusedFrame &f, bool cut) {
    const Texture *c = targets.first;
    if (f.streaks) {
        addSprite(b, StepInvMultiply, c, clampFlat, f.streakSprites[0], cut);
        addSprite(b, StepAdd, c, clampFlat, f.streakSprites[1], cut);
        addSprite(b, StepAdd, c, clampFlat, f.streakSprites[2], cut);
    }
    if (f.addFrame) addSprite(b, StepAdd, c, clampFlat, f.addSprite, cut, ReadCentre);
    if (f.burst)
        for (const SpriteTerm &s : f.burstSprites) addSprite(b, StepAdd, c, clampFlat, s, cut);
    if (f.face)
        addSprite(b, StepAdd, faceTextures[f.faceIndex], BlendAdd | flat, f.faceSprite, cut);
    if (f.data) {
        const SpriteTerm *d = f.dataSprites;
        addSprite(b, StepMultiply, dataOverlay2Texture, BlendMultiply | flat, d[0], cut);
        addSprite(b, StepAdd, dataOverlay2Texture, BlendAdd | flat, d[1], cut);
        addSprite(b, StepAdd, dataOverlayTexture, BlendAdd | flat, d[2], cut);
        addSprite(b, StepAdd, dataOverlayTexture, BlendAdd | flat, d[3], cut);
        addSprite(b, StepAdd, dataOverlayTexture, BlendAdd | flat, d[4], cut, ReadFixed);
    }
}

// From the first copy to the glow: the overlays up to the second copy,
// then the steps that read only the pixel's own value of that copy.
void overlayPass(const FusedFrame &f, const AlphaCuts &cuts) {
    PassBuilder b = areaBuilder(frameCopyTexture);
    const std::string prologue = fromTexel(&b, targets.first);
    overlaySprites(&b, f, cuts.afterFlash1);
    imageFlash(&b, f.flash2, f.flash2Sprites, cuts);
    addSprite(&b, StepAlpha, kuva03Texture, BlendAlpha | clampFlat, f.pictureSprite, true,
              ReadFixed);
    b.code += "    ivec4 copy = d;\n    vec4 c = toColour(d);\n";
    addValueStep(&b, StepScreen, "c", f.selfScreen, cuts.later);
    addSprite(&b, StepScreen, grainTexture, 0, f.grain2, cuts.later);
    addValueStep(&b, StepMultiply, "c", 1, cuts.later);
    if (f.post == PostHue)
        b.code += std::string("    d = hueStep(d, c, ") + (cuts.later ? "true" : "false") + ");\n";
    if (f.post == PostFlash) b.code += "    copy = d;\n    d = flashStep(toColour(d));\n";
    moskBindFramebuffer(targets.copyFb);
    const unsigned int p = usePass(
        b, prologue, "    gl_FragData[0] = toColour(copy);\n    gl_FragData[1] = toColour(d);\n");
    moskPostSet1f(p, "hue", f.hue);
    moskPostSet1f(p, "useDepth", 1);
    moskPostSet1f(p, "strength", f.flash.strength);
    moskPostSet1f(p, "nuke", f.flash.nuke);
    drawPass(b, p);
}

// Levels 1 and up, each from the one before: the taps added, level 1 squared.
void glowLevels(const FusedFrame &f, const AlphaCuts &cuts) {
    const float share = 1.0f / GlowTaps;
    for (int i = 1; i < glowChain->count; i++) {
        const Texture *src = glowChain->levels[i - 1], *dst = glowChain->levels[i];
        float offsets[GlowTaps][2];
        glowTapOffsets(f.radius, dst->width, dst->height, offsets);
        PassBuilder b = areaBuilder(dst);
        for (int j = 0; j < GlowTaps; j++) {
            SpriteTerm tap = {{src->scaleS, src->scaleT, offsets[j][0], offsets[j][1]},
                              {share, share, share, share}};
            if (i == 1)
                for (int k = 0; k < 4; k++) tap.colour[k] = f.tapColour[k];
            addSprite(&b, StepAdd, src, TexClamp, tap, cuts.later, ReadTap);
        }
        if (i == 1) addValueStep(&b, StepMultiply, "toColour(d)", 1, cuts.later);
        moskBindFramebuffer(targets.levelFb[i]);
        drawPass(b, usePass(b, b.uvLine + "    ivec4 d = ivec4(0);\n",
                            "    gl_FragColor = toColour(d);\n"));
    }
}

void finalSprites(PassBuilder *b, const FusedFrame &f, bool cut, bool centreLevel0) {
    const int last = glowChain->count - 1;
    for (int i = f.firstLevel; i <= last; i++) {
        const Texture *l = glowChain->levels[i];
        const float w = i == f.firstLevel ? std::min(std::max(f.firstWeight, 0.0f), 1.0f) : 1;
        const SpriteTerm s = {{l->scaleS, l->scaleT, 0, 0}, {w, w, w, w}};
        addSprite(b, StepAdd, l, TexClamp, s, cut,
                  i == 0 && centreLevel0 ? ReadCentre : ReadFiltered);
    }
    if (f.smear) addSprite(b, StepAdd, frameCopyTexture, BlendAdd | flat, f.smearSprite, cut);
    if (f.fade) {
        SpriteTerm image = f.fadeSprite;
        for (float &c : image.colour) c = 1;
        addSprite(b, StepMultiply, tantoTexture, BlendMultiply | flat, image, cut);
        addSprite(b, StepMultiply, tantoTexture, BlendMultiply | flat, image, cut);
        addSprite(b, StepAdd, tantoTexture, BlendAdd | flat, f.fadeSprite, cut);
    }
    if (f.title) {
        for (int k = 0; k < 4; k++)
            addSprite(b, StepInvMultiply, titleTexture, BlendAdd | flat, f.titleSprites[k], cut,
                      ReadFixed);
        addSprite(b, StepAdd, titleTexture, BlendAdd | flat, f.titleSprites[4], cut, ReadFixed);
        SpriteTerm second = f.titleSprites[4];
        for (int k = 0; k < 4; k++) second.colour[k] = f.titleAdd[k];
        addSprite(b, StepAdd, titleTexture, BlendAdd | flat, second, cut, ReadFixed);
    }
}

// Into the screen: what building the glow chain left there (its clears
// wiped all but the last level's corner), then, in the picture area, the
// glow levels added, the blue smear, the opening fade and the title.
void finalPass(const FusedFrame &f, const AlphaCuts &cuts) {
    const PictureArea a = moskPictureArea();
    const float area[4] = {(float)a.x, (float)a.y, (float)a.width, (float)a.height};
    PassBuilder b = passBuilder(screenInfo.width, screenInfo.height, area, true);
    const Texture *last = glowChain->levels[glowChain->count - 1], *first = glowChain->levels[0];
    b.corner[0] = (float)(int)(last->width * last->scaleS);
    b.corner[1] = (float)(int)(last->height * last->scaleT);
    const int lastUnit = passUnit(&b, last, TexClamp);
    // Level 0 over the picture texel for pixel: read as the texel under it.
    const bool centre = a.x == 0 && a.y == 0 && a.width == (int)(first->width * first->scaleS) &&
                        a.height == (int)(first->height * first->scaleT);
    finalSprites(&b, f, cuts.later, centre);
    const bool letterbox = a.y != 0 || a.height != screenInfo.height;
    const std::string prologue = b.uvLine +
                                 "    ivec4 base = ivec4(0);\n"
                                 "    if (gl_FragCoord.x < corner.x && gl_FragCoord.y < corner.y)\n"
                                 "        base = texelBytes(t" +
                                 std::to_string(lastUnit) +
                                 ", ivec2(gl_FragCoord.xy));\n"
                                 "    ivec4 d = base;\n";
    const std::string epilogue =
        letterbox ? "    gl_FragColor = toColour(uv.y >= 0.0 && uv.y < 1.0 ? d : base);\n"
                  : "    gl_FragColor = toColour(d);\n";
    moskBindFramebuffer(nullptr);
    drawPass(b, usePass(b, prologue, epilogue));
}

// Fixed-function work that would act on the programs' output: blending,
// the depth and alpha tests, culling, stencil.
void passState() {
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDepthMask(GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

}  // namespace

bool referencePasses = false;

bool fusedPassesActive() {
    if (referencePasses) return false;
    static int supported = -1;
    if (supported < 0) {
        supported = moskFramebuffersSupported() && moskGlslVersion() >= 130 ? 1 : 0;
        if (!supported)
            fprintf(stderr, "vessels: no framebuffer objects or GLSL 1.30: the reference "
                            "passes draw\n");
    }
    return supported != 0;
}

void beginFusedScene() {
    if (!targets.scene) makeTargets();
    if (screenInfo.fsaa) return;  // drawn multisampled, copied afterwards
    moskBindFramebuffer(targets.sceneFb);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void drawFusedPasses(FrameValues *v, int finalVersion) {
    PassPlan plan = planPasses(*v, finalVersion);
    *v = plan.after;
    if (plan.backdrop) drawOverlayLayer(0.5f * v->t, plan.backdropAmount, 0);
    moskStepMark("backdrop");
    // The generator's numbers in the reference's order: both grains' after
    // everything the scene and the backdrop took.
    float grain[4];
    for (float &g : grain) g = moskRandFloat();
    const FusedFrame f = planFusedFrame(plan, *v, grain, glowChain);
    const AlphaCuts cuts = alphaCuts(f);
    if (screenInfo.fsaa) moskCopyScreenToTexture(targets.scene);
    // The state bracket opens on the screen, where it closes: it keeps the
    // read buffer, which names a different buffer in a framebuffer object.
    moskBindFramebuffer(nullptr);
    moskPushState();
    passState();
    framePass(f, cuts);
    moskStepMark("fused: frame pass");
    overlayPass(f, cuts);
    moskStepMark("fused: overlay pass");
    glowLevels(f, cuts);
    moskStepMark("fused: glow levels");
    finalPass(f, cuts);
    moskStepMark("fused: final pass");
    moskUsePostProgram(0);
    mglActiveTextureARB(GL_TEXTURE0_ARB);
    moskPopState();
    renderTarget = nullptr;
}
