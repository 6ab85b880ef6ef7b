// Sea flight: the brightness ramp and the black start, the turn at X = 5,
// the near-pass rule, the panel formation's gaps, the explosion chain's
// starts, the splatter overlay's sprites, and a GL-error-free walk over the
// scene's window in the demo itself.
#include <cmath>
#include <string>
#include <vector>

#include "engine/mosk.h"
#include "harness.h"
#include "production/director.h"
#include "production/resources.h"
#include "production/scenes.h"
#include "production/sea_flight.h"
#include "production/splatter_overlay.h"

namespace {

// The scene time the director passes at DemoTime t.
float sceneTimeAt(float t) {
    SceneChoice c = sceneChoiceAt(t);
    EXPECT_EQ(c.scene, SceneSeaFlight) << "T " << t;
    return c.arg[0];
}

TEST(SeaFlightValues, BrightnessRampsUpFlashesAndSettles) {
    struct Case {
        float x, k;
    } cases[] = {
        {-1.0f, -1.0f / 0.925f}, {-0.5f, -0.5f / 0.925f}, {0.0f, 0.0f},     {0.4625f, 0.5f},
        {0.925f, 0.925f},        {1.0f, 1.4875f},         {1.075f, 1.675f}, {1.4f, 1.4875f},
        {1.7249f, 0.9253f},      {1.725f, 1.0f},          {3.0f, 1.0f},     {8.99f, 1.0f},
    };
    for (const Case &c : cases) EXPECT_NEAR(seaBrightness(c.x), c.k, 2e-4f) << c.x;
    // No near pass before the chain starts, so the scene uses the ramp as is.
    for (float x : {-1.0f, 0.5f, 1.0f, 1.9f}) {
        SeaFlightValues v = seaFlightValues(x);
        EXPECT_EQ(v.near, -1) << x;
        EXPECT_EQ(v.k, seaBrightness(x)) << x;
    }
}

TEST(SeaFlightValues, BackgroundIsBlackUntilTheRampStarts) {
    for (float t : {18.0f, 18.1f, 18.25f, 18.4999f}) {
        SeaFlightValues v = seaFlightValues(sceneTimeAt(t));
        EXPECT_LT(v.k, 0.0f) << t;
        for (int c = 0; c < 3; c++) EXPECT_EQ(v.background[c], 0.0f) << t;
        EXPECT_EQ(v.background[3], 1.0f);
        // The darkening copy of the last frame is off as well.
        EXPECT_LE(v.feedback, 0.0f) << t;
    }
    SeaFlightValues lit = seaFlightValues(1.0f);
    EXPECT_GT(lit.background[0] + lit.background[1] + lit.background[2], 0.5f);
}

// At X = 5 the sea's colours flip to the bright turn in one frame: the
// fogs shorten, the lens widens, the dust comes back.
TEST(SeaFlightValues, TheTurnAtFive) {
    SeaFlightValues before = seaFlightValues(4.999f), at = seaFlightValues(5.0f);
    EXPECT_EQ(before.G, 0.0f);
    EXPECT_EQ(at.G, 1.0f);
    EXPECT_EQ(before.R, 0.0f);
    EXPECT_EQ(at.R, 0.0f);
    EXPECT_FLOAT_EQ(before.skyFogEnd, 490.0f);
    EXPECT_FLOAT_EQ(at.skyFogEnd, 310.0f);
    EXPECT_FLOAT_EQ(at.nearFogEnd, -90.0f);
    EXPECT_EQ(before.dustSize, 0.0f);
    EXPECT_EQ(at.dustSize, 0.0f);
    EXPECT_GT(seaFlightValues(5.1f).dustSize, 0.0f);
    // Both sit inside explosion 47's near pass, so compare without it.
    EXPECT_NEAR(at.camera.fov - 15 * at.C - (before.camera.fov - 15 * before.C), 10.0f, 1e-3f);
    // Blue drops out of the background, red stays.
    EXPECT_EQ(at.background[2], 0.0f);
    EXPECT_GT(at.background[0], 0.5f);
    // Late on G is gone again and the eye has closed in on the chain.
    SeaFlightValues end = seaFlightValues(8.99f);
    EXPECT_EQ(end.G, 0.0f);
    EXPECT_EQ(end.N, 1.0f);
    EXPECT_NEAR(end.camera.eye[2], 0.0003f, 1e-6f);
}

// Eye placed relative to explosion points to pick which windows and
// distances count.
// The swell four vertices at a time, with a tail of three taken one by
// one: each vertex where the per-vertex swell puts it.
TEST(SeaWave, AllAtOnceFollowsThePerVertexSwell) {
    std::vector<float> grid;
    for (int i = 0; i < 61; i++)
        for (int k = 0; k < 61; k++) grid.insert(grid.end(), {1.5f * i - 45, 0.0f, 1.5f * k - 45});
    const int count = (int)grid.size() / 3;
    ASSERT_NE(count % 4, 0);
    std::vector<float> all(grid.size());
    for (float time : {0.0f, 2.6f, 7.15f}) {
        seaWaves(all.data(), time, grid.data(), nullptr, count, 0, 0);
        double worst = 0;
        for (int v = 0; v < count; v++) {
            float alone[3];
            seaWave(alone, time, &grid[3 * v], nullptr, 0, 0);
            ASSERT_EQ(all[3 * v], alone[0]) << v;
            ASSERT_EQ(all[3 * v + 2], alone[2]) << v;
            worst = std::fmax(worst, std::fabs(all[3 * v + 1] - alone[1]));
        }
        EXPECT_LT(worst, 2e-7) << time;
    }
}

TEST(SeaNearPass, FirstOpenWindowWithinTenUnitsWins) {
    // Points 9 and 10 lie about 19 units apart, 12 about 11 from 10.
    float q9[3], q10[3], q12[3];
    seaExplosionPoint(9, q9);
    seaExplosionPoint(10, q10);
    seaExplosionPoint(12, q12);
    const float both = 2 + 10.0f / 16 + 1.0f / 64;  // windows of 9 and 10 open
    auto offset = [](const float *p, float dz, float *out) {
        out[0] = p[0], out[1] = p[1], out[2] = p[2] + dz;
    };
    float nearTen[3], farAway[3] = {1000, 0, 0};
    offset(q10, 3, nearTen);
    struct Case {
        const char *name;
        float x;
        const float *eye;
        int index;
    } cases[] = {
        {"only 10 close", both, nearTen, 10},
        {"nothing close", both, farAway, -1},
        {"10's window not yet open", 2 + 10.0f / 16, nearTen, -1},
        {"10's window closed", 2 + 12.0f / 16, nearTen, -1},
        {"12 close but its window shut", both, q12, -1},
    };
    for (const Case &c : cases) {
        SeaNearPass p = seaNearPass(c.x, c.eye);
        EXPECT_EQ(p.index, c.index) << c.name;
        EXPECT_TRUE(p.index >= 0 || (p.shake == 0 && p.glare == 0)) << c.name;
    }
    // Shake and glare at 3 units, a quarter of the way into the window.
    SeaNearPass p = seaNearPass(both, nearTen);
    const float e = 1 - 8 * (both - (2 + 10.0f / 16)), w = 1 - e * e;
    EXPECT_NEAR(p.glare, (1 - w) / 3, 1e-5f);
    EXPECT_NEAR(p.shake, std::sin(3.14159265f * both * 32) * w / 9, 1e-5f);
    // Two points in range: the lower index wins.
    float between[3];
    for (int a = 0; a < 3; a++) between[a] = 0.5f * (q9[a] + q10[a]);
    const float gap =
        std::sqrt((q9[0] - q10[0]) * (q9[0] - q10[0]) + (q9[1] - q10[1]) * (q9[1] - q10[1]) +
                  (q9[2] - q10[2]) * (q9[2] - q10[2]));
    ASSERT_LT(gap, 20.0f);
    EXPECT_EQ(seaNearPass(both, between).index, 9);
}

// Point 47 is moved next to the flight path: the camera passes it on the
// way into the turn, shaking and flaring.
TEST(SeaNearPass, PointFortySevenJoltsTheCamera) {
    float q[3];
    seaExplosionPoint(47, q);
    EXPECT_EQ(q[0], -0.4f);
    EXPECT_EQ(q[1], 0.75f);
    EXPECT_EQ(q[2], 17.0f);
    SeaFlightValues calm = seaFlightValues(4.9f), pass = seaFlightValues(4.95f);
    EXPECT_EQ(calm.near, -1);
    ASSERT_EQ(pass.near, 47);
    EXPECT_GT(pass.D, 0.05f);
    EXPECT_GT(pass.k, 1.2f);  // brightened by 4 (D + C)
    EXPECT_GT(pass.feedback, calm.feedback);
    EXPECT_NE(pass.C, 0.0f);
}

// Both tables compare against the production's own objects.
using SeaPanels = ProductionTest;
using SplatterOverlay = ProductionTest;

TEST_F(SeaPanels, GapsWhereSideAndPlaceSumBelowZero) {
    Mesh *const A = panelMeshA, *const B = panelMeshB, *const C = panelMeshC, *const D = panelMeshD;
    ASSERT_TRUE(A && B && C && D);
    struct Case {
        int i, j, kind;
        Mesh *mesh;
    } cases[] = {
        // Floor: negative i + j draws nothing.
        {0, -1, 2, nullptr},
        {0, -3, 2, nullptr},
        {1, -2, 2, nullptr},
        {2, -3, 2, nullptr},
        {1, -1, 2, D},
        {3, -3, 2, D},
        {2, -2, 2, D},
        {3, 2, 2, B},
        {0, 3, 2, nullptr},
        {1, 1, 2, C},
        // Walls only at the far end, whatever the side.
        {0, 1, 0, nullptr},
        {0, 2, 0, B},
        {3, 3, 0, A},
        {1, 2, 1, B},
        {2, 3, 1, C},
        {0, -3, 1, nullptr},
    };
    for (const Case &c : cases)
        EXPECT_EQ(seaPanelMesh(c.i, c.j, c.kind), c.mesh) << c.i << " " << c.j << " " << c.kind;
}

TEST_F(SplatterOverlay, SpritesByTime) {
    struct Case {
        float tau;
        std::vector<Texture **> textures;
    } cases[] = {
        // Before and at zero only the stripes and the lens dirt.
        {-0.025f, {&dataOverlayTexture, &bligsplatter2Texture, &dataOverlayTexture}},
        {0.0f, {&dataOverlayTexture, &bligsplatter2Texture, &dataOverlayTexture}},
        {0.01f,
         {&dataOverlayTexture, &splatterTexture, &bligsplatter2Texture, &dataOverlayTexture}},
        {0.05f,
         {&dataOverlayTexture, &splatter2Texture, &splatterTexture, &bligsplatter2Texture,
          &dataOverlayTexture}},
        {0.1f,
         {&dataOverlayTexture, &splatter2Texture, &splatter2Texture, &splatterTexture,
          &bligsplatter2Texture, &dataOverlayTexture}},
        {0.3f,
         {&dataOverlayTexture, &splatter2Texture, &splatter2Texture, &splatterTexture,
          &splatter2Texture, &bligsplatter2Texture, &dataOverlayTexture}},
        // The stripes are gone exactly at 0.5.
        {0.5f,
         {&splatter2Texture, &splatter2Texture, &splatterTexture, &splatter2Texture,
          &bligsplatter2Texture}},
    };
    for (const Case &c : cases) {
        SplatterSprite s[splatterMaxSprites];
        const int n = splatterSprites(c.tau, s);
        ASSERT_EQ(n, (int)c.textures.size()) << c.tau;
        for (int i = 0; i < n; i++) {
            EXPECT_EQ(s[i].texture, *c.textures[i]) << c.tau << " sprite " << i;
            const bool additive =
                s[i].texture == dataOverlayTexture || s[i].texture == splatterTexture;
            EXPECT_EQ(s[i].flags,
                      (RenderFlags)((additive ? BlendAdd : BlendMultiply) | NoDepthTest | NoCull))
                << c.tau << " sprite " << i;
        }
    }
    struct Stripes {
        float tau, v;
    } stripes[] = {{-0.025f, 0.99359375f}, {0.0f, 1.0f}, {0.25f, 0.25f}, {0.5f, 0.0f}};
    for (const Stripes &c : stripes) EXPECT_NEAR(splatterStripes(c.tau), c.v, 1e-6f) << c.tau;
    SplatterSprite s[splatterMaxSprites];
    splatterSprites(0, s);
    EXPECT_FLOAT_EQ(s[0].intensity, 0.35f);
    EXPECT_FLOAT_EQ(s[0].scaleY, 1 + 0.25f * std::sin(4.0f));
    EXPECT_FLOAT_EQ(s[2].intensity, 0.125f);
    splatterSprites(0.3f, s);
    EXPECT_FLOAT_EQ(s[2].angle, 231.6f);
    EXPECT_FLOAT_EQ(s[4].angle, -0.9f);
}

class SeaFlightDraw : public ProductionTest {
protected:
    static constexpr int picY = 60, picW = 640, picH = 360;
    static Mesh *emptyMesh() {
        static Mesh empty;
        if (!empty.displayList) {
            empty.displayList = glGenLists(1);
            glNewList(empty.displayList, GL_COMPILE);
            glEndList();
        }
        return &empty;
    }
    // Vertices drawn by the scene at x, with *swap (if any) replaced by an
    // empty mesh.
    static int drawnVertices(float x, Mesh **swap) {
        Mesh *kept = swap ? *swap : nullptr;
        if (swap) *swap = emptyMesh();
        moskResetState(opaqueBlack);
        vertexCount = 0;
        sceneSeaFlight(x, 0);
        if (swap) *swap = kept;
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << x;
        return vertexCount;
    }
    static int draws(float x, Mesh **mesh) {
        int all = drawnVertices(x, nullptr), without = drawnVertices(x, mesh);
        EXPECT_EQ((all - without) % (*mesh)->vertexCount, 0);
        return (all - without) / (*mesh)->vertexCount;
    }
    static double meanLevel() {
        double c[4];
        meanColour(0, picY, picW, picH, c);
        return (c[0] + c[1] + c[2]) / 3;
    }
};

TEST_F(SeaFlightDraw, WhatEachFrameDraws) {
    struct Case {
        const char *name;
        Mesh **mesh;
        int early, late;  // at x = 0 and x = 3
    } cases[] = {
        {"sky dome", &orbMesh, 1, 1},   {"rig", &rigMesh, 1, 1},
        {"hulls", &shipHullMesh, 3, 3}, {"fittings", &shipFittingMesh, 3, 3},
        {"panel A", &panelMeshA, 7, 0}, {"panel B", &panelMeshB, 9, 0},
        {"panel C", &panelMeshC, 8, 0}, {"panel D", &panelMeshD, 10, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(draws(0.0f, c.mesh), c.early) << c.name;
        EXPECT_EQ(draws(3.0f, c.mesh), c.late) << c.name;
    }
    // The formation is gone from X = 2 on.
    EXPECT_EQ(draws(1.999f, &panelMeshA), 7);
    EXPECT_EQ(draws(2.0f, &panelMeshA), 0);
}

// Each explosion adds its 25 debris pieces (9 of them mesh A) from its
// start on.
TEST_F(SeaFlightDraw, ExplosionIGoesOffAtTwoPlusIOver16) {
    const float eps = 1.0f / 1024;
    EXPECT_EQ(draws(2.0f, &debrisMeshA), 0);
    for (int i : {0, 1, 20, 47, 79}) {
        const float start = seaExplosionStart(i);
        EXPECT_EQ(start, 2 + (float)i / 16);
        EXPECT_EQ(draws(start + eps, &debrisMeshA) - draws(start, &debrisMeshA), 9) << i;
    }
}

TEST_F(SeaFlightDraw, PanelsFillMuchOfTheOpening) {
    drawnVertices(0.0f, nullptr);
    std::vector<Rgba> with = readPixels(0, picY, picW, picH);
    Mesh *const kept[4] = {panelMeshA, panelMeshB, panelMeshC, panelMeshD};
    panelMeshA = panelMeshB = panelMeshC = panelMeshD = emptyMesh();
    drawnVertices(0.0f, nullptr);
    panelMeshA = kept[0], panelMeshB = kept[1], panelMeshC = kept[2], panelMeshD = kept[3];
    std::vector<Rgba> without = readPixels(0, picY, picW, picH);
    long differing = countDifferingPixels(with, without);
    EXPECT_GT(differing, picW * picH / 5);
}

// Over white the additive sprites saturate, so only the multiplied dirt
// shows: the lens dirt alone up to zero, three dark splatters later.
TEST_F(SeaFlightDraw, SplattersDarkenThePictureOnceTheyStart) {
    const float white[4] = {1, 1, 1, 1};
    auto levelAt = [&](float tau) {
        moskResetState(opaqueBlack);
        moskFillScreen(white, 0);
        drawSplatterOverlay(tau);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        return meanLevel();
    };
    const double early = levelAt(-0.025f), zero = levelAt(0), late = levelAt(0.3f);
    EXPECT_NEAR(early, zero, 0.5);
    EXPECT_LT(zero, 254.0);  // the lens dirt is there from the start
    EXPECT_LT(late, zero - 10);
}

TEST(SeaFlightDemo, WindowWalksWithoutGlErrors) {
    ChildResult r = runVessels(
        {"--walk", "0.03125", "--walk-from", "18", "--walk-to", "23", "--size", "320x180"}, 400);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("frame at 22.9688\n"), std::string::npos);
    EXPECT_NE(r.out.find("walked 160 frames"), std::string::npos) << r.out;
}

}  // namespace
