// Shrine: the fog flash, the dip, the light's path in both editions, the
// ripple rings, the sparks, the growth's timing, branch window, flowers and
// compaction, the dispatch at the frames shown, pictures of the flash, the
// pillars' shadows and the growth, and a GL-clean walk over the window.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/mosk.h"
#include "harness.h"
#include "music/music.h"
#include "music/sync.h"
#include "production/director.h"
#include "production/resources.h"
#include "production/scene_shrine.h"
#include "production/scenes.h"
#include "production/shrine_growth.h"

namespace {

BranchingGrowth &growth = shrineGrowth;

// Runs a block with screenInfo.finalVersion set, restoring it after.
struct EditionScope {
    int kept;
    explicit EditionScope(int finalVersion) : kept(screenInfo.finalVersion) {
        screenInfo.finalVersion = finalVersion;
    }
    ~EditionScope() { screenInfo.finalVersion = kept; }
};

TEST(ShrineView, FogFlashesWarmWhiteAtFortyThreeAndFadesInAThird) {
    struct Case {
        float U;
        float k;  // the flash's share of the fog colour
        float farEnd, nearEnd;
    } cases[] = {
        {-1.0f, 0.0f, 85.0f, 6.25f},                                       // before the flash
        {0.0f, 1.0f, 45.0f, 4.25f},                                        // the flash itself
        {1.0f / 6, 0.25f, 75.0f, 6.125f}, {1.0f / 3, 0.0f, 85.0f, 6.25f},  // gone again
        {0.5f, 0.0f, 85.0f, 6.25f},       {2.5f, 0.0f, 85.0f, 6.25f},
    };
    for (int final : {0, 1})
        for (const Case &c : cases) {
            ShrineView v = shrineView(c.U + 1.5f, c.U, 2.0f, final);
            const float want[4] = {0.01f * v.I + c.k, 0.01f * v.I + 0.8f * c.k,
                                   0.01f * v.I + 0.7f * c.k * c.k, 1.0f};
            for (int a = 0; a < 4; a++)
                EXPECT_NEAR(v.fogColour[a], want[a], 1e-5f) << c.U << " " << a;
            EXPECT_NEAR(v.farFogEnd, c.farEnd, 1e-4f) << c.U;
            EXPECT_NEAR(v.nearFogEnd, c.nearEnd, 1e-4f) << c.U;
        }
    // At U = 0 with I = 2 the colour is (1.02, 0.82, 0.72).
    ShrineView flash = shrineView(1.5f, 0.0f, 2.0f, 1);
    EXPECT_NEAR(flash.fogColour[0], 1.02f, 1e-5f);
    EXPECT_NEAR(flash.fogColour[1], 0.82f, 1e-5f);
    EXPECT_NEAR(flash.fogColour[2], 0.72f, 1e-5f);
}

TEST(ShrineView, FinalEditionDipsToEightPercentAroundU1_8) {
    struct Case {
        float U;
        int final;
        float factor;
    } cases[] = {
        {1.8f, 1, 0.08f},   {1.3f, 1, 0.730538f}, {2.3f, 1, 0.730538f},
        {0.8001f, 1, 1.0f}, {2.7999f, 1, 1.0f},   {0.5f, 1, 1.0f},
        {3.0f, 1, 1.0f},    {1.8f, 0, 1.0f},      {1.3f, 0, 1.0f},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(shrineDip(c.U, 2.0f, c.final), 2.0f * c.factor, 2e-4f) << c.U << c.final;
        ShrineView v = shrineView(c.U + 1.5f, c.U, 2.0f, c.final);
        EXPECT_NEAR(v.I, 2.0f * c.factor, 2e-4f) << c.U;
        // The reflection strength follows the dimmed I in the final
        // edition only, clamped to 1.
        float brie = c.final ? std::fmin(2.0f * c.factor, 1.0f) : 1.0f;
        EXPECT_NEAR(v.brie, brie, 2e-4f) << c.U;
    }
}

TEST(ShrineView, LightRampsInFromTheOriginAndFadesInTheFinalEdition) {
    struct Case {
        float T, U;
        int final;
        float L[3];
    } cases[] = {
        {0.0f, -1.5f, 1, {0, 0, 0}},
        {0.0f, -1.5f, 0, {0, 0, 0}},
        {0.1f, -1.4f, 1, {0, 0.144007f, 0}},
        {0.5f, -1.0f, 0, {0.607073f, 0.923358f, 0.105956f}},
        // The final edition's path runs 0.47 radians behind, a little higher.
        {1.0f, -0.5f, 1, {-0.306518f, 0.862132f, 1.193777f}},
        {1.0f, -0.5f, 0, {0.268852f, 0.847487f, 1.202820f}},
        // Fading toward U = 1.9 in the final edition only.
        {3.2f, 1.7f, 1, {0, 0.374127f, 0}},
        {3.2f, 1.7f, 0, {1.193776f, 0.932870f, 0.306520f}},
        // A dim constant after it.
        {3.5f, 2.0f, 1, {0.05f, 0.05f, 0.05f}},
        {4.9f, 3.4f, 1, {0.05f, 0.05f, 0.05f}},
        {3.5f, 2.0f, 0, {0.708686f, 0.923358f, 1.008375f}},
    };
    for (const Case &c : cases) {
        float L[3];
        shrineLight(c.T, c.U, c.final, L);
        for (int a = 0; a < 3; a++) EXPECT_NEAR(L[a], c.L[a], 2e-5f) << c.T << " " << a;
        ShrineView v = shrineView(c.T, c.U, 2.0f, c.final);
        for (int a = 0; a < 3; a++) EXPECT_EQ(v.light[a], L[a]);
    }
}

TEST(Ripples, RingRadiusAndHeight) {
    struct Clock {
        float U, w;
    } clocks[] = {{-0.2f, -0.2f}, {0.5f, 0.5f}, {0.999f, 0.999f}, {1.0f, 0.0f},
                  {2.0f, 1.0f},   {2.9f, 1.9f}, {3.0f, 3.0f},     {3.4f, 3.4f}};
    for (const Clock &c : clocks) EXPECT_NEAR(rippleTime(c.U), c.w, 1e-5f) << c.U;

    struct Case {
        float U;
        float r;  // distance from the centre
        float height;
    } cases[] = {
        // U = 0.5: the ring's outer edge at sqrt(5), its crest at sqrt(4.5)
        // lifted by 0.06 * 1.5 / 2.
        {0.5f, std::sqrt(4.5f), 0.045f},
        {0.5f, std::sqrt(5.0f) + 0.01f, 0.0f},
        {0.5f, std::sqrt(3.0f) - 0.01f, 0.0f},
        {0.5f, 0.0f, 0.0f},
        // U = 2 (w = 1): radius sqrt(10), height factor 0.5.
        {2.0f, std::sqrt(9.5f), 0.03f},
        {2.0f, std::sqrt(10.0f) + 0.01f, 0.0f},
        {2.0f, std::sqrt(8.0f) - 0.01f, 0.0f},
        // No ring before the flash, between the two, or after the second.
        {-0.5f, 0.5f, 0.0f},
        {1.0f, 0.0f, 0.0f},
        {3.2f, 2.0f, 0.0f},
    };
    for (const Case &c : cases) {
        // The same on every bearing.
        for (float bearing : {0.0f, 1.0f, 2.5f}) {
            float h =
                rippleHeight(rippleTime(c.U), c.r * std::cos(bearing), c.r * std::sin(bearing));
            EXPECT_NEAR(h, c.height, 1e-4f) << c.U << " r " << c.r;
        }
    }
    // Just inside the outer edge the ground is lifted.
    EXPECT_GT(rippleHeight(0.5f, std::sqrt(5.0f) - 0.05f, 0.0f), 0.0f);
    EXPECT_GT(rippleHeight(1.0f, std::sqrt(10.0f) - 0.05f, 0.0f), 0.0f);
}

TEST(Sparks, ShownUnlessTheFinalEditionPassedU1_9) {
    struct Case {
        float U;
        int final;
        bool shown;
    } cases[] = {{-1.0f, 1, true}, {1.9f, 1, true},    {1.9001f, 1, false}, {3.4f, 1, false},
                 {-1.0f, 0, true}, {1.9001f, 0, true}, {3.4f, 0, true}};
    for (const Case &c : cases) EXPECT_EQ(sparksShown(c.U, c.final), c.shown) << c.U << c.final;
}

using SparksFromSetup = ProductionTest;

TEST_F(SparksFromSetup, FlyOutFromTheLightAndRestartAtTheirRange) {
    for (const float *d : sparkDirections)
        ASSERT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1.0f, 1e-5f);
    const float light[3] = {0.3f, 0.7f, -0.4f};
    for (int final : {0, 1}) {
        EditionScope edition(final);
        const float P = final ? 0.15f : 0.075f;
        for (float T : {0.0f, 1.3f, 4.7f}) {
            updateSparks(light[0], light[1], light[2], T);
            const SparkParticles &s = sparkParticles;
            for (int a = 0; a < 3; a++) EXPECT_EQ(s.positions[a], light[a]);
            EXPECT_EQ(s.sizes[0], 0.5f);
            for (int i = 1; i < sparkCount; i++) {
                float d = 0;
                for (int a = 0; a < 3; a++)
                    d += (s.positions[3 * i + a] - light[a]) * (s.positions[3 * i + a] - light[a]);
                d = std::sqrt(d);
                ASSERT_LE(d, P * 1.0001f) << i;
                // The size shrinks as the spark flies out.
                float size = (1 - d / P) * 0.35f;
                if (final && i % 7 == 0) {
                    EXPECT_LE(s.sizes[i], 1.5f * size + 1e-4f) << i;
                    EXPECT_EQ(s.colours[4 * i + 3], 1.0f) << i;
                } else {
                    EXPECT_NEAR(s.sizes[i], size, 2e-4f) << T << " " << i;
                }
            }
        }
        if (final) {
            // Blue-white, every seventh a quarter as bright.
            const float *c = sparkParticles.colours;
            for (int a = 0; a < 4; a++) EXPECT_EQ(c[a], 1.0f);
            for (int i = 1; i < sparkCount; i++) {
                float D = (float)(std::sin(0.7634 * i) * 0.475 + 0.525);
                float scale = i % 7 == 0 ? 0.25f : 1.0f;
                EXPECT_NEAR(c[4 * i], 0.6f * D * scale, 1e-5f) << i;
                EXPECT_NEAR(c[4 * i + 2], 0.675f * D * scale, 1e-5f) << i;
            }
        }
    }
}

