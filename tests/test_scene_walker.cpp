// Walker: the fixed-step walk (resets, strikes, the tether, the variants'
// gait), its independence of the frame rate, the camera, sky and look of
// the scene, the leg sprites, the puffs, and the scene's frames.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <GL/glu.h>

#include "engine/mosk.h"
#include "harness.h"
#include "music/music.h"
#include "music/sync.h"
#include "production/director.h"
#include "production/resources.h"
#include "production/scene_walker.h"
#include "production/scenes.h"
#include "production/walker_step.h"

namespace {

const float pi = 3.14159265358979f;

// The set-up's legs (walkerStep reads their parameters); every test puts
// the walker and the variant back as it found them.
class Walker : public ProductionTest {
protected:
    WalkerState saved;
    int savedVariant;
    void SetUp() override {
        saved = walker;
        savedVariant = screenInfo.finalVersion;
    }
    void TearDown() override {
        walker = saved;
        screenInfo.finalVersion = savedVariant;
    }
};

// --- The walk -------------------------------------------------------------------

TEST_F(Walker, ResetsOnTheFirstFrameAfterASeekBackAndWhenTheGaitRunsAway) {
    walker.simTime = walker.lastSceneTime = -1.0f;  // as at program start
    walker.travelled = 5.0f;
    walker.gaitSpeed = 0.2f;
    walker.bodyOffset[0] = walker.bodyVelocity[2] = 0.3f;
    walker.footstepActive[3] = 1;
    for (LegState &leg : walker.legs) leg.previousJoints[7][1] = 7.0f;
    WalkerState before = walker;

    const float unset = -1.0f;
    struct Case {
        float x;
        float gaitBefore;  // unset: as the last frame left it
        bool reset;
        int minSteps, maxSteps;
    } cases[] = {
        {2.0f, unset, true, 0, 0},          // first frame
        {2.0f, unset, false, 0, 0},         // the same time again: nothing to do
        {2.05f, unset, false, 50, 51},      // 0.05 on
        {1.5f, unset, true, 0, 0},          // a seek back
        {1.6f, 0.6f, true, 0, 0},           // the gait ran away
        {1.7f, 0.5f, false, 100, 101},      // 0.5 itself is not past the limit
        {10.0f, unset, false, 8300, 8301},  // a long jump forward runs every step
    };
    for (const Case &c : cases) {
        if (c.gaitBefore != unset) walker.gaitSpeed = c.gaitBefore;
        const float marker = 42.0f;
        walker.travelled = marker;
        int steps = advanceWalker(c.x);
        EXPECT_GE(steps, c.minSteps) << c.x;
        EXPECT_LE(steps, c.maxSteps) << c.x;
        EXPECT_EQ(walker.lastSceneTime, c.x);
        if (c.reset) {
            EXPECT_EQ(walker.simTime, c.x);
            EXPECT_EQ(walker.travelled, 0.0f) << c.x;
            EXPECT_EQ(walker.gaitSpeed, 0.0f) << c.x;
            for (int a = 0; a < 3; a++) {
                EXPECT_EQ(walker.bodyOffset[a], 0.0f) << c.x;
                EXPECT_EQ(walker.bodyVelocity[a], 0.0f) << c.x;
            }
            for (int i = 0; i < walkerLegCount; i++) EXPECT_EQ(walker.footstepActive[i], 0) << c.x;
        } else {
            // Stepping stops on the first step that reaches x.
            EXPECT_GE(walker.simTime, c.x);
            EXPECT_LT(walker.simTime - walkerStepLength, c.x);
            if (steps == 0) {
                EXPECT_EQ(walker.travelled, marker) << c.x;
            }
        }
    }

    // The reset keeps the legs' pose: it only copies it to the previous one.
    walker = before;
    ASSERT_EQ(advanceWalker(3.0f), 0);
    for (int i = 0; i < walkerLegCount; i++) {
        EXPECT_EQ(
            memcmp(walker.legs[i].joints, before.legs[i].joints, sizeof before.legs[i].joints), 0);
        EXPECT_EQ(memcmp(walker.legs[i].previousJoints, walker.legs[i].joints,
                         sizeof walker.legs[i].joints),
                  0);
    }
}

// Puts every joint's previous height far below or above any pose, so that
// one step sees each joint past the contact line rising or falling.
void setPreviousHeights(float y) {
    for (LegState &leg : walker.legs)
        for (float *p : leg.previousJoints) p[1] = y;
}

// The body placed at x 0.2, z -0.1, and where each leg then meets the
// ground: 0.8 out along the leg plus the body's offset along it, for leg i
// at 45 i degrees 0.2 cos + 0.1 sin of its angle.
const float bodyX = 0.2f, bodyZ = -0.1f;
const float contactLines[walkerLegCount] = {1.0f, 1.0121320f, 0.9f, 0.7292893f,
                                            0.6f, 0.5878680f, 0.7f, 0.8707107f};

bool onContactLine(int i, int j) {
    return std::fabs(walker.legs[i].joints[j][0] - contactLines[i]) < 2e-6f;
}

// Joints of leg i held on the contact line by the last step.
int heldJoints(int i) {
    int n = 0;
    for (int j = 1; j < walkerJointCount; j++) n += onContactLine(i, j);
    return n;
}

TEST_F(Walker, TheVariantsStartEachStepAndSlowTheGaitDifferently) {
    struct Case {
        int finalVersion;
        float startB, slowdown;
    } cases[] = {{1, -0.02f, 0.05f}, {0, 0.0f, 0.00125f}};
    for (const Case &c : cases) {
        WalkerGait g = walkerGait(c.finalVersion);
        EXPECT_EQ(g.startB, c.startB);
        EXPECT_EQ(g.slowdown, c.slowdown);
        // Without a strike the gait is the slowed one or the start value,
        // whichever is larger.
        screenInfo.finalVersion = c.finalVersion;
        for (float gait : {0.0f, 0.3f}) {
            walker = saved;
            setPreviousHeights(-10.0f);
            walker.gaitSpeed = gait;
            walker.travelled = 1.0f;
            walkerStep(0.75f);
            float want = std::fmax(gait - c.slowdown, c.startB);
            EXPECT_EQ(walker.gaitSpeed, want) << c.finalVersion << " " << gait;
            EXPECT_EQ(walker.travelled, 1.0f + want) << c.finalVersion << " " << gait;
        }
    }
}

TEST_F(Walker, ARisingLegPastTheLinePushesTheBodyButRaisesNoPuff) {
    for (float tau : {0.25f, 1.0f, 3.3f}) {
        walker = saved;
        walker.bodyOffset[0] = bodyX;
        walker.bodyOffset[2] = bodyZ;
        for (float &v : walker.bodyVelocity) v = 0.0f;
        setPreviousHeights(-10.0f);
        walkerStep(tau);
        int held = 0;
        for (int i = 0; i < walkerLegCount; i++) held += heldJoints(i);
        ASSERT_GT(held, 0) << "no leg reached the ground at " << tau;
        for (int i = 0; i < walkerLegCount; i++) EXPECT_EQ(walker.footstepActive[i], 0) << tau;
        // The pushes reach the velocity beside the pull back to the centre,
        // 0.06 of the offset.
        const float pull = -0.012f;
        EXPECT_GT(std::fabs(walker.bodyVelocity[0] - pull) + std::fabs(walker.bodyVelocity[1]),
                  1e-4f)
            << tau;

        // The same pose falling: each leg on the ground strikes once, at
        // its first joint past the line.
        walker = saved;
        walker.bodyOffset[0] = bodyX;
        walker.bodyOffset[2] = bodyZ;
        setPreviousHeights(10.0f);
        walker.travelled = 3.5f;
        walkerStep(tau);
        float strike = -1.0f;
        for (int i = 0; i < walkerLegCount; i++) {
            ASSERT_EQ(walker.footstepActive[i], heldJoints(i) > 0 ? 1 : 0) << i;
            if (!walker.footstepActive[i]) continue;
            const float line = contactLines[i];
            int first = 1;
            while (!onContactLine(i, first)) first++;
            for (int j = first; j < walkerJointCount; j++)
                if (onContactLine(i, j))
                    strike = std::fmax(strike, 2.45f * (10.0f - walker.legs[i].joints[j][1]));
            const float *f = walker.footsteps[i];
            EXPECT_EQ(f[1], 9.0f * walker.legs[i].joints[first][1]) << i;
            EXPECT_EQ(f[3], tau);
            EXPECT_EQ(f[4], 3.5f);
            // Placed out along the leg's own direction, beyond the line.
            float theta = 2 * pi * i / 8;
            EXPECT_NEAR(f[0] * std::sin(theta), f[2] * std::cos(theta), 1e-4f) << i;
            EXPECT_GE(f[0] * std::cos(theta) + f[2] * std::sin(theta), 9.0f * line - 1e-4f) << i;
        }
        EXPECT_EQ(walker.gaitSpeed, strike) << tau;
    }
}

TEST_F(Walker, TheBodyNeverDriftsPastItsTetherAndStopsDeadThere) {
    struct Case {
        float offset[3], velocity[3];
        bool stops;
    } cases[] = {
        {{0.59f, 0.0f, 0.0f}, {100.0f, 5.0f, 0.0f}, true},
        {{-0.3f, 0.2f, 0.5f}, {-40.0f, 0.0f, 40.0f}, true},
        {{0.1f, 0.0f, 0.1f}, {1.0f, 1.0f, 1.0f}, false},
    };
    for (const Case &c : cases) {
        walker = saved;
        memcpy(walker.bodyOffset, c.offset, sizeof walker.bodyOffset);
        memcpy(walker.bodyVelocity, c.velocity, sizeof walker.bodyVelocity);
        walkerStep(1.0f);
        float r = std::hypot(walker.bodyOffset[0], walker.bodyOffset[2]);
        if (c.stops) {
            EXPECT_NEAR(r, 0.6f, 1e-6f) << c.offset[0];
            for (float v : walker.bodyVelocity) EXPECT_EQ(v, 0.0f) << c.offset[0];
            // Held in the direction it was going.
            EXPECT_GT(walker.bodyOffset[0] * c.velocity[0] + walker.bodyOffset[2] * c.velocity[2],
                      0.0f);
        } else {
            EXPECT_LT(r, 0.6f);
            EXPECT_NE(walker.bodyVelocity[0], 0.0f);
        }
    }
    // And over a long walk in either variant.
    for (int variant : {0, 1}) {
        walker = saved;
        screenInfo.finalVersion = variant;
        walker.simTime = -1.0f;
        advanceWalker(0.0f);
        float widest = 0.0f;
        for (int k = 1; k <= 10000; k++) {
            walkerStep(0.001f * (float)k);
            widest = std::fmax(widest, std::hypot(walker.bodyOffset[0], walker.bodyOffset[2]));
        }
        EXPECT_LE(widest, 0.6f + 1e-6f) << variant;
        EXPECT_GT(widest, 0.0f) << variant;
    }
}

TEST_F(Walker, FootstepSlotsAreFreedAfterTheirLifeWithoutAPuff) {
    struct Case {
        int active;
        float time;  // of the strike
        float x;     // scene time
        bool shown, stillActive;
    } cases[] = {
        {1, 2.0f, 2.0f, true, true},    {1, 2.0f, 2.29f, true, true},
        {1, 2.0f, 2.31f, false, false}, {1, 0.5f, 9.0f, false, false},
        {0, 2.0f, 2.1f, false, false},
    };
    for (const Case &c : cases) {
        for (int i = 0; i < walkerLegCount; i++) walker.footstepActive[i] = 0;
        walker.footstepActive[5] = c.active;
        walker.footsteps[5][3] = c.time;
        int legs[walkerLegCount];
        int n = walkerPuffs(c.x, legs);
        EXPECT_EQ(n, c.shown ? 1 : 0) << c.time << " " << c.x;
        if (n == 1) {
            EXPECT_EQ(legs[0], 5);
        }
        EXPECT_EQ(walker.footstepActive[5], c.stillActive ? 1 : 0) << c.time << " " << c.x;
    }
    // A puff rides back with the floor from where the foot struck.
    walker.footsteps[2][0] = 1.0f;
    walker.footsteps[2][1] = -2.0f;
    walker.footsteps[2][2] = 3.0f;
    walker.footsteps[2][4] = 10.0f;
    walker.travelled = 12.0f;
    float place[3];
    footstepPuffPlace(2, place);
    EXPECT_FLOAT_EQ(place[0], 1.0f);
    EXPECT_FLOAT_EQ(place[1], -2.0f - 2.45f * 2.0f);
    EXPECT_FLOAT_EQ(place[2], 3.0f);
}

// --- Frame rate ------------------------------------------------------------------

const double patternsPerSecond = 146.0 / 60.0 / 16.0;

struct Played {
    int walkerFrames = 0, layerFrames = 0;
    WalkerState end;
};

// Plays DemoTime 31 to 36 at fps frames a second through the dispatch: the
// walker advances on the frames the dispatch gives it.
Played playFrom31(double fps, int finalVersion) {
    walker.simTime = walker.lastSceneTime = -1.0f;
    Played p;
    const float silence[4] = {0, 0, 0, 0};
    for (int k = 0;; k++) {
        double t = std::fmin(31.0 + k / fps * patternsPerSecond, 36.0);
        float c[4];
        envelopeAt((float)t, c);
        SceneChoice choice =
            chooseScene(computeFrameValues((float)t, c, silence, finalVersion), finalVersion);
        if (choice.scene == SceneWalker) {
            advanceWalker(choice.arg[0]);
            p.walkerFrames++;
        } else {
            p.layerFrames++;
        }
        if (t == 36.0) {
            EXPECT_EQ(choice.scene, SceneWalker);
            EXPECT_EQ(choice.arg[0], 5.0f);
            break;
        }
    }
    p.end = walker;
    return p;
}

TEST_F(Walker, TheWalkIsTheSameAtTenThirtyAndSixtyFramesASecond) {
    moskLoadSyncEnvelope(VESSELS_SOURCE_DIR "/data/veruvad.sync", 146.0f);
    const float savedBpm = bpm;
    bpm = 146;
    for (int variant : {1, 0}) {
        screenInfo.finalVersion = variant;
        Played runs[3];
        const double rates[3] = {10, 30, 60};
        for (int r = 0; r < 3; r++) {
            walker = saved;
            runs[r] = playFrom31(rates[r], variant);
            std::printf("variant %d, %g fps: %d walker frames, %d overlay-layer frames, "
                        "travelled %g\n",
                        variant, rates[r], runs[r].walkerFrames, runs[r].layerFrames,
                        (double)runs[r].end.travelled);
        }
        // The overlay layer takes some frames: the walker catches up after them.
        EXPECT_GT(runs[2].layerFrames, 0);
        const WalkerState &a = runs[0].end;
        EXPECT_GE(a.simTime, 5.0f);
        EXPECT_NE(a.travelled, 0.0f);
        for (int r = 1; r < 3; r++) {
            const WalkerState &b = runs[r].end;
            for (int i = 0; i < walkerLegCount; i++) {
                EXPECT_EQ(memcmp(a.legs[i].joints, b.legs[i].joints, sizeof a.legs[i].joints), 0)
                    << variant << " leg " << i << " at " << rates[r];
                EXPECT_EQ(
                    memcmp(a.legs[i].increments, b.legs[i].increments, sizeof a.legs[i].increments),
                    0)
                    << variant << " leg " << i << " at " << rates[r];
            }
            EXPECT_EQ(memcmp(a.bodyOffset, b.bodyOffset, sizeof a.bodyOffset), 0)
                << variant << rates[r];
            EXPECT_EQ(memcmp(a.bodyVelocity, b.bodyVelocity, sizeof a.bodyVelocity), 0)
                << variant << rates[r];
            EXPECT_EQ(memcmp(&a.gaitSpeed, &b.gaitSpeed, sizeof a.gaitSpeed), 0)
                << variant << rates[r];
            EXPECT_EQ(memcmp(&a.travelled, &b.travelled, sizeof a.travelled), 0)
                << variant << rates[r];
        }
    }
    bpm = savedBpm;
}

// --- The scene's values ----------------------------------------------------------

TEST(WalkerView, CameraByVariantAndTheFlyIn) {
    // The roll is 30 cos(1.3 pi x) + 10 sin(5.1 pi x) degrees.
    struct Case {
        float x;
        int mode;
        float eye[3];
        float targetY, fov, roll;
    } cases[] = {
        // Flying in from eye height 8.
        {0.0f, 0, {0.0f, 8.0f, 3.0f}, 3.0f, 53.5f, 30.0f},
        {1.0f, 0, {-0.707107f, 1.0f, 3.587785f}, 3.0f, 53.5f, -20.72373f},
        {4.25f, 1, {2.121320f, 8.0f, 2.121320f}, 3.0f, 53.0f, -6.172629f},
        // Variant 2 widens the lens and lowers the aim.
        {2.0f, 2, {1.0f, 12.0f, -2.0f}, 0.0f, 63.5f, -3.392657f},
        {3.0f, 3, {-2.828427f, -18.0f, 0.0f}, 3.0f, 53.5f, 20.441525f},
    };
    for (const Case &c : cases) {
        Camera cam = walkerCamera(c.x, c.mode);
        for (int a = 0; a < 3; a++) EXPECT_NEAR(cam.eye[a], c.eye[a], 2e-4f) << c.x << " " << a;
        EXPECT_NEAR(cam.target[1], c.targetY, 1e-6f) << c.x;
        EXPECT_NEAR(cam.fov, c.fov, 1e-4f) << c.x;
        EXPECT_NEAR(cam.roll, c.roll, 1e-3f) << c.x;
        EXPECT_EQ(cam.up[2], 1.0f);
        EXPECT_EQ(cam.nearClip, 0.1f);
        EXPECT_EQ(cam.farClip, 100.0f);
    }
}

TEST(WalkerView, SkyBrightensThenFlickersInTheFinalVariantOnly) {
    struct Case {
        float x, targetY;
        int finalVersion;
        float colour[3], fogEnd;
    } cases[] = {
        {1.0f, 3.0f, 1, {0.75f, 0.6525f, 0.277f}, 114.7785f},
        {1.0f, 0.0f, 1, {0.5f, 0.465f, 0.527f}, 114.7785f},  // variant 2's aim
        {6.25f, 3.0f, 1, {1.0f, 0.9025f, 0.527f}, 67.0015f},
        {6.25f, 3.0f, 0, {0.75f, 0.6525f, 0.277f}, 79.5015f},
        {6.375f, 3.0f, 1, {0.75f, 0.6525f, 0.277f}, NAN},
        {6.40625f, 3.0f, 1, {0.875f, 0.74625f, 0.152f}, NAN},
        {6.40625f, -5.0f, 1, {0.375f, 0.37125f, 0.652f}, NAN},
        {6.40625f, 3.0f, 0, {0.75f, 0.6525f, 0.277f}, NAN},
    };
    for (const Case &c : cases) {
        float colour[4], fogEnd;
        walkerBackground(c.x, c.targetY, c.finalVersion, colour, &fogEnd);
        for (int a = 0; a < 3; a++)
            EXPECT_NEAR(colour[a], c.colour[a], 1e-4f) << c.x << " " << c.finalVersion << " " << a;
        EXPECT_EQ(colour[3], 1.0f);
        if (!std::isnan(c.fogEnd)) {
            EXPECT_NEAR(fogEnd, c.fogEnd, 2e-3f) << c.x;
        }
    }
}

TEST(WalkerView, LookFollowsTheSyncValueFromSixAndAQuarterInTheFinalVariant) {
    const RenderFlags alpha = BlendAlpha, additive = BlendAdd | NoDepthWrite;
    struct Case {
        float x, sync;
        int finalVersion;
        int textured;
        float legScale;
        RenderFlags legFlags;
    } cases[] = {
        {6.2f, 0.0f, 1, 1, 1.0f, alpha},     {6.25f, 0.0f, 1, 0, 0.5f, additive},
        {8.0f, 17.0f, 1, 0, 0.5f, additive}, {8.0f, 17.5f, 1, 1, 0.5f, alpha},
        {8.0f, 0.0f, 0, 1, 1.0f, alpha},     {1.0f, 30.0f, 0, 1, 1.0f, alpha},
    };
    for (const Case &c : cases) {
        WalkerLook look = walkerLook(c.x, c.sync, c.finalVersion);
        EXPECT_EQ(look.bodyTextured, c.textured) << c.x << " " << c.sync << " " << c.finalVersion;
        EXPECT_EQ(look.legColourScale, c.legScale) << c.x << " " << c.sync;
        EXPECT_EQ(look.legFlags, c.legFlags) << c.x << " " << c.sync << " " << c.finalVersion;
    }
}

TEST(WalkerView, BodyLeansAboutTheAxisOfItsVelocity) {
    // A tenth of the 45 degrees between a diagonal axis and the vertical.
    const float s = 0.70710678f, lean = 4.5f;
    struct Case {
        float v[3];
        float axis[3];
        float aboutX, aboutZ;
    } cases[] = {
        {{0, 0, 0}, {0, 1, 0}, 0, 0},       // at rest
        {{0, 3, 0}, {0, 1, 0}, 0, 0},       // straight up: no axis
        {{2, 0, 0}, {0, 1, 0}, 0, 0},       // sideways
        {{1, 1, 0}, {-s, s, 0}, 0, -lean},  // up and along x
        {{0, 1, 1}, {0, s, -s}, -lean, 0},  // up and along z
    };
    for (const Case &c : cases) {
        float axis[3], ax, az;
        walkerSwayAxis(c.v, axis);
        walkerSwayAngles(axis, &ax, &az);
        for (int a = 0; a < 3; a++) EXPECT_NEAR(axis[a], c.axis[a], 1e-6f) << c.v[0] << c.v[1];
        EXPECT_NEAR(ax, c.aboutX, 1e-4f);
        EXPECT_NEAR(az, c.aboutZ, 1e-4f);
    }
}

TEST_F(Walker, LegSpritesRunAlongEachLegAndRippleInTheFinalVariant) {
    // Straight legs out along x: the curve through evenly spaced joints
    // stays on the line, segment j between joints j and j + 1.
    for (LegState &leg : walker.legs)
        for (int j = 0; j < walkerJointCount; j++) {
            leg.joints[j][0] = (float)j / 34.0f;
            leg.joints[j][1] = leg.joints[j][2] = 0.0f;
        }
    walker.bodyOffset[0] = 0.1f;
    walker.bodyOffset[2] = 0.2f;
    static float pos[2][walkerLegParticleCount * 3], sizes[walkerLegParticleCount],
        colours[walkerLegParticleCount * 3];
    walkerLegParticles(0.0f, 0, pos[0], sizes, colours);
    walkerLegParticles(0.0f, 1, pos[1], sizes, colours);
    const float scale = 9.0f / 1.96f;
    for (int n = 0; n < walkerLegParticleCount; n++) {
        const int i = n / 1024, j = n / 32 % 32 + 1;
        const float theta = 2 * pi * i / 8;
        const float *p = pos[0] + 3 * n;
        const float x = p[0] + 0.1f, z = p[2] + 0.2f;
        ASSERT_NEAR(x * std::sin(theta), z * std::cos(theta), 1e-4f) << n;
        ASSERT_EQ(p[1], 0.0f) << n;
        const float along = x * std::cos(theta) + z * std::sin(theta);
        ASSERT_GE(along, scale * j / 34.0f - 1e-4f) << n;
        ASSERT_LE(along, scale * (j + 1) / 34.0f + 1e-4f) << n;
        // Size and grey depend on the place along the leg only.
        const int place = n % 1024;
        ASSERT_EQ(sizes[n], sizes[place]) << n;
        for (int a = 0; a < 3; a++) ASSERT_EQ(colours[3 * n + a], colours[3 * place]) << n;
    }
    // Sizes shrink from 0.525 at the root to 0.175 at the tip; the grey is
    // 0.1 at both ends and 0.7 half way.
    struct Place {
        int place;
        float size, grey;
    } places[] = {{0, 0.525f, 0.1f},
                  {256, 0.4375f, 0.5245897f},
                  {512, 0.35f, 0.6999993f},
                  {1023, 0.1753418f, 0.1f}};
    for (const Place &p : places) {
        EXPECT_NEAR(sizes[p.place], p.size, 1e-6f) << p.place;
        EXPECT_NEAR(colours[3 * p.place], p.grey, 1e-5f) << p.place;
    }
    // Each sample 0 sits on its segment's first joint.
    EXPECT_NEAR(pos[0][3 * 32 * 5], scale * 6.0f / 34.0f - 0.1f, 1e-5f);
    // The ripple grows along the leg: nothing at its root, at its tip
    // (0.432, -0.06, 0) at x = 0 in the leg's own frame.
    struct Case {
        int n;
        float shift[3];
    } cases[] = {{0, {0, 0, 0}},
                 {1023, {0.432f, -0.06f, 0.0f}},
                 {2 * 1024 + 1023, {0.0f, -0.06f, 0.432f}},
                 {4 * 1024 + 1023, {-0.432f, -0.06f, 0.0f}}};
    for (const Case &c : cases)
        for (int a = 0; a < 3; a++)
            EXPECT_NEAR(pos[1][3 * c.n + a] - pos[0][3 * c.n + a], c.shift[a], 1e-4f)
                << c.n << " " << a;
}

// --- Frames ----------------------------------------------------------------------

// The picture area of the 640 x 480 test window (16:9 letterbox).
const int picY = 60, picW = 640, picH = 360;

std::vector<Rgba> renderWalker(float x, int mode, float sync = 0.0f) {
    moskResetState(opaqueBlack);
    sceneWalker(x, mode, sync);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << x;
    return readPixels(0, picY, picW, picH);
}

// Window position of a point given in the scene's outer frame; the scene
// leaves its camera's matrices current.
void project(const float p[3], double out[2]) {
    double model[16], proj[16], z;
    int view[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    glGetIntegerv(GL_VIEWPORT, view);
    gluProject(p[0], p[1], p[2], model, proj, view, &out[0], &out[1], &z);
    out[1] -= picY;
}

// The shown frame: the walker played from T = 31 at 30 frames a second.
const float shownTime = 35.0f;

TEST(WalkerFrames, TheDispatchChoosesTheWalkerAtTheFrameShown) {
    moskLoadSyncEnvelope(VESSELS_SOURCE_DIR "/data/veruvad.sync", 146.0f);
    const float savedBpm = bpm;
    bpm = 146;
    float c[4];
    envelopeAt(shownTime, c);
    const float silence[4] = {0, 0, 0, 0};
    FrameValues v = computeFrameValues(shownTime, c, silence, 1);
    std::printf("t %.2f: C1 %.3f, overlay threshold %.3f\n", shownTime, c[1], v.layerThreshold);
    SceneChoice choice = chooseScene(v, 1);
    EXPECT_EQ(choice.scene, SceneWalker);
    EXPECT_EQ(choice.arg[0], 4.0f);
    bpm = savedBpm;
}

// Plays the walker at 30 frames a second from scene time 0, freeing the
// footstep slots as the drawing does, up to the first frame from `from` on
// that shows a puff grown for a while; returns its time.
float playToAPuff(float from, int legs[walkerLegCount], int *shown) {
    walker.simTime = -1.0f;
    const float step = (float)(patternsPerSecond / 30.0);
    for (float at = 0.0f; at < 10.5f; at += step) {
        advanceWalker(at);
        *shown = walkerPuffs(at, legs);
        if (at < from) continue;
        for (int k = 0; k < *shown; k++)
            if (at - walker.footsteps[legs[k]][3] > 0.08f) return at;
    }
    return -1.0f;
}

TEST_F(Walker, FramePuffsRiseWhereTheFeetStruck) {
    int legs[walkerLegCount], shown;
    const float x = playToAPuff(3.3f, legs, &shown);
    ASSERT_GT(x, 0.0f) << "no puff after 3.3";
    WalkerState played = walker;
    std::vector<Rgba> with = renderWalker(x, 1);
    double puffs[walkerLegCount][2];
    for (int k = 0; k < shown; k++) {
        float place[3];
        footstepPuffPlace(legs[k], place);
        project(place, puffs[k]);
    }
    walker = played;
    for (int &a : walker.footstepActive) a = 0;
    std::vector<Rgba> without = renderWalker(x, 1);
    int changed = 0, nearPuff = 0;
    for (int py = 0; py < picH; py++)
        for (int px = 0; px < picW; px++) {
            const Rgba &a = with[(size_t)py * picW + px], &b = without[(size_t)py * picW + px];
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= 24) continue;
            changed++;
            for (int k = 0; k < shown; k++)
                if (std::hypot(px - puffs[k][0], py - puffs[k][1]) < 60) {
                    nearPuff++;
                    break;
                }
        }
    std::printf("at %g %d puffs change %d pixels, %d near them\n", x, shown, changed, nearPuff);
    EXPECT_GT(changed, picW * picH / 400);
    EXPECT_GT(nearPuff, 0.8 * changed);
}

// Plays the walker at 30 frames a second from scene time 0 to x, freeing
// the footstep slots as the drawing does.
void playTo(float x) {
    walker.simTime = -1.0f;
    const float step = (float)(patternsPerSecond / 30.0);
    int legs[walkerLegCount];
    for (float at = 0.0f; at < x; at += step) {
        advanceWalker(at);
        walkerPuffs(at, legs);
    }
}

// Share of near-white pixels in a box around the body's centre, with the
// scene's camera matrices current.
double whiteAtBody(const std::vector<Rgba> &px) {
    float axis[3], aboutX, aboutZ;
    walkerSwayAxis(walker.bodyVelocity, axis);
    walkerSwayAngles(axis, &aboutX, &aboutZ);
    glPushMatrix();
    glRotatef(180, 1, 0, 0);
    glTranslatef(0, -1, 0);
    glRotatef(aboutX, 1, 0, 0);
    glRotatef(aboutZ, 0, 0, 1);
    glTranslatef(-2.45f * walker.bodyOffset[0], 0, 2.45f * walker.bodyOffset[2]);
    const float origin[3] = {0, 0, 0};
    double centre[2];
    project(origin, centre);
    glPopMatrix();
    int n = 0, white = 0;
    for (int y = (int)centre[1] - 20; y < (int)centre[1] + 20; y++)
        for (int x = (int)centre[0] - 20; x < (int)centre[0] + 20; x++) {
            if (x < 0 || y < 0 || x >= picW || y >= picH) continue;
            const Rgba &p = px[(size_t)y * picW + x];
            n++;
            white += p.r > 235 && p.g > 235 && p.b > 235;
        }
    EXPECT_GT(n, 800) << "the body is off the picture";
    return n ? (double)white / n : 0.0;
}

TEST_F(Walker, FinalBodyFlashesPlainWhiteFromSixAndAQuarterUnlessTheSyncIsHigh) {
    struct Case {
        int finalVersion;
        float x, sync;
        bool white;
    } cases[] = {{1, 7.0f, 0.0f, true},
                 {1, 7.0f, 20.0f, false},
                 {0, 7.0f, 0.0f, false},
                 {1, 5.0f, 0.0f, false}};
    for (const Case &c : cases) {
        walker = saved;
        screenInfo.finalVersion = c.finalVersion;
        playTo(c.x);
        std::vector<Rgba> px = renderWalker(c.x, 1, c.sync);
        double white = whiteAtBody(px);
        if (c.white) {
            EXPECT_GT(white, 0.6) << c.finalVersion << " " << c.x << " " << c.sync;
        } else {
            EXPECT_LT(white, 0.1) << c.finalVersion << " " << c.x << " " << c.sync;
        }
    }
}

TEST_F(Walker, EveryCameraVariantDrawsCleanlyAndLeavesTheStacksAsFound) {
    for (int variant : {1, 0})
        for (int mode = 0; mode < 4; mode++)
            for (float x : {1.0f, 7.0f}) {
                screenInfo.finalVersion = variant;
                moskResetState(opaqueBlack);
                int before[3], after[3];
                glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &before[0]);
                glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &before[1]);
                glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &before[2]);
                sceneWalker(x, mode, 0.0f);
                glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &after[0]);
                glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &after[1]);
                glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &after[2]);
                EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << variant << " " << mode << " " << x;
                for (int k = 0; k < 3; k++)
                    EXPECT_EQ(before[k], after[k])
                        << variant << " " << mode << " " << x << " " << k;
                GLint unit;
                glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
                EXPECT_EQ(unit, GL_TEXTURE0);
            }
}

// One frame every 1/32 pattern over the whole window, each after a seek
// forward, so the walker catches up 31 steps a frame.
TEST(WalkerWalk, NoGlErrorsOverTheWindow) {
    ChildResult r = runVessels(
        {"--walk", "0.03125", "--walk-from", "31", "--walk-to", "41.5", "--size", "320x180"}, 600);
    size_t last = r.out.rfind("frame at");
    EXPECT_EQ(r.exitCode, 0) << r.err << (last == std::string::npos ? "" : r.out.substr(last));
    EXPECT_NE(r.out.find("frame at 31\n"), std::string::npos);
    EXPECT_NE(r.out.find("frame at 41.4688\n"), std::string::npos);
    EXPECT_NE(r.out.find("walked 336 frames"), std::string::npos);
    EXPECT_EQ(r.err.find("MOSK:"), std::string::npos) << r.err;
}

}  // namespace
