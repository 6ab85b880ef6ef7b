#include "production/fused_passes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/framebuffer.h"
#include "engine/mosk.h"
#include "engine/postprogram.h"
#include "engine/stepclock.h"
#include "production/fused_plan.h"
#include "production/resources.h"
#include "production/scenes.h"
#include "shell/runstate.h"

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

// --- Building a pass --------------------------------------------------------------

enum StepBlend { StepAdd, StepScreen, StepMultiply, StepInvMultiply, StepAlpha };
const char *const stepCalls[] = {"addStep", "screenStep", "multiplyStep", "invMultiplyStep",
                                 "alphaStep"};

// One pass's program as it is built: its samplers, its sprites' terms, the
// texture reads they share and the statements of main(), which keep the
// picture's bytes in `d` and read the pass's coordinates from `uv`.
struct PassBuilder {
    const Texture *textures[16];
    RenderFlags textureFlags[16];
    int textureCount = 0;
    std::vector<SpriteTerm> terms;
    struct Read {
        int unit;
        bool tap;
        float xform[4];
    };
    std::vector<Read> reads;
    std::string code;
};

int unitOf(PassBuilder *b, const Texture *t, RenderFlags flags) {
    for (int i = 0; i < b->textureCount; i++)
        if (b->textures[i] == t) {
            // GL keeps one sampling per texture: a pass reads a texture one way.
            if ((b->textureFlags[i] ^ flags) & textureFlagMask)
                moskFatalf("fused passes: texture %u read with two samplings", t->glName);
            return i;
        }
    if (b->textureCount == 16) moskFatal("fused passes: more than 16 textures in one pass");
    b->textures[b->textureCount] = t;
    b->textureFlags[b->textureCount] = flags;
    return b->textureCount++;
}

// The variable holding the texture read at the term's coordinates, read
// once however many steps use it. Taps shift before scaling, as the glow
// chain's shifted texture coordinates do.
std::string textureRead(PassBuilder *b, int unit, const SpriteTerm &s, bool tap) {
    for (size_t i = 0; i < b->reads.size(); i++) {
        const PassBuilder::Read &r = b->reads[i];
        if (r.unit == unit && r.tap == tap && !memcmp(r.xform, s.xform, sizeof r.xform))
            return "r" + std::to_string(i);
    }
    const int k = (int)b->terms.size(), n = (int)b->reads.size();
    b->terms.push_back(s);  // the transform's slot
    PassBuilder::Read r = {unit, tap, {}};
    memcpy(r.xform, s.xform, sizeof r.xform);
    b->reads.push_back(r);
    char line[160];
    const std::string x = "xforms[" + std::to_string(k) + "]";
    snprintf(
        line, sizeof line, "    vec4 r%d = texture(t%d, %s);\n", n, unit,
        (tap ? "(uv + " + x + ".zw) * " + x + ".xy" : "uv * " + x + ".xy + " + x + ".zw").c_str());
    b->code += line;
    return "r" + std::to_string(n);
}

bool colourIs(const SpriteTerm &s, float v) {
    for (float c : s.colour)
        if (c != v) return false;
    return true;
}

// One blended step with the fragment colour `value` times the term's colour.
// Dropped when it cannot change the picture: a colour of zeros leaves it as
// it is under every blend but the multiply (the reference skips those too).
void step(PassBuilder *b, StepBlend blend, const std::string &value, const SpriteTerm &s,
          bool cut) {
    if (blend != StepMultiply && colourIs(s, 0)) return;
    std::string fragment = value;
    if (!colourIs(s, 1)) {
        fragment = "colours[" + std::to_string(b->terms.size()) + "] * " + value;
        b->terms.push_back(s);
    }
    b->code += std::string("    d = ") + stepCalls[blend] + "(d, " + fragment + ", " +
               (cut ? "true" : "false") + ");\n";
}

// A full-picture sprite of texture t, sampled as the reference's bind with
// `flags` samples it.
void sprite(PassBuilder *b, StepBlend blend, const Texture *t, RenderFlags flags,
            const SpriteTerm &s, bool cut, bool tap = false) {
    if (blend != StepMultiply && colourIs(s, 0)) return;
    step(b, blend, textureRead(b, unitOf(b, t, flags), s, tap), s, cut);
}

