// Screen-space compositing, the glow chain and the loading display, read back
// from real renders on a 4:3 640 x 480 mode (picture 640 x 360 at y 60).
#include <cmath>
#include <cstring>
#include <vector>

#include "base/runstate.h"
#include "engine/mosk.h"
#include "harness.h"
#include "shell/loop.h"
#include "shell/options.h"
#include "shell/run.h"

namespace {

class Compositing : public ::testing::Test {
protected:
    static void SetUpTestSuite() { harnessOpenWindow({"--aspect", "4:3"}); }
    void SetUp() override {
        moskResetState(nullptr);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override { EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR); }
};

const int pictureY = 60, pictureH = 360;

// A TexNoMipmap texture with the given RGBA texels (rows from t = 0).
Texture *imageTexture(int w, int h, const std::vector<unsigned char> &px) {
    Texture *t = moskSolidTexture(w, h, 0, 0, 0, 0, 1, 1, 1, TexNoMipmap);
    std::vector<unsigned char> copy = px;
    moskUpdateTexture(t, copy.data());
    return t;
}

std::vector<unsigned char> readLevel0(const Texture *t) {
    std::vector<unsigned char> px((size_t)t->width * t->height * 4);
    glBindTexture(GL_TEXTURE_2D, t->glName);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

void expectMean(int x, int y, int w, int h, const double want[4], double tol, const char *what,
                int channels = 4) {
    double m[4];
    meanColour(x, y, w, h, m);
    for (int c = 0; c < channels; c++) EXPECT_NEAR(m[c], want[c], tol) << what << " channel " << c;
}

TEST_F(Compositing, CopyScreenToTextureTakesThePictureSizedCorner) {
    EXPECT_EQ(screenInfo.pow2Width, 1024);
    EXPECT_EQ(screenInfo.pow2Height, 512);
    EXPECT_FLOAT_EQ(screenTexture->scaleT, 0.703125f);
    // Red where the copy should read, blue above and to the right of it.
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, 0, 640, 360);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(639, 359, 1, 1);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_EQ(moskCopyScreenToTexture(screenTexture), 0);

    std::vector<unsigned char> px = readLevel0(screenTexture);
    auto texel = [&](int x, int y) { return &px[((size_t)y * 1024 + x) * 4]; };
    EXPECT_EQ(texel(0, 0)[0], 255);
    EXPECT_EQ(texel(638, 359)[0], 255);
    EXPECT_EQ(texel(639, 359)[1], 255) << "the top-right copied texel";
    // Nothing beyond 640 x 360 was written (the texture starts all zero).
    for (int y = 0; y < 512; y += 7) EXPECT_EQ(texel(640, y)[2], 0) << y;
    for (int x = 0; x < 1024; x += 9) EXPECT_EQ(texel(x, 360)[2], 0) << x;
}

struct FillCase {
    const char *name;
    uint32_t flags;
    GLenum src, dst;  // blend factors the result must follow
};
const FillCase fillCases[] = {
    {"no blend: paints", 0, GL_ONE, GL_ZERO},
    {"BlendAlpha: fades", BlendAlpha, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {"BlendAdd: brightens", BlendAdd, GL_ONE, GL_ONE},
    {"BlendMultiply", BlendMultiply, GL_ZERO, GL_SRC_COLOR},
    {"BlendInvMultiply", BlendInvMultiply, GL_ZERO, GL_ONE_MINUS_SRC_COLOR},
    {"BlendScreen", BlendScreen, GL_ONE, GL_ONE_MINUS_SRC_COLOR},
    {"BlendInvert", BlendInvert, GL_ONE_MINUS_DST_COLOR, GL_ZERO},
    {"BlendDstAlpha", BlendDstAlpha, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA},
    {"BlendInvDstAlpha", BlendInvDstAlpha, GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA},
    {"BlendAdd beats BlendAlpha", BlendAdd | BlendAlpha, GL_ONE, GL_ONE},
};

double factor(GLenum f, int c, const double *s, const double *d) {
    switch (f) {
    case GL_ONE:
        return 1;
    case GL_ZERO:
        return 0;
    case GL_SRC_ALPHA:
        return s[3];
    case GL_ONE_MINUS_SRC_ALPHA:
        return 1 - s[3];
    case GL_SRC_COLOR:
        return s[c];
    case GL_ONE_MINUS_SRC_COLOR:
        return 1 - s[c];
    case GL_ONE_MINUS_DST_COLOR:
        return 1 - d[c];
    case GL_DST_ALPHA:
        return d[3];
    case GL_ONE_MINUS_DST_ALPHA:
        return 1 - d[3];
    }
    return NAN;
}

TEST_F(Compositing, FillScreenBlendsByEachBlendBitInsideThePictureOnly) {
    // A black texture left bound by the caller must not darken the fill.
    Texture *black = moskSolidTexture(1, 1, 0, 0, 0, 255, 1, 1, 1, TexNoMipmap);
    const double dst[4] = {0.4, 0.2, 0.8, 0.4};
    const float colour[4] = {0.2f, 0.6f, 1.0f, 0.5f};
    const double src[4] = {0.2, 0.6, 1.0, 0.5};
    for (const FillCase &c : fillCases) {
        SCOPED_TRACE(c.name);
        glClearColor(0.1f, 0.1f, 0.1f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        const float bg[4] = {(float)dst[0], (float)dst[1], (float)dst[2], (float)dst[3]};
        moskFillScreen(bg, 0);
        moskBindTexture(black, 0);
        moskFillScreen(colour, c.flags);
        double want[4];
        for (int ch = 0; ch < 4; ch++) {
            double v =
                src[ch] * factor(c.src, ch, src, dst) + dst[ch] * factor(c.dst, ch, src, dst);
            want[ch] = 255 * std::min(1.0, v);
        }
        expectMean(100, pictureY + 20, 440, pictureH - 40, want, 2.5, c.name);
        const double band[4] = {25.5, 25.5, 25.5, 255};
        expectMean(0, 0, 640, pictureY - 1, band, 1, "letterbox band untouched");
        moskDisableTextureUnits();
    }
}

// 64 x 64 test card: a ring (x or y outside 16..47) of grey, four coloured
// quadrants inside it, and a yellow band along the top rows (y >= 58).
std::vector<unsigned char> testCard() {
    std::vector<unsigned char> px(64 * 64 * 4);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            unsigned char *p = &px[(y * 64 + x) * 4];
            bool ring = x < 16 || x >= 48 || y < 16 || y >= 48;
            if (y >= 58) {
                p[0] = 255, p[1] = 255, p[2] = 0;
            } else if (ring) {
                p[0] = p[1] = p[2] = 90;
            } else {
                p[0] = x < 32 ? 250 : 0;
                p[1] = y < 32 ? 250 : 0;
                p[2] = 120;
            }
            p[3] = 255;
        }
    return px;
}

TEST_F(Compositing, SpriteZoomShowsTheMiddleAndRotationStretchesTheQuad) {
    Texture *card = imageTexture(64, 64, testCard());
    const int inset = 12, box = 20;
    const int left = inset, right = 640 - inset - box;
    const int bottom = pictureY + inset, top = pictureY + pictureH - inset - box;

    // Zoom 2: texture coordinates 0.25..0.75, the four quadrants fill the picture.
    moskDrawSprite(card, 0, 0, 2, 1, 1, 0, 1, TexNearest);
    const double lowLeft[4] = {250, 250, 120, 255}, lowRight[4] = {0, 250, 120, 255};
    const double upLeft[4] = {250, 0, 120, 255}, upRight[4] = {0, 0, 120, 255};
    expectMean(left, bottom, box, box, lowLeft, 1, "zoom 2 lower left");
    expectMean(right, bottom, box, box, lowRight, 1, "zoom 2 lower right");
    expectMean(left, top, box, box, upLeft, 1, "zoom 2 upper left");
    expectMean(right, top, box, box, upRight, 1, "zoom 2 upper right");

    // Zoom 1: the whole card, ring at the left edge, yellow band at the top.
    moskDrawSprite(card, 0, 0, 1, 1, 1, 0, 1, TexNearest);
    const double grey[4] = {90, 90, 90, 255}, yellow[4] = {255, 255, 0, 255};
    expectMean(0, pictureY + 100, 4, 100, grey, 1, "zoom 1 left edge");
    expectMean(100, pictureY + pictureH - 4, 400, 4, yellow, 1, "zoom 1 top rows");

    // Any angle stretches the quad by 4/3: the top of the picture now shows
    // t = 0.875 (the ring), not the band.
    moskDrawSprite(card, 0, 0, 1, 1, 1, 0.001f, 1, TexNearest);
    expectMean(250, pictureY + pictureH - 4, 140, 4, grey, 1, "rotated top rows");

    // Intensity scales the colour; with BlendAlpha it becomes the alpha.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    moskDrawSprite(card, 0, 0, 2, 1, 1, 0, 0.5f, TexNearest);
    const double dim[4] = {125, 125, 60, 127.5};
    expectMean(left, bottom, box, box, dim, 1.5, "intensity 0.5");
    moskDrawSprite(card, 0, 0, 2, 1, 1, 0, 0.5f, TexNearest | BlendAlpha);
    const double faded[4] = {125 + 125 * 0.5, 125 + 125 * 0.5, 60 + 60 * 0.5};
    expectMean(left, bottom, box, box, faded, 2, "BlendAlpha intensity 0.5", 3);
}

TEST_F(Compositing, BlurChainLevelsAndDrawWeights) {
    BlurChain *chain = moskCreateBlurChain();
    ASSERT_EQ(chain->count, 9);
    EXPECT_EQ(chain->levels[0]->width, 1024);
    EXPECT_EQ(chain->levels[8]->width, 4);
    EXPECT_EQ(chain->levels[8]->height, 2);
    for (int i = 0; i < 9; i++) {
        EXPECT_FLOAT_EQ(chain->levels[i]->scaleS, 0.625f);
        EXPECT_FLOAT_EQ(chain->levels[i]->scaleT, 0.703125f);
        EXPECT_EQ(chain->levels[i]->flags, (uint32_t)TexNoMipmap);
    }
    // Level i uniformly 5 (i + 1): every sum of levels is distinct.
    for (int i = 0; i < 9; i++) {
        Texture *t = chain->levels[i];
        std::vector<unsigned char> px((size_t)t->width * t->height * 4,
                                      (unsigned char)(5 * (i + 1)));
        moskUpdateTexture(t, px.data());
    }
    struct Case {
        float amount;
        double sum;
    } cases[] = {
        {0, 225},                                 // all levels at weight 1
        {0.5f, 5 * (5 + 6 + 7 + 8 + 9)},          // d = 4, w = 1
        {0.55f, 0.6 * 25 + 5 * (6 + 7 + 8 + 9)},  // d = 4, w = 0.6
        {1, 45},                                  // the last level alone, weight 1
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount);
        const float bg[4] = {20 / 255.0f, 20 / 255.0f, 20 / 255.0f, 1};
        moskFillScreen(bg, 0);
        moskDrawBlurChain(chain, c.amount, 0);  // clears the picture first
        const double want[4] = {c.sum, c.sum, c.sum, c.sum};
        expectMean(100, pictureY + 40, 440, 280, want, 1.5, "replacing");
        moskFillScreen(bg, 0);
        moskDrawBlurChain(chain, c.amount, BlendAdd);  // adds over the picture
        const double added[4] = {20 + c.sum, 20 + c.sum, 20 + c.sum};
        expectMean(100, pictureY + 40, 440, 280, added, 1.5, "adding", 3);
    }
}

TEST_F(Compositing, BuildBlurChainAveragesTintsAndRaisesLevelOne) {
    BlurChain *chain = moskCreateBlurChain();
    const float grey[4] = {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1};
    auto levelTexel = [&](int level) {
        // The middle of the level's used area.
        Texture *t = chain->levels[level];
        std::vector<unsigned char> px = readLevel0(t);
        int x = (int)(t->width * t->scaleS) / 2, y = (int)(t->height * t->scaleT) / 2;
        std::vector<unsigned char> p(px.begin() + ((size_t)y * t->width + x) * 4,
                                     px.begin() + ((size_t)y * t->width + x) * 4 + 4);
        return p;
    };
    const float white[4] = {1, 1, 1, 1}, tint[4] = {1, 0.5f, 0, 1};
    moskFillScreen(grey, 0);
    moskBuildBlurChain(chain, 0, 1.5f, 4, white);
    EXPECT_EQ(renderTarget, chain->levels[8]);
    renderTarget = nullptr;
    for (int level : {0, 1, 3}) {
        std::vector<unsigned char> p = levelTexel(level);
        EXPECT_NEAR(p[0], 128, 2) << "level " << level;
    }

    moskFillScreen(grey, 0);
    moskBuildBlurChain(chain, 0, 1.5f, 4, tint);
    renderTarget = nullptr;
    std::vector<unsigned char> l1 = levelTexel(1), l2 = levelTexel(2);
    EXPECT_NEAR(l1[0], 128, 2);
    EXPECT_NEAR(l1[1], 64, 2);
    EXPECT_NEAR(l1[2], 0, 1);
    EXPECT_NEAR(l2[1], 64, 2) << "the tint applies once, at level 1";

    // One power pass squares level 1: 128 x 128 / 255.
    moskFillScreen(grey, 0);
    moskBuildBlurChain(chain, 1, 1.5f, 4, white);
    renderTarget = nullptr;
    EXPECT_NEAR(levelTexel(1)[0], 64, 2);
    EXPECT_NEAR(levelTexel(2)[0], 64, 2);
}

// The loading display presents each frame itself. Mesa's software swap
// copies the back buffer out and leaves it intact, so the presented frame
// is read back from there.
void presentedMean(int x, int y, int w, int h, double out[4]) {
    glFinish();
    std::vector<unsigned char> px((size_t)w * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    double s[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < px.size(); i++) s[i % 4] += px[i];
    for (int c = 0; c < 4; c++) out[c] = s[c] / (w * h);
}

TEST_F(Compositing, LoadingBarGrowsOverTheBrighteningTitle) {
    Texture *title = moskSolidTexture(4, 4, 200, 100, 50, 255, 1, 1, 1, TexNoMipmap);
    Texture *savedImage = loadingImage;
    int savedSteps = loadSteps;
    struct Case {
        int steps;
        bool image;
        double brightness;  // of the title behind the bar
        int barHalfWidth;   // pixels either side of the centre
    } cases[] = {
        {0, false, 0, 0},
        {25, true, 0.5, 160},
        {50, true, 1, 320},
        {60, true, 1, 320},  // clipped at the picture edges, image saturated
    };
    const int barRow = 239;  // the bar covers rows 239 and 240
    for (const Case &c : cases) {
        SCOPED_TRACE(c.steps);
        loadingImage = c.image ? title : nullptr;
        loadSteps = c.steps;
        // State a constructor might leave behind must not hide anything.
        glEnable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        EXPECT_EQ(moskLoadingStep(), 1);
        EXPECT_EQ(loadSteps, c.steps + 1);
        double m[4];
        const double bg[3] = {200 * c.brightness, 100 * c.brightness, 50 * c.brightness};
        presentedMean(20, pictureY + 20, 600, 100, m);
        for (int ch = 0; ch < 3; ch++) EXPECT_NEAR(m[ch], bg[ch], 2) << "title, channel " << ch;
        presentedMean(0, 0, 640, pictureY, m);
        EXPECT_NEAR(m[0] + m[1] + m[2], 0, 0.5) << "letterbox band black";
        if (c.barHalfWidth > 0) {
            presentedMean(320 - c.barHalfWidth + 2, barRow, 2 * c.barHalfWidth - 4, 2, m);
            EXPECT_NEAR(m[0], 255, 1) << "bar";
            EXPECT_NEAR(m[2], 255, 1) << "bar";
        }
        if (c.barHalfWidth < 320) {
            // Just beside the bar: the title (or black) shows through.
            presentedMean(320 + c.barHalfWidth + 2, barRow, 20, 2, m);
            EXPECT_NEAR(m[2], bg[2], 2) << "beside the bar";
        }
        presentedMean(0, barRow - 3, 640, 2, m);
        EXPECT_NEAR(m[2], bg[2], 2) << "the bar is thin";
    }

    // Once loading is done, a step (and so a constructor) draws nothing.
    double before[4], after[4];
    presentedMean(0, 0, 640, 480, before);
    loadingDone = 1;
    int steps = loadSteps;
    EXPECT_EQ(moskLoadingStep(), 0);
    moskSolidTexture(2, 2, 1, 2, 3, 4, 1, 1, 1, 0);
    EXPECT_EQ(loadSteps, steps);
    presentedMean(0, 0, 640, 480, after);
    for (int ch = 0; ch < 4; ch++) EXPECT_EQ(before[ch], after[ch]);
    loadingDone = 0;
    loadingImage = savedImage;
    loadSteps = savedSteps;
}

}  // namespace