TEST(GrowthLeaves, SideVectorOfTheShrinesOwnGrowth) {
    struct Case {
        double d[3], w[3];
    } cases[] = {
        {{0, 1, 0}, {M_SQRT1_2, 0, M_SQRT1_2}},
        {{1, 0, 0}, {M_SQRT1_2, M_SQRT1_2, 0}},
        {{0, 0, 1}, {0, M_SQRT1_2, M_SQRT1_2}},
        // (dy + dx, dx + dz, dy + dz) = (0.6, -0.2, -0.8), normalised.
        {{0.6, 0, -0.8}, {0.588348405414552, -0.196116135138184, -0.784464540552736}},
        {{0, 0, 0}, {0, 0, 1}},
    };
    for (const Case &c : cases) {
        double w[3];
        branchSideVector(c.d, w);
        for (int a = 0; a < 3; a++) EXPECT_NEAR(w[a], c.w[a], 1e-12) << a;
    }
}

// One frame of growth at tau as drawGrowth advances it, without drawing.
void advance(double tau) {
    for (int i = growth.first; i <= growth.last; i++)
        if (!growSegment(&growth, shrineGrowthParams, i, tau)) return;
    compactGrowth(&growth);
}

TEST(Growth, StartsAtA0_025AndTheStemGainsASegmentPer1000) {
    moskTestResetRandom();
    resetShrineGrowth();
    EXPECT_EQ(growthTime(0.025f), 0.025f * 40000.0);
    // Before tau = 1000 every frame resets the growth.
    for (float a : {0.0f, 0.01f, 0.0249f}) {
        advance(growthTime(a));
        EXPECT_EQ(growth.last, 0) << a;
        EXPECT_EQ(growth.segments[0].length, 0.0) << a;
        EXPECT_EQ(growth.flowers.count, 0) << a;
    }
    advance(1500.0);
    EXPECT_DOUBLE_EQ(growth.segments[0].length, 25.0);
    EXPECT_EQ(growth.last, 0);
    advance(1999.0);
    EXPECT_EQ(growth.last, 0);
    // Full grown at a = 0.05: the first branch becomes the head, 90 % along.
    advance(2000.0);
    EXPECT_DOUBLE_EQ(growth.segments[0].length, 50.0);
    ASSERT_EQ(growth.last, 1);
    EXPECT_EQ(growth.head, 1);
    EXPECT_EQ(growth.segments[1].birth, 2000.0);
    EXPECT_DOUBLE_EQ(growth.segments[1].start[1], 45.0);
    EXPECT_GE(growth.flowers.count, 1);
    EXPECT_EQ(growth.flowers.sizes[0], 30.0f);
    // Frames every 25 units of tau: the head is always the segment born on
    // the last whole thousand; nothing branches more than three times.
    for (double tau = 2025.0; tau <= 12000.0; tau += 25.0) {
        advance(tau);
        EXPECT_EQ(growth.segments[growth.head].birth, 1000.0 * std::floor(tau / 1000.0)) << tau;
    }
    EXPECT_GT(growth.last, 11);
    for (int i = growth.first; i <= growth.last; i++) {
        const GrowthSegment &s = growth.segments[i];
        EXPECT_LE(s.childCount, 3) << i;
        EXPECT_GE(s.direction[1], 0.0) << i;
        EXPECT_NEAR(std::sqrt(s.direction[0] * s.direction[0] + s.direction[1] * s.direction[1] +
                              s.direction[2] * s.direction[2]),
                    1.0, 1e-12);
    }
    // A backward seek starts over.
    advance(5000.0);
    EXPECT_EQ(growth.last, 0);
    EXPECT_EQ(growth.flowers.count, 0);
    EXPECT_EQ(growth.segments[0].birth, 1000.0);
}

