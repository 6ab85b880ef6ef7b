// Sprite footprints: the radius holds every non-zero bilinear sample of a
// level, the scale follows the level of detail, and particles drawn shrunk
// to their footprint leave the same colours and depths as full squares.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/mosk.h"
#include "harness.h"
#include "particles/footprint.h"
#include "particles/particles.h"
#include "tools/toolkit/random.h"

namespace {

// Bilinear alpha of a w x h level at texture coordinates (s, t), repeating.
float bilinear(const std::vector<unsigned char> &a, int w, int h, float s, float t) {
    float x = s * (float)w - 0.5f, y = t * (float)h - 0.5f;
    int x0 = (int)std::floor(x), y0 = (int)std::floor(y);
    float fx = x - (float)x0, fy = y - (float)y0;
    auto at = [&](int i, int j) {
        i = ((i % w) + w) % w;
        j = ((j % h) + h) % h;
        return (float)a[(size_t)j * w + i];
    };
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
           (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

TEST(FootprintRadius, HoldsEveryNonZeroSampleAndNoMore) {
    struct Case {
        int w, h;
        float scaleS, scaleT;
        int texels;  // non-zero texels scattered at random
        bool nearCentre;
    } cases[] = {
        {32, 32, 1, 1, 5, true},         // the whole texture, a small blob
        {64, 64, 0.5f, 0.5f, 9, true},   // an atlas' first cell
        {64, 64, 0.5f, 0.5f, 3, false},  // anywhere: the repeats come round the cell's edges
        {16, 8, 1, 0.5f, 4, false},      // neither square nor one scale
    };
    Rng rng = rngMake(7);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.texels << " texels");
        std::vector<unsigned char> a((size_t)c.w * c.h, 0);
        for (int k = 0; k < c.texels; k++) {
            int x = (int)(rngUnit(rng) * (c.nearCentre ? 0.25f * c.w * c.scaleS : c.w));
            int y = (int)(rngUnit(rng) * (c.nearCentre ? 0.25f * c.h * c.scaleT : c.h));
            if (c.nearCentre) {
                x += (int)(0.375f * c.w * c.scaleS);
                y += (int)(0.375f * c.h * c.scaleT);
            }
            a[(size_t)y * c.w + x] = 200;
        }
        float r = moskFootprintRadius(a.data(), c.w, c.h, c.scaleS, c.scaleT);
        // Sample the square, in half-widths u, v about its centre.
        float farthest = 0;
        for (int i = 0; i <= 400; i++) {
            for (int j = 0; j <= 400; j++) {
                float u = -1 + i / 200.0f, v = -1 + j / 200.0f;
                float s = (0.5f + 0.5f * u) * c.scaleS, t = (0.5f + 0.5f * v) * c.scaleT;
                if (bilinear(a, c.w, c.h, s, t) == 0) continue;
                float d = std::sqrt(u * u + v * v);
                EXPECT_LE(d, r) << "non-zero at (" << u << ", " << v << ")";
                farthest = std::fmax(farthest, d);
            }
        }
        // Tight to within a texel's diagonal and the sampling grid, where
        // it ends inside the square.
        float texel = std::hypot(2.0f / (c.w * c.scaleS), 2.0f / (c.h * c.scaleT));
        if (r < 1) {
            EXPECT_GE(farthest, r - texel - 0.01f);
        }
    }
    std::vector<unsigned char> none(64, 0);
    EXPECT_EQ(moskFootprintRadius(none.data(), 8, 8, 1, 1), 0.0f);
}

TEST(FootprintScale, ReachOfTheLevelOneAboveTheSpritesOwn) {
    SpriteFootprint f = {};
    f.levels = 4;
    f.texelsAcross = 256;
    const float reach[4] = {0.8f, 0.85f, 0.9f, 1.2f};
    memcpy(f.reach, reach, sizeof reach);
    struct Case {
        float pixels, scale;
    } cases[] = {
        {4096, 0.8f},  // magnified: level 0
        {512, 0.8f},   // level of detail -1, one up 0
        {300, 0.8f},   // -0.23, one up 0.77: level 0
        {256, 0.85f},  // 0, one up 1
        {128, 0.9f},   // 1, one up 2
        {100, 0.9f},   // 1.36, one up 2.36
        {64, 1.0f},    // one up 3, whose reach passes the edge
        {2, 1.0f},     // past the last level
        {0, 1.0f},     // nothing to go by
    };
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(moskFootprintScale(f, c.pixels), c.scale) << c.pixels << " pixels";
    f.levels = 0;
    EXPECT_FLOAT_EQ(moskFootprintScale(f, 512), 1.0f) << "no levels read";
}

class FootprintGl : public GlTest {
protected:
    void TearDown() override { EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR); }
};