// A step over the pixel's own value `value` (the frame copy just made).
void selfStep(PassBuilder *b, StepBlend blend, const std::string &value, float grey, bool cut) {
    SpriteTerm s = {{1, 1, 0, 0}, {grey, grey, grey, grey}};
    step(b, blend, value, s, cut);
}

// The programs, one per distinct source, built when first used.
std::map<std::string, unsigned int> programs;

unsigned int program(const std::string &tail) {
    auto found = programs.find(tail);
    if (found != programs.end()) return found->second;
    unsigned int p = moskBuildPostProgram("data/shaders/fused_quad.vert",
                                          "data/shaders/fused_steps.frag", "#version 130\n", tail);
    programs[tail] = p;
    return p;
}

std::string passSource(const PassBuilder &b, const std::string &prologue,
                       const std::string &epilogue) {
    std::string s;
    for (int i = 0; i < b.textureCount; i++) s += "uniform sampler2D t" + std::to_string(i) + ";\n";
    const std::string n = std::to_string(b.terms.empty() ? 1 : b.terms.size());
    s += "uniform vec4 xforms[" + n + "], colours[" + n + "];\nuniform vec4 area, corner;\n";
    return s + "void main() {\n" + prologue + b.code + epilogue + "}\n";
}

// The pass's program, bound.
unsigned int usePass(const PassBuilder &b, const std::string &prologue,
                     const std::string &epilogue) {
    const unsigned int p = program(passSource(b, prologue, epilogue));
    moskUsePostProgram(p);
    return p;
}

// Draws the pass with its bound program p over the viewport set by the
// caller, into what is bound.
void drawPass(const PassBuilder &b, unsigned int p, const float area[4], const float corner[4]) {
    for (int i = 0; i < b.textureCount; i++) {
        static GLint fixedUnits = 0;
        if (!fixedUnits) glGetIntegerv(GL_MAX_TEXTURE_UNITS, &fixedUnits);
        // The sampling the reference's bind sets, through a fixed-function
        // unit (moskSetTextureFlags also switches its texture generation).
        const Texture *t = b.textures[i];
        mglActiveTextureARB(GL_TEXTURE0_ARB + (i < fixedUnits ? i : 0));
        glBindTexture(GL_TEXTURE_2D, t->glName);
        moskSetTextureFlags(b.textureFlags[i] | t->flags);
        if (i >= fixedUnits) {
            mglActiveTextureARB(GL_TEXTURE0_ARB + i);
            glBindTexture(GL_TEXTURE_2D, t->glName);
        }
        moskPostSet1i(p, ("t" + std::to_string(i)).c_str(), i);
    }
    if (b.textureCount > 0) {
        // Unit 0 may have lent itself to a later unit's sampling.
        mglActiveTextureARB(GL_TEXTURE0_ARB);
        glBindTexture(GL_TEXTURE_2D, b.textures[0]->glName);
    }
    std::vector<float> x, c;
    for (const SpriteTerm &s : b.terms) {
        x.insert(x.end(), s.xform, s.xform + 4);
        c.insert(c.end(), s.colour, s.colour + 4);
    }
    if (!b.terms.empty()) {
        moskPostSet4fv(p, "xforms", (int)b.terms.size(), x.data());
        moskPostSet4fv(p, "colours", (int)b.terms.size(), c.data());
    }
    moskPostSet4fv(p, "area", 1, area);
    moskPostSet4fv(p, "corner", 1, corner);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
}