// A full-grown side segment at distance d from the head's start, pointing
// down, tried every 100 units of tau.
struct SideBranching {
    std::vector<double> times;  // when it branched
    uint32_t randomBefore, randomAfter;
};

SideBranching branchSide(double d) {
    moskTestResetRandom();
    resetShrineGrowth();
    GrowthSegment &head = growth.segments[0];
    head.birth = 0;
    head.childCount = 3;  // the head itself stays put
    GrowthSegment &s = growth.segments[1];
    s = GrowthSegment{};
    s.start[0] = d;
    s.direction[1] = -1.0;
    s.birth = 0;
    s.fullLength = 20;
    growth.last = 1;
    SideBranching r;
    r.randomBefore = randState;
    for (double tau = 1000.0; tau < 41000.0; tau += 100.0) {
        int before = growth.segments[1].childCount;
        EXPECT_TRUE(growSegment(&growth, shrineGrowthParams, 1, tau));
        if (growth.segments[1].childCount != before) r.times.push_back(tau);
    }
    r.randomAfter = randState;
    return r;
}

TEST(Growth, SideSegmentsBranchWithin25To175OfTheHead) {
    struct Case {
        double d;
        bool branches;
    } cases[] = {{20.0, false}, {30.0, true}, {150.0, true}, {174.0, true}, {180.0, false}};
    for (const Case &c : cases) {
        SideBranching r = branchSide(c.d);
        if (!c.branches) {
            EXPECT_TRUE(r.times.empty()) << c.d;
            // Outside the window no random number is drawn.
            EXPECT_EQ(r.randomBefore, r.randomAfter) << c.d;
            continue;
        }
        // At most three times, at most once per 200 units.
        ASSERT_EQ(r.times.size(), 3u) << c.d;
        for (size_t k = 1; k < r.times.size(); k++)
            EXPECT_GT(r.times[k] - r.times[k - 1], 200.0) << c.d;
        // Children of a downward segment never point down: y is cut to 0.
        for (int i = 2; i <= growth.last; i++) {
            const GrowthSegment &c2 = growth.segments[i];
            EXPECT_EQ(c2.direction[1], 0.0) << c.d;
            EXPECT_LE(c2.fullLength, 0.85 * 0.85 * 0.85 * 0.85 * 50 + 10 + 1e-9);
            EXPECT_GE(c2.fullLength, 10.0);
            // Started 90 % along the parent.
            EXPECT_DOUBLE_EQ(c2.start[0], c.d);
            EXPECT_DOUBLE_EQ(c2.start[1], -18.0);
        }
    }
}

