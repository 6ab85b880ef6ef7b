// Blast field: the times the director hands the scene, the explosion
// chain's starts, the camera's crossing below the floor and what each side
// draws, the shock wave's front, the bands, and a GL-error-free walk over
// the scene's whole window in the demo itself.
#include <cmath>
#include <string>
#include <vector>

#include "engine/mosk.h"
#include "harness.h"
#include "production/blast_field.h"
#include "production/director.h"
#include "production/resources.h"
#include "production/scenes.h"

namespace {

// The scene time the director passes at DemoTime t.
float sceneTimeAt(float t) {
    SceneChoice c = sceneChoiceAt(t);
    EXPECT_EQ(c.scene, SceneBlastField) << "T " << t;
    return c.arg[0];
}

BlastFieldValues valuesAt(float t) { return blastFieldValues(sceneTimeAt(t)); }

int activeChain(const BlastFieldValues &v) {
    int n = 0;
    BlastExplosion e;
    for (int j = 0; j < chainExplosionCount; j++) n += chainExplosion(j, v, &e);
    return n;
}

TEST(BlastFieldValues, ChainExplosionJStartsAtOnePlusJOver32) {
    const float eps = 1.0f / 1024;
    for (int j = 0; j < chainExplosionCount; j++) {
        const float t = 14.0f + (float)j / 32;
        BlastExplosion e;
        EXPECT_FLOAT_EQ(valuesAt(t).f, 1.0f + (float)j / 32) << j;
        EXPECT_FALSE(chainExplosion(j, valuesAt(t), &e)) << j;
        EXPECT_FALSE(chainExplosion(j, valuesAt(t - eps), &e)) << j;
        ASSERT_TRUE(chainExplosion(j, valuesAt(t + eps), &e)) << j;
        EXPECT_FLOAT_EQ(e.start, 1.0f + (float)j / 32) << j;
        EXPECT_EQ(e.mode, j % 2) << j;
        // Up to j = 18 the clouds are blown down, later ones rise.
        if (j > 18)
            EXPECT_GT(e.drift[1], 0.0f) << j;
        else
            EXPECT_LT(e.drift[1], 0.0f) << j;
        // The chain is one explosion longer from each start on.
        EXPECT_EQ(activeChain(valuesAt(t + eps)), j + 1) << j;
    }
    BlastExplosion last;
    ASSERT_TRUE(chainExplosion(37, valuesAt(15.16f), &last));
    EXPECT_FLOAT_EQ(last.start, 2.15625f);
    struct Case {
        float t;
        int chain;
    } cases[] = {{13.0f, 0}, {13.99f, 0}, {14.0f, 0}, {15.1562f, 37}, {15.69f, 38}};
    for (const Case &c : cases) EXPECT_EQ(activeChain(valuesAt(c.t)), c.chain) << c.t;
}

TEST(BlastFieldValues, BeforeTheBlastNothingMoves) {
    for (float t : {13.0f, 13.5f, 13.97f, 13.999f}) {
        BlastFieldValues v = valuesAt(t);
        EXPECT_LT(v.f, 1.0f);
        EXPECT_EQ(v.b, 0.0f) << t;
        EXPECT_EQ(v.d, 0.0f) << t;
        EXPECT_EQ(v.G == 0.0f, v.g == 0.0f) << t;
        EXPECT_EQ(whiteBandIntensity(v), 0.0f) << t;
        BlastExplosion e;
        for (int i = 0; i < poolExplosionCount; i++)
            EXPECT_EQ(poolExplosion(i, v, &e), v.g > 0 && v.f > 0.925f + 0.05f * (float)i) << t;
    }
    // The light pool and its first burst open once f passes 0.975.
    BlastExplosion e;
    EXPECT_FALSE(poolExplosion(0, valuesAt(13.97f), &e));
    EXPECT_TRUE(poolExplosion(0, valuesAt(13.98f), &e));
    EXPECT_FALSE(poolExplosion(1, valuesAt(13.97f), &e));
    EXPECT_TRUE(poolExplosion(1, valuesAt(13.98f), &e));
    EXPECT_FALSE(poolExplosion(2, valuesAt(14.02f), &e));
    EXPECT_TRUE(poolExplosion(2, valuesAt(14.03f), &e));
}

TEST(BlastFieldValues, CameraSinksBelowTheFloorFromAbout14_89) {
    float crossing = -1;
    int changes = 0;
    float lastSide = 1, lastFov = 0;
    for (int i = 0; i < 2.7 * 512; i++) {
        const float t = 13.0f + (float)i / 512;
        BlastFieldValues v = valuesAt(t);
        EXPECT_EQ(v.side, v.camera.eye[1] >= 0 ? 1.0f : -1.0f);
        if (v.side != lastSide) {
            changes++;
            crossing = t;
            // The field of view narrows by 50 degrees on that frame.
            EXPECT_NEAR(lastFov - v.camera.fov, 50.0f, 0.5f);
        }
        lastSide = v.side;
        lastFov = v.camera.fov;
    }
    EXPECT_EQ(changes, 1);
    EXPECT_GT(crossing, 14.88f);
    EXPECT_LT(crossing, 14.90f);
    struct Case {
        float t, side;
    } cases[] = {{13.0f, 1},  {14.0f, 1},  {14.5f, 1},  {14.88f, 1},
                 {14.9f, -1}, {15.2f, -1}, {15.69f, -1}};
    for (const Case &c : cases) EXPECT_EQ(valuesAt(c.t).side, c.side) << c.t;
}

TEST(BlastFieldValues, BandsAndTheWhiteBandsIntensity) {
    struct Case {
        float t;
        bool shown;
    } cases[] = {{13.5f, true},  {14.5f, true},   {15.3f, true},  {15.33f, false},
                 {15.5f, false}, {15.58f, false}, {15.59f, true}, {15.69f, true}};
    for (const Case &c : cases) {
        BlastFieldValues v = valuesAt(c.t);
        EXPECT_EQ(bandsShown(v), c.shown) << c.t;
        const float e = std::max(v.f - 1, 0.0f);
        EXPECT_NEAR(whiteBandIntensity(v), 2 * std::pow(e, 6.0f), 1e-4f) << c.t;
    }
}

TEST(ShockwaveDeform, BeforeTheShockTheFloorIsOnlyStretched) {
    const float points[][3] = {{0, 0, 0}, {1, 0.5f, -2}, {-7, -1, 3}, {20, 2, 20}};
    for (float t : {-2.0f, -1.0f, -0.25f, -0.001f})
        for (const float *p : points) {
            float out[3];
            shockwaveDeform(out, t, p, nullptr, 1.0f, 0.0f);
            EXPECT_FLOAT_EQ(out[0], 1.03125f * p[0]) << t;
            EXPECT_FLOAT_EQ(out[1], p[1]) << t;
            EXPECT_FLOAT_EQ(out[2], 1.03125f * p[2]) << t;
        }
}

// The floor's one-call form works out the shared terms once: every vertex,
// inside and ahead of the front, must come out exactly as alone.
TEST(ShockwaveDeform, AllAtOnceGivesEachVertexWhatItGetsAlone) {
    std::vector<float> grid;
    for (int i = 0; i < 31; i++)
        for (int k = 0; k < 31; k++)
            grid.insert(grid.end(), {0.75f * i - 11, 0.01f * k, 0.7f * k - 10});
    const int count = (int)grid.size() / 3;
    std::vector<float> all(grid.size());
    for (float t : {-0.5f, 0.05f, 0.4f, 0.9f, 1.7f}) {
        shockwaveDeformAll(all.data(), t, grid.data(), nullptr, count, 1.0f, 0.9f);
        for (int v = 0; v < count; v++) {
            float alone[3];
            shockwaveDeform(alone, t, &grid[3 * v], nullptr, 1.0f, 0.9f);
            for (int a = 0; a < 3; a++) ASSERT_EQ(all[3 * v + a], alone[a]) << t << " " << v;
        }
    }
}

TEST(ShockwaveDeform, TheFrontTravels12_8UnitsPerUnitOfTime) {
    for (float t : {0.5f, 0.6f, 0.9f}) {
        const float front = 12.8f * t;
        float inside[3], outside[3], outside2[3];
        const float pIn[3] = {0.6f * front, 0.0f, 0.6f * front};  // r = 0.85 front
        const float pOut[3] = {0.0f, 0.0f, front + 0.5f};
        const float pOut2[3] = {front + 3.0f, 0.0f, 0.0f};
        shockwaveDeform(inside, t, pIn, nullptr, 1.0f, 0.9f);
        shockwaveDeform(outside, t, pOut, nullptr, 1.0f, 0.9f);
        shockwaveDeform(outside2, t, pOut2, nullptr, 1.0f, 0.9f);
        // Behind the front the floor is lifted or lowered; ahead of it
        // every point is stretched by the same factor and stays level.
        EXPECT_GT(std::fabs(inside[1]), 0.05f) << t;
        EXPECT_EQ(outside[1], 0.0f) << t;
        EXPECT_EQ(outside2[1], 0.0f) << t;
        EXPECT_FLOAT_EQ(outside[2] / pOut[2], outside2[0] / pOut2[0]) << t;
        EXPECT_GT(std::fabs(inside[0] / pIn[0] - outside2[0] / pOut2[0]), 1e-3f) << t;
    }
}

// Draws the scene in the test window and counts the vertices drawn.
class BlastFieldDraw : public ProductionTest {
protected:
    static int drawnVertices(float t, Mesh **swap) {
        static Mesh empty;
        if (!empty.displayList) {
            empty.displayList = glGenLists(1);
            glNewList(empty.displayList, GL_COMPILE);
            glEndList();
        }
        Mesh *kept = swap ? *swap : nullptr;
        if (swap) *swap = &empty;
        moskResetState(opaqueBlack);
        vertexCount = 0;
        sceneBlastField(2 * (t - 13));
        if (swap) *swap = kept;
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << t;
        return vertexCount;
    }
    // How many times the scene draws the mesh at t.
    static int draws(float t, Mesh **mesh) {
        int all = drawnVertices(t, nullptr), without = drawnVertices(t, mesh);
        EXPECT_EQ((all - without) % (*mesh)->vertexCount, 0);
        return (all - without) / (*mesh)->vertexCount;
    }
};

// Above the floor: debris, hull, tiled floor, light pool; below it: the
// floor grid from beneath, the statue, the corridor's rings and the tube
// around the glowing ring stack.
TEST_F(BlastFieldDraw, EachSideDrawsItsOwnSet) {
    struct Case {
        const char *name;
        Mesh **mesh;
        int above, below;
    } cases[] = {
        {"hull", &craftHullMesh, 1, 0},         {"fins", &craftFinMesh, 2, 2},
        {"tiled floor", &tiledFloorMesh, 1, 0}, {"pillar", &pillarMesh, 1, 0},
        {"floor grid", &floorGridMesh, 41, 1},  {"spire", &spireMesh, 1, 10},
        {"statue", &sentinelMesh, 0, 1},        {"tube", &tubeSegmentMesh, 0, 12},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(draws(14.5f, c.mesh), c.above) << c.name;
        EXPECT_EQ(draws(15.2f, c.mesh), c.below) << c.name;
    }
    // The shock floor is deformed every frame above, and not drawn below.
    int above = drawnVertices(14.5f, nullptr), below = drawnVertices(15.2f, nullptr);
    EXPECT_GT(above, shockFloorMesh->vertexCount);
    EXPECT_GT(below, 0);
}

TEST_F(BlastFieldDraw, StatueShowsInTheUndersideView) {
    const int picY = 60, picW = 640, picH = 360;
    drawnVertices(15.2f, nullptr);
    std::vector<Rgba> with = readPixels(0, picY, picW, picH);
    drawnVertices(15.2f, &sentinelMesh);
    std::vector<Rgba> without = readPixels(0, picY, picW, picH);
    long differing = countDifferingPixels(with, without);
    EXPECT_GT(differing, picW * picH / 20);
}

// The dark bands lie over the picture until the blast, then slide off.
TEST_F(BlastFieldDraw, DarkBandsLieOverThePictureUntilTheBlast) {
    const int picY = 60, picW = 640, picH = 360;
    struct Case {
        float t;
        bool darker;
    } cases[] = {{13.3f, true}, {13.9f, true}, {14.5f, false}};
    for (const Case &c : cases) {
        drawnVertices(c.t, nullptr);
        std::vector<Rgba> with = readPixels(0, picY, picW, picH);
        Texture *band = blackbandTexture;
        blackbandTexture = whiteTexture2x2;
        drawnVertices(c.t, nullptr);
        blackbandTexture = band;
        std::vector<Rgba> without = readPixels(0, picY, picW, picH);
        double darkening = 0;
        for (size_t i = 0; i < with.size(); i++)
            darkening +=
                (without[i].r + without[i].g + without[i].b) - (with[i].r + with[i].g + with[i].b);
        darkening /= 3.0 * with.size();
        if (c.darker)
            EXPECT_GT(darkening, 5.0) << c.t;
        else
            EXPECT_LT(std::fabs(darkening), 0.5) << c.t;
    }
}

TEST(BlastFieldDemo, WindowWalksWithoutGlErrors) {
    ChildResult r = runVessels(
        {"--walk", "0.03125", "--walk-from", "13", "--walk-to", "15.7", "--size", "320x180"}, 300);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("frame at 15.6875\n"), std::string::npos);
    EXPECT_NE(r.out.find("walked 87 frames"), std::string::npos) << r.out;
}

}  // namespace
