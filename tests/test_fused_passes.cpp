// The fused director passes against the fixed-function reference: each
// blend step leaves the bytes the framebuffer leaves, and whole frames of
// the production (the scene tests' review frames and the peaks of the
// flashes, fades and title) stay within PSNR 45 dB of the reference.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/framebuffer.h"
#include "engine/mosk.h"
#include "engine/postprogram.h"
#include "harness.h"
#include "production/fused_builder.h"
#include "production/passes.h"
#include "tools/toolkit/psnr.h"

namespace {

// --- One step against the framebuffer ----------------------------------------

const int side = 256;

// A side x side RGBA texture of the given bytes, read texel for texel.
Texture *byteTexture(const std::vector<unsigned char> &bytes) {
    Texture *t = moskCreateTargetTexture(side, side, 1, 1);
    glBindTexture(GL_TEXTURE_2D, t->glName);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    t->flags |= TexNearest;
    return t;
}

class FusedSteps : public GlTest {
protected:
    static Texture *picture, *image, *target;
    static Framebuffer *targetFb;
    static std::vector<unsigned char> pictureBytes;
    static void SetUpTestSuite() {
        GlTest::SetUpTestSuite();
        // Every picture byte against every image byte: d = x, s = y, with
        // other mixes in the other channels; the image's alpha runs from 0.
        std::vector<unsigned char> s(side * side * 4);
        pictureBytes.resize(s.size());
        for (int y = 0; y < side; y++)
            for (int x = 0; x < side; x++) {
                unsigned char *d = &pictureBytes[(y * side + x) * 4], *i = &s[(y * side + x) * 4];
                d[0] = d[3] = (unsigned char)x;
                d[1] = (unsigned char)(255 - x);
                d[2] = (unsigned char)(x * 7);
                i[0] = i[3] = (unsigned char)y;
                i[1] = (unsigned char)(y * 37);
                i[2] = (unsigned char)(255 - y);
            }
        picture = byteTexture(pictureBytes);
        image = byteTexture(s);
        target = moskCreateTargetTexture(side, side, 1, 1);
        targetFb = moskCreateFramebuffer("test target", target, nullptr, false);
    }
};
Texture *FusedSteps::picture, *FusedSteps::image, *FusedSteps::target;
Framebuffer *FusedSteps::targetFb;
std::vector<unsigned char> FusedSteps::pictureBytes;

// The reference's starting point: the picture's bytes in the screen's
// corner, which the viewport then covers; the alpha function as a frame
// leaves it once it has drawn with alpha blending, when `alphaTest`.
void startReference(const std::vector<unsigned char> &bytes, bool alphaTest) {
    moskResetState(nullptr);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, side, side);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRasterPos2f(-1, -1);
    glDrawPixels(side, side, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    if (alphaTest) glAlphaFunc(GL_GREATER, 0);
    static Texture corner = {};
    corner.width = corner.height = side;
    corner.scaleS = corner.scaleT = 1;
    renderTarget = &corner;
}

// The same step as a fused pass over the picture, read back.
TexLevel fusedStep(Texture *picture, Texture *image, Framebuffer *fb, Texture *target,
                   StepBlend blend, RenderFlags flags, float grey, float alpha, bool cut) {
    const float area[4] = {side, side, 0, 0};
    PassBuilder b = passBuilder(side, side, area, false);
    passUnit(&b, picture, TexClamp);
    const SpriteTerm s = overlaySpriteTerm(image, 0, 0, 1, 1, 1, grey, grey, grey, alpha, flags);
    addSprite(&b, blend, image, flags, s, cut);
    moskPushState();
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    moskBindFramebuffer(fb);
    drawPass(b, usePass(b, b.uvLine + "    ivec4 d = texelBytes(t0, ivec2(gl_FragCoord.xy));\n",
                        "    gl_FragColor = toColour(d);\n"));
    moskUsePostProgram(0);
    moskBindFramebuffer(nullptr);
    moskPopState();
    return readTextureLevel(target->glName, 0);
}

struct StepCase {
    const char *name;
    StepBlend blend;
    RenderFlags flags;
};

TEST_F(FusedSteps, EachBlendLeavesTheFramebuffersBytes) {
    const StepCase cases[] = {
        {"add", StepAdd, BlendAdd},
        {"screen", StepScreen, BlendScreen},
        {"multiply", StepMultiply, BlendMultiply},
        {"inverse multiply", StepInvMultiply, BlendInvMultiply},
        {"alpha", StepAlpha, BlendAlpha},
    };
    const float greys[][2] = {{1, 1}, {0.37f, 1}, {1, 0.8123f}, {0.6f, 0.3f}};
    for (const StepCase &c : cases)
        for (const auto &g : greys)
            for (bool alphaTest : {false, true}) {
                const RenderFlags flags = c.flags | NoDepthTest | NoCull;
                startReference(pictureBytes, alphaTest);
                overlaySprite(image, 0, 0, 1, 1, 1, g[0], g[0], g[0], g[1], flags);
                renderTarget = nullptr;
                const std::vector<Rgba> want = readPixels(0, 0, side, side);
                const TexLevel got = fusedStep(picture, image, targetFb, target, c.blend, flags,
                                               g[0], g[1], alphaTest || c.blend == StepAlpha);
                long differing = 0;
                for (int i = 0; i < side * side; i++) {
                    const Rgba &w = want[i];
                    const unsigned char *p = &got.px[(size_t)i * 4];
                    const bool off = w.r != p[0] || w.g != p[1] || w.b != p[2] || w.a != p[3];
                    differing += off;
                }
                EXPECT_EQ(differing, 0) << c.name << " grey " << g[0] << " alpha " << g[1]
                                        << (alphaTest ? " with" : " without") << " the alpha test";
                EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
            }
}

// --- Whole frames, fused and reference ---------------------------------------------

// One frame rendered both ways: its PSNR and where the two pictures are
// left, so that a failure can be looked at.
struct FramePair {
    double psnr;
    std::string fused, reference;
};

// Renders the frames at `times` twice through passes_probe, fused and
// reference, with the demo options `options`.
std::vector<FramePair> framesBothWays(const std::vector<std::string> &options,
                                      const std::vector<std::string> &times) {
    const std::string fused = makeTempDir(), reference = makeTempDir();
    for (const std::string &dir : {fused, reference}) {
        std::vector<std::string> args = {dir};
        args.insert(args.end(), options.begin(), options.end());
        if (dir == reference) args.push_back("--reference-passes");
        args.push_back("--");
        args.insert(args.end(), times.begin(), times.end());
        ChildResult r = runProgram(PASSES_PROBE_EXE, args, 600);
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    std::vector<FramePair> pairs;
    for (size_t k = 0; k < times.size(); k++) {
        char name[32];
        snprintf(name, sizeof name, "/frame%06zu.png", k);
        FramePair pair = {0, fused + name, reference + name};
        Picture a, b;
        if (!readPng(pair.fused, &a) || !readPng(pair.reference, &b) || a.w != b.w || a.h != b.h)
            ADD_FAILURE() << "frame " << times[k] << " missing or of another size";
        else
            pair.psnr = picturePsnr(&a.px[0].r, &b.px[0].r, a.px.size(), 4, 3);
        pairs.push_back(pair);
    }
    return pairs;
}

void expectWithin45Db(const std::vector<std::string> &options,
                      const std::vector<std::string> &times) {
    const std::vector<FramePair> pairs = framesBothWays(options, times);
    size_t lowest = 0;
    for (size_t k = 0; k < pairs.size(); k++) {
        EXPECT_GE(pairs[k].psnr, 45.0) << "frame at T " << times[k] << ": " << pairs[k].fused
                                       << " against " << pairs[k].reference;
        if (pairs[k].psnr < pairs[lowest].psnr) lowest = k;
    }
    if (!pairs.empty())
        printf("lowest PSNR %.2f dB at T %s of %zu frames\n", pairs[lowest].psnr,
               times[lowest].c_str(), pairs.size());
}

TEST(FusedFrames, ReviewFramesStayWithin45DbOfTheReference) {
    // The scene tests' frames (title, fly-by, walker, shrine, layer) and one
    // or more a scene, with the flashes, the burst, the glow raises and the
    // hue program's windows.
    expectWithin45Db({"--size", "640x360"},
                     {"0.5",  "3",     "6.2",  "7.6",  "9",     "13.2", "15.75",
                      "16.3", "16.45", "17",   "18.5", "23.1",  "25.5", "27.1",
                      "29.3", "30.9",  "33.5", "35",   "43.05", "46",   "47.5"});
}

TEST(FusedFrames, CompoAndLetterboxedFramesStayWithin45Db) {
    expectWithin45Db({"--size", "640x360", "--compo"}, {"0.5", "23.1", "30.9", "47.5"});
    // Taller than 16:9: the picture letterboxed, the passes' targets at the corner.
    expectWithin45Db({"--size", "320x240"}, {"0.5", "20"});
}

}  // namespace