TEST(Growth, FlowersBurstAroundEachNewBranch) {
    SideBranching r = branchSide(100.0);
    ASSERT_EQ(r.times.size(), 3u);
    const GrowthFlowers &g = growth.flowers;
    int big = 0;
    float spread = 0;
    for (int j = 0; j < g.count; j++) {
        const float *p = g.positions + 3 * j;
        float off[3] = {p[0] - 100.0f, p[1] + 18.0f, p[2]};
        if (g.sizes[j] == 30.0f) {
            big++;
            for (float o : off) EXPECT_NEAR(o, 0.0f, 1e-4f) << j;
            continue;
        }
        EXPECT_GE(g.sizes[j], 5.0f) << j;
        EXPECT_LE(g.sizes[j], 25.0f) << j;
        for (float o : off) {
            EXPECT_LE(std::fabs(o), 20.0f) << j;
            spread = std::fmax(spread, std::fabs(o));
        }
    }
    EXPECT_EQ(big, 3);
    EXPECT_GT(g.count, 3);
    // The shrine's scatter reaches beyond the overlay layer's +-10.
    EXPECT_GT(spread, 10.0f);
}

TEST(Growth, FullArraysKeepTheirNewerHalf) {
    // Flowers: a branch that finds 34,960 keeps those from 17,480 on.
    moskTestResetRandom();
    resetShrineGrowth();
    GrowthFlowers &g = growth.flowers;
    g.count = 34960;
    for (int j = 0; j < g.count; j++) g.sizes[j] = (float)j;
    growSegment(&growth, shrineGrowthParams, 0, 2000.0);  // the head branches
    ASSERT_EQ(growth.last, 1);
    EXPECT_EQ(g.sizes[0], 17480.0f);
    EXPECT_EQ(g.sizes[17478], 34958.0f);
    EXPECT_EQ(g.sizes[17479], 30.0f);  // the new branch's own flower
    EXPECT_GE(g.count, 17480);
    EXPECT_LE(g.count, 17480 + 15);

    // Segments: past index 3497 the newest 1750 (and the head) move to the
    // front.
    struct Case {
        int last, head;
        int first, newLast, newHead;
    } cases[] = {
        {3498, 3400, 1748, 1750, 1652},
        {3498, 100, 100, 3398, 0},
        {3000, 2990, 1250, 3000, 2990},  // room left: only the first moves up
    };
    for (const Case &c : cases) {
        for (int i = 0; i <= c.last; i++) growth.segments[i].birth = i;
        growth.last = c.last;
        growth.head = c.head;
        growth.first = 0;
        compactGrowth(&growth);
        EXPECT_EQ(growth.last, c.newLast) << c.last << " " << c.head;
        EXPECT_EQ(growth.head, c.newHead) << c.last << " " << c.head;
        EXPECT_EQ(growth.segments[growth.first].birth, c.first) << c.last << " " << c.head;
        EXPECT_EQ(growth.segments[growth.last].birth, c.last) << c.last << " " << c.head;
    }
    resetShrineGrowth();
}

