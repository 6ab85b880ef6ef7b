// Machine break-up: the values the frame derives from the director's
// arguments (the burst's growth of the phase, the core, the centre ship,
// the explosion starts, the ships in the compo variant, the background),
// the engine plumes and beams of the cockpit group, the two passes in the
// test window, and a GL-error-free walk over the scene's whole window.
#include <cmath>
#include <string>
#include <vector>

#include "engine/mosk.h"
#include "harness.h"
#include "particles/draw.h"
#include "production/cockpit_group.h"
#include "production/director.h"
#include "production/machine_breakup.h"
#include "production/resources.h"
#include "production/scenes.h"

namespace {

// The scene's arguments the director passes at DemoTime t: x, fl, ac.
SceneChoice choiceAt(float t) {
    SceneChoice c = sceneChoiceAt(t);
    EXPECT_EQ(c.scene, SceneMachineBreakup) << "T " << t;
    return c;
}

MachineValues valuesAt(float t) {
    SceneChoice c = choiceAt(t);
    return machineValues(c.arg[0], c.arg[1], c.arg[2]);
}

TEST(MachineValues, TheBurstGrowsThePhaseButNotTheOpeningLightDescentOrPlume) {
    for (float t : {29.26f, 29.3f, 29.4f, 29.47f}) {
        SceneChoice c = choiceAt(t);
        ASSERT_GT(c.arg[2], 0.0f) << t;
        MachineValues grown = machineValues(c.arg[0], c.arg[1], c.arg[2]);
        MachineValues plain = machineValues(c.arg[0], c.arg[1], 0);
        EXPECT_EQ(grown.h, 1) << t;
        EXPECT_EQ(plain.h, 0) << t;
        EXPECT_NEAR(grown.y - plain.y, 0.025f, 1e-5f) << t;
        EXPECT_EQ(grown.q, plain.q) << t;
        EXPECT_EQ(grown.r, plain.r) << t;
        EXPECT_EQ(grown.tau, plain.tau) << t;
        // Later uses see the grown phase: the lens, the burst, the pulse.
        EXPECT_NEAR(grown.camera1.fov - plain.camera1.fov, 0.125f, 1e-4f) << t;
        EXPECT_NEAR(grown.k - plain.k, std::fmin(0.025f, std::fmax(0.0f, grown.y + 0.1f)), 1e-5f)
            << t;
        EXPECT_NEAR(grown.camera2.target[2], -40 * grown.y, 1e-4f) << t;
        // The close-up draws with camera 2.
        EXPECT_EQ(passCamera(grown).eye[0], -8.0f) << t;
        EXPECT_EQ(passCamera(plain).eye[0], plain.camera1.eye[0]) << t;
    }
    for (float t : {29.2f, 29.25f, 29.48f, 29.6f}) EXPECT_EQ(valuesAt(t).h, 0) << t;
}

TEST(MachineValues, CoreFlaresAtTheBreakAndShrinks) {
    struct Case {
        float x, w;
    } cases[] = {{0.5f, 0},    {2.4f, 0}, {2.5f, 0}, {2.5f + 1.0f / 1024, 1},
                 {3.0f, 0.5f}, {3.5f, 0}, {3.9f, 0}};
    for (const Case &c : cases) EXPECT_NEAR(machineValues(c.x, 0, 0).w, c.w, 2e-3f) << c.x;
}

TEST(MachineValues, CentreShipShrinksFrom1_1AndGoesAtShatteringPoint1) {
    float scale;
    for (float x : {0.0f, 1.0f, 2.45f, 2.5f}) {
        ASSERT_TRUE(centreShipShown(machineValues(x, 0, 0), &scale)) << x;
        EXPECT_FLOAT_EQ(scale, 1.1f) << x;
    }
    float last = 1.1f;
    bool gone = false;
    for (int i = 1; i <= 256; i++) {
        const MachineValues v = machineValues(2.5f + (float)i / 256, 0, 0);
        const bool shown = centreShipShown(v, &scale);
        EXPECT_EQ(shown, v.g <= 0.1f) << i;
        if (shown) {
            EXPECT_FALSE(gone) << "shown again at " << i;
            EXPECT_GE(scale, -1e-5f) << i;
            EXPECT_LT(scale, last) << i;
            last = scale;
        }
        gone = gone || !shown;
    }
    EXPECT_TRUE(gone);
    EXPECT_LT(last, 0.1f);
}

TEST(MachineValues, BreakupExplosionIStartsOnceSPassesIOver64) {
    MachineExplosion e;
    for (int i = 0; i < breakupExplosionCount; i++) {
        MachineValues v = valuesAt(29.6f);
        v.s = (float)i / 64;
        EXPECT_FALSE(breakupExplosion(i, v, &e)) << i;
        v.s = (float)i / 64 + 1e-4f;
        ASSERT_TRUE(breakupExplosion(i, v, &e)) << i;
        EXPECT_FLOAT_EQ(e.start, (float)i / 64) << i;
        EXPECT_EQ(e.now, v.s) << i;
        EXPECT_EQ(e.mode, i % 2) << i;
    }
    auto started = [](float t) {
        MachineExplosion e;
        int n = 0;
        for (int i = 0; i < breakupExplosionCount; i++) n += breakupExplosion(i, valuesAt(t), &e);
        return n;
    };
    struct Case {
        float t;
        int n;
    } cases[] = {{27.5f, 0},  {29.4f, 0},   {29.5f, 0},   {29.51f, 1},
                 {29.8f, 20}, {30.18f, 44}, {30.19f, 45}, {30.9f, 45}};
    for (const Case &c : cases) EXPECT_EQ(started(c.t), c.n) << c.t;
}

TEST(MachineValues, CloseUpExplosionsOnlyDuringTheCloseUp) {
    auto started = [](float t) {
        MachineExplosion e;
        int n = 0;
        for (int i = 0; i < closeUpExplosionCount; i++) n += closeUpExplosion(i, valuesAt(t), &e);
        return n;
    };
    // now = ac + 0.05 must pass i/32.
    struct Case {
        float t;
        int n;
    } cases[] = {{29.2f, 0}, {29.26f, 2}, {29.3f, 4}, {29.47f, 9}, {29.5f, 0}};
    for (const Case &c : cases) EXPECT_EQ(started(c.t), c.n) << c.t;
}

TEST(MachineValues, SideShipsAreBlownAwayOnlyInTheFinalVariant) {
    ShipBlast b;
    for (int i = 0; i < 128; i++) {
        const MachineValues v = valuesAt(27 + (float)i / 32);
        for (int ship = 0; ship < 2; ship++) {
            EXPECT_FALSE(shipBlast(ship, v, 0, &b)) << i;
            const float threshold = ship == 0 ? 0.1f : 0.1125f;
            EXPECT_EQ(shipBlast(ship, v, 1, &b), v.s > threshold) << i;
        }
    }
    // Just past its threshold a ship has hardly moved; a little later it
    // is flung out and tumbles.
    MachineValues v = valuesAt(29.6f);
    v.s = 0.1f + 1e-4f;
    ASSERT_TRUE(shipBlast(0, v, 1, &b));
    EXPECT_NEAR(b.push[0], 0, 1e-2f);
    EXPECT_NEAR(b.tumbleAngle, 0, 2e-2f);
    v.s = 0.7f;
    ASSERT_TRUE(shipBlast(0, v, 1, &b));
    EXPECT_FLOAT_EQ(b.push[0], -20);
    EXPECT_FLOAT_EQ(b.tumbleAngle, 85);
    EXPECT_FALSE(shipBlast(1, valuesAt(29.605f), 1, &b));
}

TEST(MachineValues, BackgroundIsCappedThenDarkenedByTheDescent) {
    struct Case {
        int pass;
        float g, s, q, fl, r;
        float rgb[3];
    } cases[] = {
        {1, 0, 0, 1, 0, 0, {0.2f, 0.25f, 0.3f}},
        {0, 0, 0, 1, 0, 0, {0.5f, 0.35f, 0.25f}},
        {0, 1, 0, 1, 0, 0, {0.6f, 0.55f, 0.5f}},      // blue capped
        {1, 4, 0, 0, 0, 0, {1.0f, 0.7f, 0.5f}},       // all three capped
        {1, 4, 0, 0, 0, 0.5f, {0.5f, 0.35f, 0.25f}},  // capped, then halved
        {1, 0, 0, 0, 0.14f, 0, {0, 0, 0.02f}},        // flash over half: black
        {1, 0, 0, 0, 0.2f, 0, {0, 0, 0}},
        {0, 0, 0, 0, 0, 0, {0, 0, 0}},  // shaft pass after the opening
    };
    for (const Case &c : cases) {
        MachineValues v = valuesAt(28);
        v.g = c.g, v.s = c.s, v.q = c.q, v.fl = c.fl, v.r = c.r;
        float out[4];
        machineBackground(v, c.pass, out);
        for (int a = 0; a < 3; a++) EXPECT_NEAR(out[a], c.rgb[a], 1e-5f) << c.g << " " << a;
        EXPECT_EQ(out[3], 1.0f);
    }
}

TEST(EnginePlume, IntensityAndSpreadByPlumeTime) {
    struct Case {
        float tau, intensity, spread;
    } cases[] = {{0, 0, 0},       {0.05f, 1, 5e-7f}, {0.12f, 1, 1.2e-6f},
                 {0.2f, 1, 0.5f}, {0.25f, 1, 1},     {0.5f, 0.5f, 1},
                 {0.8f, 0, 1},    {1, 0, 0},         {1.05f, 0, 0}};
    for (const Case &c : cases) {
        PlumeShape p = plumeShape(c.tau);
        EXPECT_NEAR(p.intensity, c.intensity, 1e-5f) << c.tau;
        EXPECT_NEAR(p.spread, c.spread, 1e-5f) << c.tau;
    }
    // The scene turns the plume off once its time would pass 1.1.
    EXPECT_EQ(valuesAt(29.96f).tau, -1.0f);
    EXPECT_NEAR(valuesAt(29.9f).tau, 1.05f, 1e-4f);
    EXPECT_LT(valuesAt(28.8f).tau, 0.0f);
}

TEST(EnginePlume, FromTime1OnEveryParticleHasNoSize) {
    float positions[plumeParticleCount * 3], sizes[plumeParticleCount],
        colours[plumeParticleCount * 3], rotations[plumeParticleCount];
    for (float tau : {1.0f, 1.1f}) {
        enginePlumeParticles(tau, 0.5f, positions, sizes, colours, rotations);
        for (int i = 0; i < plumeParticleCount; i++) ASSERT_EQ(sizes[i], 0.0f) << i;
    }
    enginePlumeParticles(0.5f, 0, positions, sizes, colours, rotations);
    EXPECT_NEAR(positions[3 * 299 + 1], -299.0f / 300 * 200, 1e-3f);
    EXPECT_GT(sizes[0], 0.3f);
    EXPECT_NEAR(colours[1], 0.4f * 0.375f, 1e-6f);  // no flash: only the intensity
}

TEST(EngineBeams, ColourAndStretchFollowTheFlashOnly) {
    float c[4];
    beamColour(0, c);
    for (float v : c) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(beamStretch(0), 1.0f);
    beamColour(1, c);
    const float full[4] = {0.5f, 1, 0.725f, 1};
    for (int a = 0; a < 4; a++) EXPECT_FLOAT_EQ(c[a], full[a]);
    EXPECT_FLOAT_EQ(beamStretch(1), 1.9f);
}

// Draws the scene in the test window (640 x 360 picture at y = 60).
class MachineDraw : public ProductionTest {
protected:
    static void draw(float x, float fl, float ac) {
        moskResetState(opaqueBlack);
        renderTarget = frameCopyTexture;
        vertexCount = 0;
        sceneMachineBreakup(x, fl, ac, 0);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << x;
    }
    static std::vector<Rgba> picture() { return readPixels(0, 60, 640, 360); }
    // How many pixels of two pictures differ by more than 8 in a channel.
    static int differing(const std::vector<Rgba> &a, const std::vector<Rgba> &b) {
        int n = 0;
        for (size_t i = 0; i < a.size(); i++)
            n += std::abs(a[i].r - b[i].r) > 8 || std::abs(a[i].g - b[i].g) > 8 ||
                 std::abs(a[i].b - b[i].b) > 8;
        return n;
    }
};

// How many times a frame at x draws the mesh: the vertices drawn with it
// and with an empty mesh in its place.
int draws(float x, Mesh **mesh) {
    static Mesh empty;
    if (!empty.displayList) {
        empty.displayList = glGenLists(1);
        glNewList(empty.displayList, GL_COMPILE);
        glEndList();
    }
    auto drawn = [x] {
        moskResetState(opaqueBlack);
        renderTarget = frameCopyTexture;
        vertexCount = 0;
        sceneMachineBreakup(x, 0, 0, 0);
        return vertexCount;
    };
    const int all = drawn();
    Mesh *kept = *mesh;
    *mesh = &empty;
    const int without = drawn();
    *mesh = kept;
    EXPECT_EQ((all - without) % kept->vertexCount, 0);
    return (all - without) / kept->vertexCount;
}

// Early on (x = 1) the shaft pass draws sky, ships and figure as they are;
// from x = 2 only the lights. The explosions are drawn in the main pass
// only, the core's burst and the fiery disc in the shaft pass only.
TEST_F(MachineDraw, EachPassDrawsItsOwnSet) {
    struct Case {
        const char *name;
        Mesh **mesh;
        float x;
        int count;
    } cases[] = {
        {"sky shells", &skyShellMesh, 1.0f, 14}, {"sky shells", &skyShellMesh, 2.3f, 7},
        {"hulls", &shipHullMesh, 1.0f, 6},       {"hulls", &shipHullMesh, 2.3f, 3},
        {"hulls", &shipHullMesh, 2.9f, 2},       {"figure", &sentinelMesh, 1.0f, 2},
        {"figure", &sentinelMesh, 2.3f, 1},      {"spire", &spireMesh, 2.3f, 1},
        {"beams", &beamPrismMesh, 2.3f, 8},      {"core and burst", &machineCoreMesh, 2.3f, 3},
        {"piece 0", &machinePieces[0], 2.3f, 3}, {"piece 5", &machinePieces[5], 2.3f, 2},
        {"rings", &floorGridMesh, 2.3f, 0},      {"rings", &floorGridMesh, 2.9f, 7},
        {"debris", &debrisMeshB, 2.3f, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(draws(c.x, c.mesh), c.count) << c.name << " " << c.x;
    // Eight of each explosion's 25 pieces are this mesh; debris-only and
    // full explosions alike draw it, and only once a frame.
    const MachineValues v = machineValues(2.9f, 0, 0);
    MachineExplosion e;
    int pieces = 0;
    for (int i = 0; i < breakupExplosionCount; i++)
        if (breakupExplosion(i, v, &e) && e.mode != 1 && v.s - e.start <= 4.0f / 3 * e.length)
            pieces += 8;
    EXPECT_GT(pieces, 0);
    EXPECT_EQ(draws(2.9f, &debrisMeshB), pieces);
}

TEST_F(MachineDraw, PlumeDrawsNothingBeforeItsTime) {
    moskResetState(opaqueBlack);
    Camera camera = valuesAt(28.9f).camera1;
    moskSetCamera(&camera);
    vertexCount = 0;
    drawEnginePlume(-1, 0.5f, 1, camera);
    EXPECT_EQ(vertexCount, 0);
    drawEnginePlume(0.5f, 0.5f, 1, camera);
    EXPECT_EQ(vertexCount, 4 * plumeParticleCount);
}

TEST_F(MachineDraw, BeamsAddNothingWithoutTheFlash) {
    static Mesh empty;
    empty.displayList = glGenLists(1);
    glNewList(empty.displayList, GL_COMPILE);
    glEndList();
    for (float fl : {0.0f, 0.6f}) {
        draw(2.2f, fl, 0);
        std::vector<Rgba> with = picture();
        Mesh *beam = beamPrismMesh;
        beamPrismMesh = &empty;
        draw(2.2f, fl, 0);
        beamPrismMesh = beam;
        const int n = differing(with, picture());
        if (fl == 0)
            EXPECT_EQ(n, 0) << fl;
        else
            EXPECT_GT(n, 1000) << fl;
    }
}

// The small picture: bright sky early on; later black except the lights
// (the core's burst), and the scene returns on the frame copy with the
// matrix stack as it found it.
TEST_F(MachineDraw, ShaftPassDrawsTheLightsOnBlack) {
    GLint depth0, depth1;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth0);
    draw(0.3f, 0, 0);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth1);
    EXPECT_EQ(depth1, depth0);
    EXPECT_EQ(renderTarget, frameCopyTexture);
    auto mean = [](const TexLevel &l, int x0, int y0, int w, int h) {
        double m = 0;
        for (int y = y0; y < y0 + h; y++)
            for (int x = x0; x < x0 + w; x++) m += l.at(x, y)[0] + l.at(x, y)[1] + l.at(x, y)[2];
        return m / (3.0 * w * h);
    };
    TexLevel early = readTextureLevel(shaftTexture->glName, 0);
    ASSERT_EQ(early.w, 64);
    EXPECT_GT(mean(early, 0, 0, 64, 64), 60.0);
    draw(2.3f, 0, 0);
    TexLevel late = readTextureLevel(shaftTexture->glName, 0);
    for (int y : {0, 56})
        for (int x : {0, 56}) EXPECT_LT(mean(late, x, y, 8, 8), 2.0) << x << " " << y;
    EXPECT_GT(mean(late, 24, 16, 16, 32), 8.0);
}

TEST(MachineDemo, WindowWalksWithoutGlErrors) {
    ChildResult r = runVessels(
        {"--walk", "0.03125", "--walk-from", "27", "--walk-to", "31", "--size", "320x180"}, 500);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("frame at 30.9688\n"), std::string::npos);
    EXPECT_NE(r.out.find("walked 128 frames"), std::string::npos) << r.out;
    // The compo variant has no damaged figure texture and draws no dust.
    r = runVessels(
        {"--compo", "--walk", "0.125", "--walk-from", "27", "--walk-to", "31", "--size", "320x180"},
        300);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("walked 32 frames"), std::string::npos) << r.out;
}

}  // namespace
