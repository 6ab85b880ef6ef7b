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

TEST(FootprintRadius, HoldsEveryNonZeroSampleOfTheCell) {
    struct Case {
        int w, h;
        float cell[4];  // s0, t0, s1, t1
        int texels;     // non-zero texels scattered at random
        bool nearCentre;
    } cases[] = {
        {32, 32, {0, 0, 1, 1}, 5, true},               // the whole texture, a small blob
        {64, 64, {0, 0, 0.5f, 0.5f}, 9, true},         // an atlas' first cell
        {64, 64, {0, 0, 0.5f, 0.5f}, 3, false},        // anywhere: repeats come round the edges
        {64, 64, {0.75f, 0.5f, 1, 0.75f}, 40, false},  // a sheet's cell, its neighbours lit
        {16, 8, {0, 0, 1, 0.5f}, 4, false},            // neither square nor one scale
    };
    Rng rng = rngMake(7);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.texels << " texels");
        const float ds = c.cell[2] - c.cell[0], dt = c.cell[3] - c.cell[1];
        std::vector<unsigned char> a((size_t)c.w * c.h, 0);
        for (int k = 0; k < c.texels; k++) {
            float s =
                c.nearCentre ? c.cell[0] + ds * (0.375f + 0.25f * rngUnit(rng)) : rngUnit(rng);
            float t =
                c.nearCentre ? c.cell[1] + dt * (0.375f + 0.25f * rngUnit(rng)) : rngUnit(rng);
            a[(size_t)(t * c.h) * c.w + (size_t)(s * c.w)] = 200;
        }
        float r = moskFootprintRadius(a.data(), c.w, c.h, c.cell);
        // Sample the cell, in half-widths u, v about its centre.
        float farthest = 0;
        for (int i = 0; i <= 400; i++) {
            for (int j = 0; j <= 400; j++) {
                float u = -1 + i / 200.0f, v = -1 + j / 200.0f;
                float s = c.cell[0] + (0.5f + 0.5f * u) * ds,
                      t = c.cell[1] + (0.5f + 0.5f * v) * dt;
                if (bilinear(a, c.w, c.h, s, t) == 0) continue;
                float d = std::sqrt(u * u + v * v);
                EXPECT_LE(d, r) << "non-zero at (" << u << ", " << v << ")";
                farthest = std::fmax(farthest, d);
            }
        }
        // Tight to within a texel's diagonal and the sampling grid, where
        // it ends inside the cell.
        float texel = std::hypot(2.0f / (c.w * ds), 2.0f / (c.h * dt));
        if (r < 1) {
            EXPECT_GE(farthest, r - texel - 0.01f);
        }
    }
    std::vector<unsigned char> none(64, 0);
    const float whole[4] = {0, 0, 1, 1};
    EXPECT_EQ(moskFootprintRadius(none.data(), 8, 8, whole), 0.0f);
}

TEST(FootprintScale, ReachOfTheLevelOneAboveTheSpritesOwn) {
    static TextureFootprint f = {};
    f.levels = 4;
    f.columns = f.rows = 1;
    f.texelsAcross = 256;
    const float reach[4] = {0.8f, 0.85f, 0.9f, 1.2f};
    for (int k = 0; k < 4; k++) f.reach[k][0] = reach[k];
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
        EXPECT_FLOAT_EQ(moskFootprintScale(f, 0, c.pixels), c.scale) << c.pixels << " pixels";
    f.levels = 0;
    EXPECT_FLOAT_EQ(moskFootprintScale(f, 0, 512), 1.0f) << "no levels read";
}

class FootprintGl : public GlTest {
protected:
    void TearDown() override { EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR); }
};

// A backdrop of two depths and colours, then a row of particles from near
// to far (from hundreds of pixels across down to a few), the alpha test and
// depth test deciding as in the shrine's ground field.
enum { fieldCount = 24 };
struct Field {
    float positions[3 * fieldCount], rotations[fieldCount], sizes[fieldCount];
    float colours[4 * fieldCount], fade[fieldCount];
    int32_t rows[fieldCount];
    Field() {
        for (int i = 0; i < fieldCount; i++) {
            positions[3 * i] = 0.3f * std::sin(1.7f * (float)i);
            positions[3 * i + 1] = 0.2f * std::cos(2.3f * (float)i) - 0.1f;
            positions[3 * i + 2] = -1.7f + 0.35f * (float)i * (float)i / 8.0f;
            rotations[i] = 0.37f * (float)i;
            sizes[i] = 1 - 0.02f * (float)i;
            const float c[4] = {1, 0.8f, 0.6f, 0.9f};
            memcpy(colours + 4 * i, c, sizeof c);
            fade[i] = 0.04f * (float)i;  // sharp cells near, blurred ones far, blends between
            rows[i] = i % 8;
        }
    }
};