// --- Frames -------------------------------------------------------------------

// The frames shown: flash, pillars with shadows and sparks, ripples, growth.
const float shownTimes[] = {42.5f, 43.05f, 43.5f, 46.0f};

TEST(ShrineFrames, TheDispatchChoosesTheShrineAtTheFramesShown) {
    moskLoadSyncEnvelope(VESSELS_SOURCE_DIR "/data/veruvad.sync", 146.0f);
    const float keptBpm = bpm;
    bpm = 146;  // the track's tempo, which playing the music sets
    for (float t : shownTimes) {
        float c[4];
        envelopeAt(t, c);
        const float silence[4] = {0, 0, 0, 0};
        FrameValues v = computeFrameValues(t, c, silence, 1);
        std::printf("t %.2f: C1 %.3f, overlay threshold %.3f\n", t, c[1], v.layerThreshold);
        SceneChoice choice = chooseScene(v, 1);
        EXPECT_EQ(choice.scene, SceneShrine) << t;
        EXPECT_NEAR(choice.arg[0], t - 41.5f, 1e-5f);
        EXPECT_NEAR(choice.arg[1], t - 43.0f, 1e-5f);
    }
    bpm = keptBpm;
}

const int picY = 60, picW = 640, picH = 360;

// Draws the director's frame of the shrine at t (the growth as it stands).
std::vector<Rgba> renderShrine(float t) {
    float m = t > 46.25f ? 1 - 4 * (t - 46.25f) : 1;
    moskResetState(opaqueBlack);
    sceneShrine(t - 41.5f, t - 43.0f, 2 * m * m);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << t;
    return readPixels(0, picY, picW, picH);
}