// Binds the framebuffer with its viewport on the texture's used area; the
// area's size for the programs' coordinates.
void drawInto(const Framebuffer *fb, const Texture *t, float area[4]) {
    moskBindFramebuffer(fb);
    const int w = (int)(t->width * t->scaleS), h = (int)(t->height * t->scaleT);
    glViewport(0, 0, w, h);
    area[0] = (float)w;
    area[1] = (float)h;
    area[2] = area[3] = 0;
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

const char *const readPixel = "    vec2 uv = gl_FragCoord.xy / area.xy;\n"
                              "    ivec4 d = texelBytes(t0, ivec2(gl_FragCoord.xy));\n";

void imageFlash(PassBuilder *b, int image, const SpriteTerm sprites[2], const AlphaCuts &cuts) {
    if (image < 0) return;
    sprite(b, StepAlpha, flashImages[image], BlendAlpha | clampFlat, sprites[0], true);
    sprite(b, StepScreen, flashImages[image], BlendScreen | clampFlat, sprites[1], cuts.later);
}

// Up to the first copy of the frame.
void framePass(const FusedFrame &f, const AlphaCuts &cuts) {
    PassBuilder b;
    unitOf(&b, targets.scene, clampFlat);
    imageFlash(&b, f.flash1, f.flash1Sprites, cuts);
    const bool cut = cuts.afterFlash1;
    sprite(&b, StepInvMultiply, frameCopyTexture, BlendInvMultiply | flat, f.pulse, cut);
    sprite(&b, StepMultiply, olay2Texture, BlendMultiply | flat, f.grade, cut);
    sprite(&b, StepScreen, grainTexture, 0, f.grain1, cut);
    float area[4];
    drawInto(targets.firstFb, targets.first, area);
    drawPass(b, usePass(b, readPixel, "    gl_FragColor = toColour(d);\n"), area, area);
}

void overlaySprites(PassBuilder *b, const FusedFrame &f, bool cut) {
    const Texture *c = targets.first;
    if (f.streaks) {
        sprite(b, StepInvMultiply, c, clampFlat, f.streakSprites[0], cut);
        sprite(b, StepAdd, c, clampFlat, f.streakSprites[1], cut);
        sprite(b, StepAdd, c, clampFlat, f.streakSprites[2], cut);
    }
    if (f.addFrame) sprite(b, StepAdd, c, clampFlat, f.addSprite, cut);
    if (f.burst)
        for (const SpriteTerm &s : f.burstSprites) sprite(b, StepAdd, c, clampFlat, s, cut);
    if (f.face) sprite(b, StepAdd, faceTextures[f.faceIndex], BlendAdd | flat, f.faceSprite, cut);
    if (f.data) {
        sprite(b, StepMultiply, dataOverlay2Texture, BlendMultiply | flat, f.dataSprites[0], cut);
        sprite(b, StepAdd, dataOverlay2Texture, BlendAdd | flat, f.dataSprites[1], cut);
        for (int i = 2; i < 5; i++)
            sprite(b, StepAdd, dataOverlayTexture, BlendAdd | flat, f.dataSprites[i], cut);
    }
}

// From the first copy to the glow: the overlays up to the second copy,
// then the steps that read only the pixel's own value of that copy.
void overlayPass(const FusedFrame &f, const AlphaCuts &cuts) {
    PassBuilder b;
    unitOf(&b, targets.first, clampFlat);
    overlaySprites(&b, f, cuts.afterFlash1);
    imageFlash(&b, f.flash2, f.flash2Sprites, cuts);
    sprite(&b, StepAlpha, kuva03Texture, BlendAlpha | clampFlat, f.pictureSprite, true);
    b.code += "    ivec4 copy = d;\n    vec4 c = toColour(d);\n";
    selfStep(&b, StepScreen, "c", f.selfScreen, cuts.later);
    sprite(&b, StepScreen, grainTexture, 0, f.grain2, cuts.later);
    selfStep(&b, StepMultiply, "c", 1, cuts.later);
    if (f.post == PostHue)
        b.code += std::string("    d = hueStep(d, c, ") + (cuts.later ? "true" : "false") + ");\n";
    if (f.post == PostFlash) b.code += "    copy = d;\n    d = flashStep(toColour(d));\n";
    float area[4];
    drawInto(targets.copyFb, frameCopyTexture, area);
    const unsigned int p = usePass(
        b, readPixel, "    gl_FragData[0] = toColour(copy);\n    gl_FragData[1] = toColour(d);\n");
    moskPostSet1f(p, "hue", f.hue);
    moskPostSet1f(p, "useDepth", 1);
    moskPostSet1f(p, "strength", f.flash.strength);
    moskPostSet1f(p, "nuke", f.flash.nuke);
    drawPass(b, p, area, area);
}

// Levels 1 and up, each from the one before: the taps added, level 1 squared.
void glowLevels(const FusedFrame &f, const AlphaCuts &cuts) {
    const float share = 1.0f / GlowTaps;
    for (int i = 1; i < glowChain->count; i++) {
        const Texture *src = glowChain->levels[i - 1], *dst = glowChain->levels[i];
        float offsets[GlowTaps][2];
        glowTapOffsets(f.radius, dst->width, dst->height, offsets);
        PassBuilder b;
        for (int j = 0; j < GlowTaps; j++) {
            SpriteTerm tap = {{src->scaleS, src->scaleT, offsets[j][0], offsets[j][1]},
                              {share, share, share, share}};
            if (i == 1)
                for (int k = 0; k < 4; k++) tap.colour[k] = f.tapColour[k];
            sprite(&b, StepAdd, src, TexClamp, tap, cuts.later, true);
        }
        if (i == 1) selfStep(&b, StepMultiply, "toColour(d)", 1, cuts.later);
        float area[4];
        drawInto(targets.levelFb[i], dst, area);
        const unsigned int p = usePass(b,
                                       "    vec2 uv = gl_FragCoord.xy / area.xy;\n"
                                       "    ivec4 d = ivec4(0);\n",
                                       "    gl_FragColor = toColour(d);\n");
        drawPass(b, p, area, area);
    }
}

void finalSprites(PassBuilder *b, const FusedFrame &f, bool cut) {
    const int last = glowChain->count - 1;
    for (int i = f.firstLevel; i <= last; i++) {
        const Texture *l = glowChain->levels[i];
        const float w = i == f.firstLevel ? std::min(std::max(f.firstWeight, 0.0f), 1.0f) : 1;
        const SpriteTerm s = {{l->scaleS, l->scaleT, 0, 0}, {w, w, w, w}};
        sprite(b, StepAdd, l, TexClamp, s, cut);
    }
    if (f.smear) sprite(b, StepAdd, frameCopyTexture, BlendAdd | flat, f.smearSprite, cut);
    if (f.fade) {
        SpriteTerm image = f.fadeSprite;
        for (float &c : image.colour) c = 1;
        sprite(b, StepMultiply, tantoTexture, BlendMultiply | flat, image, cut);
        sprite(b, StepMultiply, tantoTexture, BlendMultiply | flat, image, cut);
        sprite(b, StepAdd, tantoTexture, BlendAdd | flat, f.fadeSprite, cut);
    }
    if (f.title) {
        for (int k = 0; k < 4; k++)
            sprite(b, StepInvMultiply, titleTexture, BlendAdd | flat, f.titleSprites[k], cut);
        sprite(b, StepAdd, titleTexture, BlendAdd | flat, f.titleSprites[4], cut);
        SpriteTerm second = f.titleSprites[4];
        for (int k = 0; k < 4; k++) second.colour[k] = f.titleAdd[k];
        sprite(b, StepAdd, titleTexture, BlendAdd | flat, second, cut);
    }
}

// Into the screen: what building the glow chain left there (its clears
// wiped all but the last level's corner), then, in the picture area, the
// glow levels added, the blue smear, the opening fade and the title.
void finalPass(const FusedFrame &f, const AlphaCuts &cuts) {
    PassBuilder b;
    const Texture *last = glowChain->levels[glowChain->count - 1];
    const int lastUnit = unitOf(&b, last, TexClamp);
    finalSprites(&b, f, cuts.later);
    const PictureArea a = moskPictureArea();
    const bool letterbox = a.y != 0 || a.height != screenInfo.height;
    const std::string t = "t" + std::to_string(lastUnit);
    const std::string prologue = "    vec2 p = gl_FragCoord.xy;\n"
                                 "    ivec4 base = ivec4(0);\n"
                                 "    if (p.x < corner.x && p.y < corner.y) base = texelBytes(" +
                                 t +
                                 ", ivec2(p));\n"
                                 "    ivec4 d = base;\n"
                                 "    vec2 uv = (p - area.xy) / area.zw;\n";
    const std::string epilogue =
        letterbox ? "    gl_FragColor = toColour(uv.y >= 0.0 && uv.y < 1.0 ? d : base);\n"
                  : "    gl_FragColor = toColour(d);\n";
    moskBindFramebuffer(nullptr);
    glViewport(0, 0, screenInfo.width, screenInfo.height);
    const float area[4] = {(float)a.x, (float)a.y, (float)a.width, (float)a.height};
    const float corner[4] = {(float)(int)(last->width * last->scaleS),
                             (float)(int)(last->height * last->scaleT), 0, 0};
    drawPass(b, usePass(b, prologue, epilogue), area, corner);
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

bool fusedPassesActive() {
    if (runOptions.referencePasses) return false;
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
    moskPushState();
    if (screenInfo.fsaa) moskCopyScreenToTexture(targets.scene);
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