void drawBackdrop(const Camera &camera) {
    moskResetState(opaqueBlack);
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
    glColor4f(1, 1, 1, 1);
}

struct Frame {
    std::vector<Rgba> colours;
    std::vector<float> depths;
};

Frame readFrame() {
    Frame f;
    f.colours = readPixels(0, 60, 640, 360);
    f.depths.resize(640 * 360);
    glReadPixels(0, 60, 640, 360, GL_DEPTH_COMPONENT, GL_FLOAT, f.depths.data());
    return f;
}

// Only the interpolation's last bits may differ: no pixel the full
// squares lit or hid is lost. And the particles are there to compare.
void expectSameFrames(const Frame &full, const Frame &shrunk) {
    long differing = 0, depthDiffering = 0, lit = 0;
    int worst = 0;
    for (size_t i = 0; i < full.colours.size(); i++) {
        const Rgba &a = full.colours[i], &b = shrunk.colours[i];
        int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        worst = std::max(worst, d);
        differing += d > 0;
        depthDiffering += std::fabs(full.depths[i] - shrunk.depths[i]) > 1e-6f;
        lit += std::abs(a.r - 51) + std::abs(a.g - 77) > 40 && a.r != 128;
    }
    EXPECT_LE(worst, 1);
    EXPECT_LT(differing, (long)full.colours.size() / 1000);
    EXPECT_EQ(depthDiffering, 0);
    EXPECT_GT(lit, 5000) << "the particles cover a good part of the window";
}

TEST_F(FootprintGl, ShrunkSquaresLeaveTheSameColoursAndDepths) {
    // The shrine's ground sprite: a blob whose alpha ends short of the edge.
    Texture *blob =
        moskLoadBlurAtlas("data/shrineground.jpg", "data/shrineground.jpg", nullptr, 0.0f, 0);
    const TextureFootprint *f = moskTextureFootprint(blob, 1, 1);
    ASSERT_GT(f->levels, 4);
    EXPECT_LT(f->reach[0][0], 0.95f) << "the blob reaches the edge: nothing to shrink";
    EXPECT_EQ(moskTextureFootprint(blob, 1, 1), f) << "kept for the texture";

    static Field field;
    Camera camera = moskDefaultCamera(2);
    Frame frames[2];
    for (uint32_t footprint : {0u, 1u}) {
        drawBackdrop(camera);
        moskDrawParticles(
            field.positions, field.rotations, field.sizes, field.colours, fieldCount, &camera, blob,
            0.3f, 1, ParticleSort | ParticleRotate | (footprint ? (uint32_t)ParticleFootprint : 0u),
            BlendAlpha);
        frames[footprint] = readFrame();
    }
    expectSameFrames(frames[0], frames[1]);
}

TEST_F(FootprintGl, ShrunkSpriteCellsLeaveTheSameColoursAndDepths) {
    // The opening's wall sheet: 8 x 8 cells, sharp to blurred along a row.
    SpriteSheet *sheet =
        moskLoadSpriteSheet("data/tunnel_wall.jpg", "data/tunnel_wall.jpg", 8, 8, 0);
    const TextureFootprint *f = moskTextureFootprint(sheet->texture, 8, 8);
    ASSERT_GT(f->levels, 4);
    EXPECT_LT(f->reach[0][0], 0.8f) << "the sharpest cell reaches its edge: nothing to shrink";

    static Field field;
    Camera camera = moskDefaultCamera(2);
    Frame frames[2];
    for (uint32_t footprint : {0u, 1u}) {
        drawBackdrop(camera);
        moskDrawSpriteParticles(
            sheet, field.positions, field.rotations, field.sizes, field.colours, fieldCount,
            &camera, field.fade, field.rows, 0.5f, 1,
            SpriteSort | SpriteRotate | (footprint ? (uint32_t)SpriteFootprint : 0u), BlendAlpha);
        frames[footprint] = readFrame();
    }
    expectSameFrames(frames[0], frames[1]);
}

}  // namespace