// Mean RGB of the rows [y0, y1) of the picture (row 0 at the bottom).
void meanRows(const std::vector<Rgba> &px, int y0, int y1, double out[3]) {
    out[0] = out[1] = out[2] = 0;
    for (int y = y0; y < y1; y++)
        for (int x = 0; x < picW; x++) {
            const Rgba &p = px[(size_t)y * picW + x];
            out[0] += p.r;
            out[1] += p.g;
            out[2] += p.b;
        }
    for (int a = 0; a < 3; a++) out[a] /= (double)(y1 - y0) * picW;
}

using ShrineGl = ProductionTest;

TEST_F(ShrineGl, TheFlashFloodsTheSkyWarmAndFades) {
    resetShrineGrowth();
    double flash[3], later[3];
    // The upper fifth: sky shells over the fog colour.
    meanRows(renderShrine(43.05f), picH * 4 / 5, picH, flash);
    meanRows(renderShrine(43.5f), picH * 4 / 5, picH, later);
    EXPECT_GT(flash[0], 120.0);
    EXPECT_GT(flash[0], flash[1] + 10);
    EXPECT_GT(flash[1], flash[2] + 10);
    EXPECT_LT(later[0], 60.0);
    EXPECT_GT(flash[0], 2 * later[0]);
}

TEST_F(ShrineGl, PillarsCastShadowsOnTheGround) {
    resetShrineGrowth();
    std::vector<Rgba> shadowed = renderShrine(42.5f);
    // The same frame with the occluders far below the ground.
    float kept[pillarOccluderCount * 3];
    std::copy(pillarOccluders, pillarOccluders + 3 * pillarOccluderCount, kept);
    for (int i = 0; i < pillarOccluderCount; i++) pillarOccluders[3 * i + 1] -= 50.0f;
    std::vector<Rgba> open = renderShrine(42.5f);
    std::copy(kept, kept + 3 * pillarOccluderCount, pillarOccluders);
    // The ground (lower third) is darker where the shadows fall, and
    // nowhere brighter.
    long darker = 0, brighter = 0;
    for (int i = 0; i < picW * picH / 3; i++) {
        int d =
            (open[i].r + open[i].g + open[i].b) - (shadowed[i].r + shadowed[i].g + shadowed[i].b);
        darker += d > 24;
        brighter += d < -24;
    }
    EXPECT_GT(darker, picW * picH / 3 / 20);
    EXPECT_LT(brighter, darker / 20);
}

TEST_F(ShrineGl, GrowthSproutsFrom44_9) {
    resetShrineGrowth();
    // Nothing before a = 0.025 (t = 44.925).
    renderShrine(44.91f);
    EXPECT_EQ(growth.last, 0);
    EXPECT_EQ(growth.flowers.count, 0);
    renderShrine(44.92f);
    EXPECT_EQ(growth.last, 0);
    // Played on at 15 frames per second up to t = 46.
    std::vector<Rgba> grown;
    for (int f = 1; f <= 16; f++) grown = renderShrine(44.92f + 1.08f * f / 16);
    EXPECT_GT(growth.last, 15);
    EXPECT_GT(growth.flowers.count, 30);
    // The cold frame at 46 holds only the first stem and its first branch.
    resetShrineGrowth();
    std::vector<Rgba> cold = renderShrine(46.0f);
    EXPECT_EQ(growth.last, 1);
    long differing = countDifferingPixels(grown, cold);
    EXPECT_GT(differing, picW * picH / 200);
    resetShrineGrowth();
}

// One frame every 1/32 pattern over the whole window, each after a seek and
// checked for GL errors.
TEST(ShrineWalk, NoGlErrorsOverTheWindow) {
    ChildResult r = runVessels(
        {"--walk", "0.03125", "--walk-from", "41.5", "--walk-to", "46.5", "--size", "320x180"},
        560);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("frame at 41.5\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("frame at 46.4688\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("walked 160 frames"), std::string::npos) << r.out;
}

}  // namespace
