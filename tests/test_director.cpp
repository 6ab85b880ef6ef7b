// Director: frame values, the scene dispatch at every window boundary, and
// the values the passes draw with, as plain functions of time and inputs.
#include <cmath>
#include <cstring>

#include "engine/mosk.h"
#include "harness.h"
#include "music/music.h"
#include "music/sync.h"
#include "production/director.h"
#include "production/passes.h"
#include "production/resources.h"

namespace {

const float silence[4] = {0, 0, 0, 0};

FrameValues valuesAt(float t, float c1 = 0, int finalVersion = 1) {
    const float c[4] = {0, c1, 0, 0};
    return computeFrameValues(t, c, silence, finalVersion);
}

SceneChoice sceneAt(float t, float c1, int finalVersion) {
    return chooseScene(valuesAt(t, c1, finalVersion), finalVersion);
}

// Largest float below x: the last instant of the window that ends at x.
float before(float x) { return std::nextafter(x, 0.0f); }

TEST(FrameValues, StartOfTheDemo) {
    FrameValues v = valuesAt(0);
    EXPECT_FLOAT_EQ(v.introLevel, 0);
    EXPECT_FLOAT_EQ(v.flashLevel, 1);
    EXPECT_FLOAT_EQ(v.brightness, 0);
    SceneChoice c = chooseScene(v, 1);
    EXPECT_EQ(c.scene, SceneOpeningTunnel);
    EXPECT_FLOAT_EQ(c.arg[0], 0);
    EXPECT_FLOAT_EQ(c.arg[1], 0);
    EXPECT_FLOAT_EQ(c.arg[2], 0);

    // With bass, brightness is 0.025 bassLevel and the tunnel gets it.
    const float s[4] = {0.5f, 0.25f, 0.1f, 0.2f};
    v = computeFrameValues(0, silence, s, 1);
    const float bass = 0.125f * 0.5f + 0.125f * 0.25f + 0.25f * 0.1f + 2 * 0.2f;
    EXPECT_NEAR(v.bassLevel, bass, 1e-6);
    EXPECT_NEAR(v.brightness, 0.025f * bass, 1e-6);
    EXPECT_NEAR(chooseScene(v, 1).arg[1], 0.025f * bass, 1e-6);
}

TEST(FrameValues, Formulas) {
    const float c[4] = {1.2f, 0.8f, 2.0f, 3.0f};
    const float s[4] = {0.3f, 0.1f, 0.05f, 0.02f};
    FrameValues v = computeFrameValues(10, c, s, 1);
    EXPECT_NEAR(v.syncValue, 1.2f - 0.8f + 3.0f * 2.0f, 1e-5);
    EXPECT_NEAR(v.glowAdd, 0.1225f, 1e-6);  // ((0.6 + 0.8) / 4)^2
    EXPECT_NEAR(v.flashAdd, 2 * 3.0f / 14.2f + 0.5f * 2.0f / 10.2f, 1e-6);
    EXPECT_NEAR(v.loudness, 0.49f, 1e-6);  // (7 / 10)^2
    EXPECT_NEAR(v.layerThreshold, 1.65f + 0.0875f * (10 - 31.5f), 1e-5);
    EXPECT_NEAR(valuesAt(10, 0, 0).layerThreshold, 1.625f + 0.05f * (10 - 31.5f), 1e-5);
    EXPECT_FLOAT_EQ(v.glowColour[0], 0.6175f);
    EXPECT_FLOAT_EQ(v.glowColour[3], 1);

    // Intro level: fades in to 0.5, dips over 2.25..3.
    EXPECT_NEAR(valuesAt(0.25f).introLevel, 0.25f, 1e-6);
    EXPECT_NEAR(valuesAt(2.5f).introLevel, 0.25f, 1e-6);
    EXPECT_NEAR(valuesAt(2.875f).introLevel, 0.25f, 1e-6);
    EXPECT_FLOAT_EQ(valuesAt(3).introLevel, 1);
    // No pulse from T = 41 on.
    const float loud[4] = {1, 1, 1, 1};
    EXPECT_GT(computeFrameValues(40.9f, silence, loud, 1).pulse, 0);
    EXPECT_FLOAT_EQ(computeFrameValues(41, silence, loud, 1).pulse, 0);
    // Grain gain: rising over the opening, a surge over 7.25..8 that is
    // not limited to 3, then driven by the first spectrum bin.
    const float b5 = 1.5f - 0.125f * 5, b725 = 1.5f - 0.125f * 7.25f;
    EXPECT_NEAR(valuesAt(5).grainGain, 0.8f * (25.0f / 36) * (1.5f - b5) + 0.2f, 1e-5);
    EXPECT_NEAR(valuesAt(7.25f).grainGain, 0.8f * 49 * (1.5f - b725) + 0.2f, 1e-3);
    EXPECT_NEAR(valuesAt(10).grainGain, 0.8f * 1.5f + 0.2f, 1e-6);
    const float bin[4] = {0.1f, 0, 0, 0};
    EXPECT_NEAR(computeFrameValues(10, silence, bin, 1).grainGain, 0.8f * 1.1f + 0.2f, 1e-6);
}

TEST(FrameValues, GlowAddIsCapped) {
    const float weak[4] = {0.4f, 0.2f, 0, 0};
    EXPECT_NEAR(computeFrameValues(10, weak, silence, 1).glowAdd, 0.01f, 1e-6);
    const float strong[4] = {4, 2, 0, 0};
    EXPECT_FLOAT_EQ(computeFrameValues(10, strong, silence, 1).glowAdd, 0.15f);
}

TEST(Dispatch, OverlayLayerTest) {
    // A huge C1 before 31.5 leaves the walker; after it the layer takes over.
    EXPECT_EQ(sceneAt(31.4f, 100, 1).scene, SceneWalker);
    EXPECT_EQ(sceneAt(31.5f, 100, 1).scene, SceneWalker);  // strictly after 31.5
    SceneChoice layer = sceneAt(31.6f, 100, 1);
    EXPECT_EQ(layer.scene, SceneOverlayLayer);
    EXPECT_NEAR(layer.arg[0], 0.1f, 1e-5);
    EXPECT_FLOAT_EQ(layer.arg[1], 3);
    EXPECT_FLOAT_EQ(layer.arg[2], 1);
    // Threshold at 31.6: final 1.65875, compo 1.63.
    EXPECT_EQ(sceneAt(31.6f, 1.65f, 1).scene, SceneWalker);
    EXPECT_EQ(sceneAt(31.6f, 1.65f, 0).scene, SceneOverlayLayer);
    EXPECT_EQ(sceneAt(31.6f, 1.62f, 0).scene, SceneWalker);
    // During the shrine the layer can take over too.
    EXPECT_EQ(sceneAt(44, 3, 1).scene, SceneOverlayLayer);
}

TEST(Dispatch, ShrineEndAndLayerFinale) {
    SceneChoice shrine = sceneAt(46.4f, 0, 1);
    EXPECT_EQ(shrine.scene, SceneShrine);
    EXPECT_NEAR(shrine.arg[0], 4.9f, 1e-4);
    EXPECT_NEAR(shrine.arg[1], 3.4f, 1e-4);
    EXPECT_NEAR(shrine.arg[2], 0.32f, 1e-4);  // 2 (1 - 0.6)^2
    EXPECT_NEAR(sceneAt(46, 0, 1).arg[2], 2, 1e-6);

    const struct {
        float t, local, brightness;
    } finale[] = {
        {46.5f, 7.5f, 0},                       // fades in from 0
        {46.75f, 7.625f, 2.5f * 0.25f},         // l = 0.5
        {47.5f, 8, 2.5f},                       // full
        {48, 8.25f, 2.5f * 0.5625f * 0.5625f},  // l = 1 - 1.75 * 0.25
        {48.5f, 8.5f, 0},                       // gone
    };
    for (const auto &f : finale) {
        SceneChoice c = sceneAt(f.t, 0, 1);
        EXPECT_EQ(c.scene, SceneOverlayLayer) << f.t;
        EXPECT_NEAR(c.arg[0], f.local, 1e-4) << f.t;
        EXPECT_NEAR(c.arg[1], f.brightness, 1e-4) << f.t;
        EXPECT_FLOAT_EQ(c.arg[2], 1) << f.t;
    }
}

TEST(Dispatch, WalkerVariant) {
    const struct {
        float t;
        int finalVariant;
    } cases[] = {{31, 1},    {32.99f, 1}, {33, 1},    {33.25f, 1}, {33.5f, 3},
                 {33.6f, 3}, {34, 0},     {34.5f, 2}, {35, 1},     {41.4f, 1}};
    for (const auto &c : cases) {
        EXPECT_EQ(walkerVariant(c.t, 1), c.finalVariant) << c.t;
        EXPECT_EQ(walkerVariant(c.t, 0), 0) << c.t;
    }
    SceneChoice w = sceneAt(33.6f, 0, 1);
    EXPECT_EQ(w.scene, SceneWalker);
    EXPECT_NEAR(w.arg[0], 2.6f, 1e-4);
    EXPECT_FLOAT_EQ(w.arg[1], 3);
    EXPECT_FLOAT_EQ(sceneAt(33.6f, 0, 0).arg[1], 0);
    // The frame's sync value goes along as the third argument:
    // 5 - 0.5 + 3 x 2.
    const float c[4] = {5, 0.5f, 2, 3};
    FrameValues v = computeFrameValues(33.6f, c, silence, 1);
    ASSERT_FLOAT_EQ(v.syncValue, 10.5f);
    w = chooseScene(v, 1);
    ASSERT_EQ(w.scene, SceneWalker);
    EXPECT_EQ(w.argCount, 3);
    EXPECT_FLOAT_EQ(w.arg[2], 10.5f);
}

// Every separator of the running order: the last instant before it and the
// separator itself, in both variants, with the arguments each entry gets.
TEST(Dispatch, EveryWindowBoundary) {
    struct Case {
        float t;
        SceneId scene;
        int argCount;
        float arg[4];
    };
    const float b = before(7.25f);
    const Case cases[] = {
        {0, SceneOpeningTunnel, 3, {0, 0, 0}},
        {b, SceneOpeningTunnel, 3, {0.465f * b, 1, 0}},  // brightness 1 then
        {7.25f, SceneTunnelFlight, 2, {0.95f, 0}},
        {before(13), SceneTunnelFlight, 2, {6.7f, 0}},
        {13, SceneBlastField, 1, {0}},
        {before(15.7f), SceneBlastField, 1, {5.4f}},
        {15.7f, SceneFlyby, 1, {0}},
        {before(16.5f), SceneFlyby, 1, {1.8f}},
        {16.5f, SceneSentinel, 1, {1.5f}},
        {before(18), SceneSentinel, 1, {3}},
        {18, SceneSeaFlight, 2, {-1, 0}},
        {before(23), SceneSeaFlight, 2, {9, 0}},
        {23, SceneOrganicTube, 3, {0, 1, 0}},
        {before(25), SceneOrganicTube, 3, {4, 1, 0}},
        {25, SceneOrganicTube, 3, {4, 1, 1}},
        {before(27), SceneOrganicTube, 3, {8, 1, 1}},
        {27, SceneMachineBreakup, 4, {0, 0, 0, 0}},
        {before(31), SceneMachineBreakup, 4, {4, 0, 0, 0}},
        {31, SceneWalker, 3, {0, 1, 0}},
        {before(41.5f), SceneWalker, 3, {10.5f, 1, 0}},
        {41.5f, SceneShrine, 3, {0, -1.5f, 2}},
        {before(46.5f), SceneShrine, 3, {5, 3.5f, 0}},
        {46.5f, SceneOverlayLayer, 3, {7.5f, 0, 1}},
        {49, SceneOverlayLayer, 3, {8.75f, 0, 1}},
    };
    for (int finalVersion = 0; finalVersion <= 1; finalVersion++) {
        for (const Case &c : cases) {
            SceneChoice got = sceneAt(c.t, 0, finalVersion);
            EXPECT_EQ(got.scene, c.scene) << c.t << " final " << finalVersion;
            EXPECT_EQ(got.argCount, c.argCount) << c.t;
            float expected1 = c.arg[1];
            if (c.scene == SceneWalker) expected1 = finalVersion ? c.arg[1] : 0;
            for (int i = 0; i < c.argCount; i++)
                EXPECT_NEAR(got.arg[i], i == 1 ? expected1 : c.arg[i], 2e-4)
                    << c.t << " argument " << i << " final " << finalVersion;
        }
    }
}

TEST(Dispatch, MachineBurstRaisesFlashAndGlow) {
    const struct {
        float t, k, h;
    } cases[] = {
        {28.9f, 0, 0},          {29.05f, 0.125f, 0}, {29.3f, 0.25f, 0.05f},
        {29.45f, 0.125f, 0.2f}, {29.5f, 0, 0},  // h only up to 0.225
    };
    for (const auto &c : cases) {
        SceneChoice m = sceneAt(c.t, 0, 1);  // silence: base = 0.25
        ASSERT_EQ(m.scene, SceneMachineBreakup);
        EXPECT_NEAR(m.arg[0], c.t - 27, 1e-4) << c.t;
        EXPECT_NEAR(m.arg[1], c.k * c.k * c.k, 1e-4) << c.t;
        EXPECT_NEAR(m.arg[2], c.h, 1e-4) << c.t;
        EXPECT_NEAR(m.flashAddRaise, c.k, 1e-4) << c.t;
        EXPECT_NEAR(m.glowAddRaise, 0.05f * c.k * c.k, 1e-5) << c.t;
    }
    // The raise is limited to 1 in the argument, not in flashAdd.
    const float s[4] = {0, 0, 0, 2};  // bassLevel 4: base = 2.81
    SceneChoice big = chooseScene(computeFrameValues(29.2f, silence, s, 1), 1);
    EXPECT_FLOAT_EQ(big.arg[1], 1);
    EXPECT_NEAR(big.flashAddRaise, 0.64f * 4 + 0.25f, 1e-4);
}

// The envelope at any T, as directorFrame reads it.
class Envelope : public ::testing::Test {
protected:
    float saved[syncRowCount][syncChannels];
    float savedTempo;
    void SetUp() override {
        memcpy(saved, syncEnvelope, sizeof saved);
        savedTempo = syncTempo;
        syncTempo = 146;
    }
    void TearDown() override {
        memcpy(syncEnvelope, saved, sizeof saved);
        syncTempo = savedTempo;
    }
};

TEST_F(Envelope, BeyondTheLastRowHoldsIt) {
    const float last[4] = {0.5f, 2.5f, 1.0f, 3.0f};
    memcpy(syncEnvelope[syncRowCount - 1], last, sizeof last);
    float c[4];
    envelopeAt(60, c);  // past the 322 s of the table
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(c[i], last[i]);
    FrameValues v = computeFrameValues(60, c, silence, 1);
    EXPECT_NEAR(v.flashAdd, 2 * 3.0f / 14.2f + 0.5f * 1.0f / 10.2f, 1e-6);
    EXPECT_EQ(chooseScene(v, 1).scene, SceneOverlayLayer);
}

TEST_F(Envelope, RowsMixedByTheFraction) {
    // T = 1 is 164.38 rows in: rows 164 and 165 mixed with f = 0.3836.
    for (int i = 0; i < 4; i++) {
        syncEnvelope[164][i] = 0;
        syncEnvelope[165][i] = 1;
    }
    const double u = 1.0 * 16 / 146.0 * 60000 / 40;
    float c[4];
    envelopeAt(1, c);
    EXPECT_FLOAT_EQ(c[0], (float)std::fmod(u, 1.0));
}

TEST(Passes, ImageFlashAlphas) {
    // T = 23.1: compo x = 1.4, tri 0.6; final x = 0.9331.
    ImageFlash compo = imageFlash(23.1f, 1, 0);
    EXPECT_EQ(compo.image, 0);
    EXPECT_NEAR(compo.x, 1.4f, 1e-4);
    EXPECT_NEAR(compo.alpha, 0.97f * 0.36f, 1e-4);
    ImageFlash final1 = imageFlash(23.1f, 1, 1);
    EXPECT_NEAR(final1.x, 0.9331f, 1e-4);
    EXPECT_NEAR(final1.alpha, 0.845f, 1e-3);
    // The second layer: its own alphas, and 2.6666 for the final x.
    EXPECT_NEAR(imageFlash(23.1f, 2, 1).alpha, 0.505f * std::pow(2.6666f * 0.35f, 2.0f), 1e-4);
    EXPECT_NEAR(imageFlash(23.1f, 2, 0).alpha, 0.355f * 0.36f, 1e-4);
    // The compo window closes at 23.25, the final one at 23.5.
    EXPECT_EQ(imageFlash(23.3f, 1, 0).image, -1);
    EXPECT_EQ(imageFlash(23.3f, 1, 1).image, 0);
    // Between the windows nothing.
    EXPECT_EQ(imageFlash(24, 1, 1).image, -1);
    EXPECT_EQ(imageFlash(24, 2, 0).image, -1);
    // Second and third images.
    EXPECT_EQ(imageFlash(27, 1, 1).image, 1);
    EXPECT_NEAR(imageFlash(27, 1, 0).alpha, 0.8f * 0.25f, 1e-5);  // x = 0.5
    EXPECT_EQ(imageFlash(31, 2, 1).image, 2);
    EXPECT_NEAR(imageFlash(31, 2, 1).alpha, 0.375f * 0.25f, 1e-5);
    EXPECT_FLOAT_EQ(tri(1.5f), 0.5f);
    EXPECT_FLOAT_EQ(tri(2.5f), 0);
    EXPECT_FLOAT_EQ(tri(-1), 0);
}

FrameValues passInput(float t, float brightness, float flashLevel, float syncValue = 0) {
    FrameValues v = valuesAt(t);
    v.brightness = brightness;
    v.flashLevel = flashLevel;
    v.syncValue = syncValue;
    return v;
}

TEST(Passes, PostEffectChoice) {
    // The flash pass never runs from 41.5 on.
    EXPECT_EQ(planPasses(passInput(41.49f, 0.5f, 1), 1).post, PostFlash);
    EXPECT_EQ(planPasses(passInput(41.5f, 0.5f, 1), 1).post, PostNone);
    EXPECT_EQ(planPasses(passInput(45, 0.5f, 1), 1).post, PostNone);
    // The hue pass has priority, whenever syncValue reaches 13.
    EXPECT_EQ(planPasses(passInput(20, 0.5f, 1, 13), 1).post, PostHue);
    EXPECT_EQ(planPasses(passInput(20, 0.5f, 1, 12.99f), 1).post, PostFlash);
    EXPECT_EQ(planPasses(passInput(45, 0.5f, 0, 13), 1).post, PostHue);
    // At T = 30 no flash unless the hue pass runs.
    EXPECT_EQ(planPasses(valuesAt(30), 1).post, PostNone);
}

TEST(Passes, LaterPassesReadTheRewrittenValues) {
    // 18.5: the streak row sets flashLevel (1 - 0.5)^2, so the flash pass runs.
    PassPlan p = planPasses(passInput(18.5f, 0.5f, 0), 1);
    EXPECT_NEAR(p.streaks.p, 0.25f, 1e-6);
    EXPECT_NEAR(p.after.flashLevel, 0.25f, 1e-6);
    EXPECT_EQ(p.post, PostFlash);
    // 22.9: the flash curve (x = 0.8) after a row that leaves flashLevel.
    EXPECT_NEAR(planPasses(valuesAt(22.9f), 1).after.flashLevel, std::pow(0.8f, 4.0f), 1e-4);
    // 23.2: the row switches the flash off.
    EXPECT_EQ(planPasses(passInput(23.2f, 0.5f, 1), 1).post, PostNone);

    // 13.2: brightness becomes 0.16; the face reads it, the glow reads the
    // raised glowAdd.
    FrameValues in = passInput(13.2f, 1, 0);
    in.glowAdd = 0.1f;
    p = planPasses(in, 1);
    EXPECT_NEAR(p.after.brightness, 0.16f, 1e-5);
    EXPECT_TRUE(p.face.face);
    EXPECT_EQ(p.face.faceIndex, 1);
    EXPECT_NEAR(p.face.h, std::pow(0.84f, 3.0f), 1e-5);
    EXPECT_NEAR(p.after.glowAdd, 0.1f + 0.4f * 0.8f, 1e-5);
    EXPECT_TRUE(p.glow.warm);
    EXPECT_NEAR(p.glow.amount, 0.5f * 0.42f, 1e-5);
    EXPECT_NEAR(p.after.glowColour[0], 0.6175f + 0.21f, 1e-5);
    // The backdrop still saw the glowAdd from before the streaks.
    EXPECT_NEAR(p.backdropAmount, (0.5f * 0.1f) * 15, 1e-5);

    // The self-screen and the second grain read flashAdd clamped to 1; the
    // first grain the unclamped value.
    in = passInput(16, 0.5f, 0);
    in.flashAdd = 2.5f;
    p = planPasses(in, 1);
    EXPECT_FLOAT_EQ(p.after.flashAdd, 1);
    EXPECT_FLOAT_EQ(p.selfScreen, 1);
    // At T = 16 both sines are 0 and the grain gain is 1.4.
    EXPECT_NEAR(p.grain1, 0.2f * 2.5f + 0.07125f * 1.4f, 1e-5);
    EXPECT_NEAR(p.grain2, 1 + 0.15f * 1.4f, 1e-5);
    in.flashAdd = 0.3f;
    EXPECT_NEAR(planPasses(in, 1).selfScreen, 0.8f, 1e-6);  // brightness + flashAdd
    in.t = 17;
    EXPECT_FLOAT_EQ(planPasses(in, 1).selfScreen, 1);
}

TEST(Passes, StreakRows) {
    const struct {
        float t, brightness, p, a, glow;
    } rows[] = {
        {8.5f, 0.3f, 1, 2, 0},
        {9.75f, 0.3f, 0.5f, 1, 0},
        {12.75f, 0.3f, 0.3f, 0.6f, 0.15f * 0.0625f},
        {14, 0.3f, 0.3f, 0.45f, 0},  // no row: unchanged, a = 1.5 p
        {15.75f, 0.3f, 0.16f, 0.16f, 0},
        {25.125f, 0.3f, 0.25f, 0.25f, 0},
        {31.6f, 0.5f, 0.25f + 0.15f * 2.56f, 0.25f + 0.15f * 2.56f, 0.15f * 2.56f},
        {33.4f, 0.5f, 0.25f + 0.18f, 0.43f, 0.18f},
        {34.375f, 0.9f, 0.25f, 0.25f, 0},
        {41.4f, 0.9f, 0.64f, 0.64f, 0},
        {41.6f, 0.9f, 0.64f, 0.96f, 0},
    };
    for (const auto &r : rows) {
        StreakLevels s = streakLevels(r.t, r.brightness);
        EXPECT_NEAR(s.p, r.p, 1e-4) << r.t;
        EXPECT_NEAR(s.a, r.a, 1e-4) << r.t;
        EXPECT_NEAR(s.glowAddRaise, r.glow, 1e-5) << r.t;
        EXPECT_TRUE(s.streaks && !s.add && !s.burst) << r.t;
    }
    // The opening: all three overlays, then the echo alone before T = 8.
    StreakLevels open = streakLevels(1, 0.7f);
    EXPECT_TRUE(open.streaks && open.add && open.burst);
    EXPECT_NEAR(open.p, 0.25f, 1e-6);
    StreakLevels fade = streakLevels(7.5f, 0.7f);
    EXPECT_TRUE(!fade.streaks && fade.add && !fade.burst);
    EXPECT_NEAR(fade.p, 1.0f / 3, 1e-5);
}

TEST(Passes, OtherWindows) {
    EXPECT_FLOAT_EQ(flashCurve(16, 0), 1);
    EXPECT_NEAR(flashCurve(15.75f, 0), 0.0625f, 1e-6);
    EXPECT_FLOAT_EQ(flashCurve(30, 0.3f), 0.3f);

    float amount = 0;
    EXPECT_FALSE(backdropAmount(20, 0.1f, 1, &amount));
    ASSERT_TRUE(backdropAmount(31.5f, 0.1f, 1, &amount));
    EXPECT_LE(amount, 0);  // nothing before 32
    ASSERT_TRUE(backdropAmount(33, 0.1f, 1, &amount));
    EXPECT_NEAR(amount, (0.05f + 0.05f) * 15 * 0.5f, 1e-5);

    EXPECT_FLOAT_EQ(pictureOverlayLevel(0.25f, 1), 0.5f);
    EXPECT_FLOAT_EQ(pictureOverlayLevel(16.375f, 1), 0.5f);
    EXPECT_FLOAT_EQ(pictureOverlayLevel(16.375f, 0), 0);
    EXPECT_FLOAT_EQ(pictureOverlayLevel(7.5f, 0), 1);

    // Face shows in the final variant at 20, not in the compo one; the data
    // displays pause over the fly-by.
    EXPECT_TRUE(faceAndData(20, 0.5f, 1).face);
    EXPECT_FALSE(faceAndData(20, 0.5f, 0).face);
    EXPECT_FALSE(faceAndData(15, 0.5f, 1).data);
    EXPECT_FALSE(faceAndData(6, 0.5f, 1).face);
    EXPECT_NEAR(faceAndData(17.875f, 0.5f, 1).u, 0.95f * 0.0625f + 0.05f, 1e-6);

    float c = 0, a = 0;
    ASSERT_TRUE(titleLevels(0, 0, &c, &a));
    EXPECT_FLOAT_EQ(c, 1);
    EXPECT_FLOAT_EQ(a, 0);
    EXPECT_FALSE(titleLevels(20, 1, &c, &a));
    ASSERT_TRUE(titleLevels(47.5f, 0.1f, &c, &a));
    EXPECT_NEAR(c, 0.5f * 0.5625f + 25 * 0.75f * 0.1f, 1e-5);

    GlowLevels cool = glowLevels(16, 0.1f);  // k = 0.45
    EXPECT_FALSE(cool.warm);
    EXPECT_NEAR(cool.amount, 0.375f * (1 - 0.45f * 0.45f * 0.45f), 1e-5);
    EXPECT_FLOAT_EQ(cool.radius, 1);
    EXPECT_TRUE(glowLevels(27, 0).warm);
}

// The sprite helper on the real window: colour premultiplied by alpha, and
// a sprite that cannot show still leaves the state a drawn one leaves.
class OverlaySprite : public GlTest {};

TEST_F(OverlaySprite, PremultipliedColourAndInvisibleDraws) {
    const float grey[4] = {0.25f, 0.25f, 0.25f, 1};
    const PictureArea a = moskPictureArea();
    double m[4];
    moskResetState(nullptr);
    moskFillScreen(grey, 0);
    overlaySprite(whiteTexture, 0, 0, 1, 1, 1, 1, 0.5f, 0, 0.5f, BlendAdd | NoDepthTest | NoCull);
    meanColour(a.x + 100, a.y + 100, 64, 64, m);
    EXPECT_NEAR(m[0], 64 + 128, 2);
    EXPECT_NEAR(m[1], 64 + 64, 2);
    EXPECT_NEAR(m[2], 64, 2);

    moskResetState(nullptr);
    moskFillScreen(grey, 0);
    GLint func = 0;
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &func);
    EXPECT_EQ(func, GL_ALWAYS);
    overlaySprite(whiteTexture, 0, 0, 1, 2, -1, 1, 1, 1, 0, BlendAlpha | NoDepthTest | NoCull);
    meanColour(a.x + 100, a.y + 100, 64, 64, m);
    EXPECT_NEAR(m[0], 64, 1);
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &func);
    EXPECT_EQ(func, GL_GREATER);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// The flash pass itself, over a frame of four colour bands drawn into the