// A backdrop of two depths and colours, then a row of particles from near
// to far (from hundreds of pixels across down to a few), the alpha test and
// depth test deciding as in the shrine's ground field.
void drawField(Texture *texture, const Camera &camera, uint32_t extraFlags) {
    moskResetState(opaqueBlack);
    moskSetCamera(&camera);
    moskFlatMode(0);
    glColor3f(0.2f, 0.3f, 0.4f);
    glRectf(-1, -1, 1, 1);
    moskSetCamera(&camera);
    moskSetRenderFlags(0);
    glDisable(GL_TEXTURE_2D);
    glColor3f(0.5f, 0.1f, 0.1f);
    glBegin(GL_QUADS);  // a wall the nearer particles stand in front of and behind
    glVertex3f(-3, -0.2f, 1.5f);
    glVertex3f(3, -0.2f, 1.5f);
    glVertex3f(3, -3, 1.5f);
    glVertex3f(-3, -3, 1.5f);
    glEnd();
    enum { count = 24 };
    float positions[3 * count], rotations[count], sizes[count], colours[4 * count];
    for (int i = 0; i < count; i++) {
        float z = -1.7f + 0.35f * (float)i * (float)i / 8.0f;
        positions[3 * i] = 0.3f * std::sin(1.7f * (float)i);
        positions[3 * i + 1] = 0.2f * std::cos(2.3f * (float)i) - 0.1f;
        positions[3 * i + 2] = z;
        rotations[i] = 0.37f * (float)i;
        sizes[i] = 1 - 0.02f * (float)i;
        const float c[4] = {1, 0.8f, 0.6f, 0.9f};
        memcpy(colours + 4 * i, c, sizeof c);
    }
    glColor4f(1, 1, 1, 1);
    moskDrawParticles(positions, rotations, sizes, colours, count, &camera, texture, 0.3f, 1,
                      ParticleSort | ParticleRotate | extraFlags, BlendAlpha);
}

std::vector<float> readDepths() {
    std::vector<float> d(640 * 360);
    glReadPixels(0, 60, 640, 360, GL_DEPTH_COMPONENT, GL_FLOAT, d.data());
    return d;
}

TEST_F(FootprintGl, ShrunkSquaresLeaveTheSameColoursAndDepths) {
    // The shrine's ground sprite: a blob whose alpha ends short of the edge.
    Texture *blob =
        moskLoadBlurAtlas("data/shrineground.jpg", "data/shrineground.jpg", nullptr, 0.0f, 0);
    const SpriteFootprint *f = moskSpriteFootprint(blob);
    ASSERT_GT(f->levels, 4);
    EXPECT_LT(f->reach[0], 0.95f) << "the blob reaches the edge: nothing to shrink";
    EXPECT_EQ(moskSpriteFootprint(blob), f) << "kept for the texture";

    Camera camera = moskDefaultCamera(2);
    drawField(blob, camera, 0);
    std::vector<Rgba> full = readPixels(0, 60, 640, 360);
    std::vector<float> fullDepth = readDepths();
    drawField(blob, camera, ParticleFootprint);
    std::vector<Rgba> shrunk = readPixels(0, 60, 640, 360);
    std::vector<float> shrunkDepth = readDepths();

    long differing = 0, depthDiffering = 0;
    int worst = 0;
    for (size_t i = 0; i < full.size(); i++) {
        int d = std::max({std::abs(full[i].r - shrunk[i].r), std::abs(full[i].g - shrunk[i].g),
                          std::abs(full[i].b - shrunk[i].b)});
        worst = std::max(worst, d);
        differing += d > 0;
        depthDiffering += std::fabs(fullDepth[i] - shrunkDepth[i]) > 1e-6f;
    }
    // Only the interpolation's last bits may differ: no pixel the full
    // squares lit or hid is lost.
    EXPECT_LE(worst, 1);
    EXPECT_LT(differing, (long)full.size() / 1000);
    EXPECT_EQ(depthDiffering, 0);

    // The sprites are there to compare: they cover a good part of the window.
    long lit = 0;
    for (const Rgba &p : full) lit += p.r > 120;
    EXPECT_GT(lit, 5000);
}

}  // namespace