// frame copy's area as the director draws its frames: the copy laid back
// through the program brightens, washes out toward white and flickers.
class FlashPass : public ProductionTest {};

// Red, green, blue and grey bands across the target area.
void drawBands() {
    static const unsigned char texels[4][4] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {128, 128, 128, 255}};
    static GLuint name;
    if (!name) {
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    moskPushState();
    moskFlatMode(0);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glBindTexture(GL_TEXTURE_2D, name);
    glEnable(GL_TEXTURE_2D);
    moskDrawScreenQuad();
    moskPopState();
}

TEST_F(FlashPass, StrikesWhiteAtItsPeakAndStopsDownUnderItsTail) {
    struct Row {
        const char *name;
        FlashProgram program;  // strength, nuke
        int want[4][3];
    };
    const Row rows[] = {
        {"no flash", {0, 0}, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}}},
        // Under the tail the bright part is stopped down (a gamma of 2 and
        // 0.9), so that white no longer clips; black stays black.
        {"strength 0.5", {0.5f, 0}, {{230, 0, 0}, {0, 230, 0}, {0, 0, 230}, {63, 63, 63}}},
        // Rising, the picture is lifted toward white, still stopped down,
        // so it reads through the flash...
        {"strength 1", {1, 0}, {{232, 30, 30}, {30, 232, 30}, {30, 30, 232}, {85, 85, 85}}},
        {"strength 1.5",
         {1.5f, 0},
         {{249, 164, 164}, {164, 249, 164}, {164, 164, 249}, {193, 193, 193}}},
        // ...and only at its peak is it washed out.
        {"strength 2",
         {2, 0},
         {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}}},
        {"nuke", {0, 1}, {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}}},
    };
    const int w = (int)(frameCopyTexture->width * frameCopyTexture->scaleS);
    const int h = (int)(frameCopyTexture->height * frameCopyTexture->scaleT);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        moskResetState(opaqueBlack);
        renderTarget = frameCopyTexture;
        drawBands();
        flashPass(r.program);
        renderTarget = nullptr;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        for (int k = 0; k < 4; k++) {
            const Rgba p = readPixels(w * (2 * k + 1) / 8, h / 2, 1, 1)[0];
            EXPECT_NEAR(p.r, r.want[k][0], 3) << "band " << k;
            EXPECT_NEAR(p.g, r.want[k][1], 3) << "band " << k;
            EXPECT_NEAR(p.b, r.want[k][2], 3) << "band " << k;
        }
    }
}

}  // namespace
