// Tunnel flight: its envelopes and placements at the phase boundaries, the
// strand particles and lines, pictures of the scene against references drawn
// by the same code with parts swapped for an empty mesh, and the demo's own
// frames over the scene's window without GL errors.
#include <cmath>
#include <string>
#include <vector>

#include "engine/mosk.h"
#include "harness.h"
#include "production/resources.h"
#include "production/scene_tunnel_flight.h"
#include "production/scenes.h"

namespace {

// The picture area of the 640 x 480 test window (16:9 letterbox).
const int picX = 0, picY = 60, picW = 640, picH = 360;

using TunnelFlight = ProductionTest;

struct Frame {
    std::vector<Rgba> px;  // picture area, bottom row first
    int triangles;         // triangles the frame drew
    const Rgba &at(int x, int y) const { return px[(size_t)y * picW + x]; }
};

Mesh *emptyMesh() {
    static Mesh empty;
    if (!empty.displayList) {
        empty.displayList = glGenLists(1);
        glNewList(empty.displayList, GL_COMPILE);
        glEndList();
    }
    return &empty;
}

// Draws the scene at x with the meshes in `hidden` swapped for an empty one.
Frame render(float x, std::vector<Mesh **> hidden = {}) {
    std::vector<Mesh *> kept;
    for (Mesh **m : hidden) {
        kept.push_back(*m);
        *m = emptyMesh();
    }
    moskResetState(opaqueBlack);
    sceneTunnelFlight(x, 0);
    for (size_t i = 0; i < hidden.size(); i++) *hidden[i] = kept[i];
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    return Frame{readPixels(picX, picY, picW, picH), triangleCount};
}

// Share of pixels that differ clearly between two frames.
double differingShare(const Frame &a, const Frame &b) {
    int n = 0;
    for (size_t i = 0; i < a.px.size(); i++) {
        const Rgba &p = a.px[i], &q = b.px[i];
        if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 24) n++;
    }
    return (double)n / (double)a.px.size();
}

float below(float x) { return std::nextafter(x, 0.0f); }

// --- Values -----------------------------------------------------------------------

TEST(TunnelFlightValues, PhasesOfTheEnvelopes) {
    struct Row {
        const char *what;
        float x;
        float TunnelFlightValues::*field;
        float want, tolerance;
    } rows[] = {
        // Swing-in: the swing test pushes the camera about 44.5 sideways.
        {"e at the start", 0.95f, &TunnelFlightValues::e, 44.5f, 0.1f},
        {"W at the start", 0.95f, &TunnelFlightValues::W, 44.5f, 0.1f},
        {"no pulse while e > 0", 1.69f, &TunnelFlightValues::P, 0.0f, 0.0f},
        // e turns negative just before 1.7: a short pulse, gone by 2.
        {"pulse after e < 0", 1.70f, &TunnelFlightValues::P, 1.0f, 0.01f},
        {"steady flight", 2.0f, &TunnelFlightValues::P, 0.0f, 1e-6f},
        {"no swing in steady flight", 2.0f, &TunnelFlightValues::W, 0.0f, 1e-5f},
        // The orbit begins with a full pulse and the fog shut.
        {"pulse at 3.7", 3.7f, &TunnelFlightValues::P, 1.0f, 1e-6f},
        {"shake at 3.7", 3.7f, &TunnelFlightValues::A, 0.2f, 1e-6f},
        {"fog shut at 3.7", 3.7f, &TunnelFlightValues::F, 0.0f, 1e-6f},
        {"orbit growth at 3.7", 3.7f, &TunnelFlightValues::k, 0.0f, 0.0f},
        {"pulse gone at 3.95", 3.95f, &TunnelFlightValues::P, 0.0f, 0.0f},
        {"fog open at 3.95", 3.95f, &TunnelFlightValues::F, 1.0f, 0.0f},
        {"orbit growth at 5.7", 5.7f, &TunnelFlightValues::k, 0.2f, 1e-5f},
        // Nothing bursts before 4.95.
        {"no burst before", below(4.95f), &TunnelFlightValues::U, 0.0f, 0.0f},
        {"no burst at", 4.95f, &TunnelFlightValues::U, 0.0f, 0.0f},
        {"no scatter at", 4.95f, &TunnelFlightValues::D, 0.0f, 0.0f},
        {"no flash at", 4.95f, &TunnelFlightValues::B, 0.0f, 0.0f},
        {"flash over by 5.28", 5.28f, &TunnelFlightValues::B, 0.0f, 0.0f},
        // The strands spread until 5.2 and are gone at 6.2.
        {"spread before 5.2", below(5.2f), &TunnelFlightValues::E, 0.75f, 0.0f},
        {"spread halfway", 5.7f, &TunnelFlightValues::E, 0.375f, 1e-5f},
        {"spread gone", 6.2f, &TunnelFlightValues::E, 0.0f, 1e-6f},
        {"spread stays gone", 6.6f, &TunnelFlightValues::E, 0.0f, 0.0f},
        // The craft: nothing, a tenth, full, slightly smaller at the end.
        {"no craft before 5.2", below(5.2f), &TunnelFlightValues::S, 0.0f, 0.0f},
        {"a tenth at 5.2", 5.2f, &TunnelFlightValues::S, 0.1f, 1e-5f},
        {"full at 6.4", 6.4f, &TunnelFlightValues::S, 1.0f, 1e-6f},
        {"smaller at the end", below(6.7f), &TunnelFlightValues::S, 0.92f, 0.005f},
        // The closing pulse rises from 6.575 while the fog closes.
        {"no pulse at 6.575", 6.575f, &TunnelFlightValues::P, 0.0f, 0.0f},
        {"closing pulse", 6.675f, &TunnelFlightValues::P, 0.64f, 1e-3f},
        {"fog nearly shut at the end", below(6.7f), &TunnelFlightValues::F, 0.0f, 1e-5f},
    };
    for (const Row &r : rows) {
        TunnelFlightValues v = tunnelFlightValues(r.x);
        EXPECT_NEAR(v.*r.field, r.want, r.tolerance) << r.what << " (x " << r.x << ")";
    }
}

TEST(TunnelFlightValues, FlashRisesWithinAnEighthAndFades) {
    float peak = 0, peakX = 0;
    for (float x = 4.95f; x < 5.4f; x += 0.001f) {
        TunnelFlightValues v = tunnelFlightValues(x);
        ASSERT_GE(v.B, 0.0f) << x;
        if (v.B > peak) {
            peak = v.B;
            peakX = x;
        }
    }
    EXPECT_NEAR(peak, 6.0f, 0.05f);
    EXPECT_GT(peakX, 4.95f + 0.07f);
    EXPECT_LT(peakX, 4.95f + 0.085f);
    EXPECT_GT(tunnelFlightValues(5.2f).B, 0.5f);
    EXPECT_EQ(tunnelFlightValues(5.3f).B, 0.0f);
}

TEST(TunnelFlightValues, TubeNarrowsUntilTheOrbit) {
    EXPECT_NEAR(tunnelWidth(0.95f), 2.0f, 0.005f);
    EXPECT_NEAR(tunnelWidth(below(3.7f)), 1.67f, 1e-4f);
    EXPECT_EQ(tunnelWidth(3.7f), 1.0f);
    for (float x = 1.0f; x < 3.69f; x += 0.05f) EXPECT_LT(tunnelWidth(x), tunnelWidth(x - 0.05f));
}

TEST(TunnelFlightValues, CameraSwingsInThenOrbits) {
    Camera start = tunnelFlightCamera(0.95f, tunnelFlightValues(0.95f));
    EXPECT_GT(start.eye[0], 44.5f);
    EXPECT_FLOAT_EQ(start.roll, 90.0f * 0.95f);
    EXPECT_FLOAT_EQ(start.target[2], start.eye[2] + 10.0f);
    for (float x : {3.7f, 4.5f, 5.5f, 6.6f}) {
        Camera c = tunnelFlightCamera(x, tunnelFlightValues(x));
        EXPECT_EQ(c.roll, 33.0f) << x;
        EXPECT_EQ(c.target[0], 0.0f) << x;
        EXPECT_EQ(c.nearClip, 0.03f);
        EXPECT_EQ(c.farClip, 1000.0f);
        // The sphere and the strands, 20 ahead of 32 x, stay in front.
        EXPECT_LT(c.eye[2], 32.0f * x + 20.0f) << x;
    }
    // The burst pushes the eye forward and pulls the target back, from zero
    // at 4.95.
    Camera before = tunnelFlightCamera(below(4.95f), tunnelFlightValues(below(4.95f)));
    Camera at = tunnelFlightCamera(4.95f, tunnelFlightValues(4.95f));
    EXPECT_NEAR(at.eye[2], before.eye[2], 1e-3f);
    EXPECT_NEAR(at.target[2], before.target[2], 1e-3f);
}

TEST(TunnelFlightValues, RingWindowIsContinuousAtTheBurst) {
    for (float x : {below(4.95f), 4.95f}) {
        TunnelFlightValues v = tunnelFlightValues(x);
        ASSERT_EQ(v.base, 158) << x;
        for (int i = v.base - 4; i < v.base - 4 + tunnelRingCount; i++) {
            RingPlacement r = tunnelRing(i, x, v);
            EXPECT_EQ(r.z, (float)i) << x << " ring " << i;
            EXPECT_EQ(r.tilt, 0.0f) << x << " ring " << i;
        }
    }
    // The window slides one ring per 1/32 pattern before the burst and
    // stays at 158 after it.
    EXPECT_EQ(tunnelFlightValues(4.9f).base, 156);
    EXPECT_EQ(tunnelFlightValues(5.5f).base, 158);
    EXPECT_EQ(tunnelFlightValues(6.6f).base, 158);
    // Afterwards the rings fall back, spread and tumble.
    TunnelFlightValues v = tunnelFlightValues(5.5f);
    for (int i = v.base - 4; i < v.base - 4 + tunnelRingCount; i++) {
        RingPlacement r = tunnelRing(i, 5.5f, v);
        EXPECT_LT(r.z, (float)i - 3.0f) << i;
        EXPECT_GT(r.tilt, 50.0f) << i;
    }
    // Rings farther from where the burst began fall back farther.
    EXPECT_GT(177.0f - tunnelRing(177, 5.5f, v).z, 158.0f - tunnelRing(158, 5.5f, v).z + 5.0f);
}

TEST(TunnelFlightValues, RingTiltAxisIsNeverZero) {
    TunnelFlightValues v = tunnelFlightValues(5.5f);
    // The axis repeats every 84 rings (14, 6 and 4).
    for (int i = 20; i < 20 + 2 * 84; i++) {
        RingPlacement r = tunnelRing(i, 5.5f, v);
        float length = std::fabs(r.axis[0]) + std::fabs(r.axis[1]) + std::fabs(r.axis[2]);
        EXPECT_GT(length, 0.1f) << i;
    }
}

TEST(TunnelFlightValues, StrandLinesRunThroughEveryEighthParticle) {
    int indices[strandLength];
    for (int j = 0; j < strandCount; j++) {
        ASSERT_EQ(strandLineParticles(j, indices), 25) << j;
        for (int n = 0; n < 25; n++) EXPECT_EQ(indices[n], 200 * j + 8 * n) << j;
        EXPECT_EQ(indices[24], 200 * j + 192);
    }
}

struct Strands {
    std::vector<float> positions, sizes, colours;
    explicit Strands(float x)
        : positions(strandParticleCount * 3), sizes(strandParticleCount),
          colours(strandParticleCount * 3) {
        strandParticles(x, tunnelFlightValues(x), positions.data(), sizes.data(), colours.data());
    }
    // Mean distance of the particles from the tube's axis.
    double meanRadius() const {
        double sum = 0;
        for (int w = 0; w < strandParticleCount; w++)
            sum += std::hypot(positions[3 * w], positions[3 * w + 1]);
        return sum / strandParticleCount;
    }
};

TEST(TunnelFlightValues, StrandSizesTaperFromTheRoot) {
    Strands s(4.0f);
    for (int j = 0; j < strandCount; j++) {
        // Odd strands are big, even strands a quarter of that.
        float root = j % 2 ? 1.7f : 0.425f;
        EXPECT_NEAR(s.sizes[200 * j], root, 1e-6f) << j;
        EXPECT_NEAR(s.sizes[200 * j + 199], root * 0.005f, 1e-6f) << j;
        for (int k = 1; k < strandLength; k++)
            ASSERT_LT(s.sizes[200 * j + k], s.sizes[200 * j + k - 1]) << j << " " << k;
    }
}

TEST(TunnelFlightValues, StrandsFloatAheadThenContractAndGoDark) {
    for (float x : {1.0f, 3.2f, 4.0f, 5.6f, 6.0f, 6.5f}) {
        Strands s(x);
        for (int w = 0; w < strandParticleCount; w++) {
            float z = s.positions[3 * w + 2];
            // From twenty ahead of the flight position back toward the eye.
            ASSERT_LE(z, 32.0f * x + 20.0f) << x << " " << w;
            ASSERT_GE(z, 32.0f * x - 1.0f) << x << " " << w;
            ASSERT_TRUE(std::isfinite(s.positions[3 * w]) && std::isfinite(s.positions[3 * w + 1]));
        }
        // The root of every strand is dark: its envelope is 0 there.
        for (int j = 0; j < strandCount; j++)
            for (int c = 0; c < 3; c++) EXPECT_EQ(s.colours[3 * (200 * j) + c], 0.0f) << x;
    }
    // Glowing while spread; every colour 0 once the spread is gone.
    double lit = 0;
    for (float c : Strands(4.0f).colours) lit += c;
    EXPECT_GT(lit / (strandParticleCount * 3), 0.5);
    for (float x : {6.2f, 6.5f, below(6.7f)})
        for (float c : Strands(x).colours) ASSERT_EQ(c, 0.0f) << x;
    // The bundle draws in toward the axis as the craft grows.
    EXPECT_LT(Strands(6.3f).meanRadius(), 0.5 * Strands(4.5f).meanRadius());
}

// --- Pictures -----------------------------------------------------------------------

TEST_F(TunnelFlight, LeavesTheMatrixStacksAsItFoundThem) {
    for (float x : {1.0f, 5.0f, 6.5f}) {
        GLint before[2], after[2];
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &before[0]);
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &before[1]);
        render(x);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &after[0]);
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &after[1]);
        EXPECT_EQ(after[0], before[0]) << x;
        EXPECT_EQ(after[1], before[1]) << x;
    }
}

TEST_F(TunnelFlight, RingsLineTheAxisUntilTheyFallBehind) {
    std::vector<Mesh **> rings = {&ringMesh};
    // The column of rings beside the camera covers a good part of the view.
    EXPECT_GT(differingShare(render(3.2f), render(3.2f, rings)), 0.02);
    EXPECT_GT(differingShare(render(5.1f), render(5.1f, rings)), 0.02);
    // Half a pattern after the burst they have fallen behind the eye.
    EXPECT_EQ(differingShare(render(5.6f), render(5.6f, rings)), 0.0);
}

TEST_F(TunnelFlight, CraftShowsOnlyOnceItGrows) {
    std::vector<Mesh **> craft = {&beamMesh, &craftHullMesh, &craftFinMesh};
    const int craftTriangles =
        beamMesh->triangleCount + craftHullMesh->triangleCount + 2 * craftFinMesh->triangleCount;
    // Drawn at zero size and black before 5.2: nothing of it shows, but
    // its meshes are drawn.
    for (float x : {3.2f, 5.0f, below(5.2f)}) {
        Frame with = render(x), without = render(x, craft);
        EXPECT_EQ(differingShare(with, without), 0.0) << x;
        EXPECT_EQ(with.triangles - without.triangles, craftTriangles) << x;
    }
    // Dim and flat at first (hidden in the sphere), then growing out of it.
    double small = differingShare(render(5.7f), render(5.7f, craft));
    double grown = differingShare(render(6.3f), render(6.3f, craft));
    EXPECT_GT(small, 0.0);
    EXPECT_GT(grown, 0.05);
    EXPECT_GT(grown, 10 * small);
}

TEST_F(TunnelFlight, FlashWarmsTheBackground) {
    // The far end of the tube shows the fill and fog colour: blue-grey in
    // flight, reddened while the flash burns.
    auto centre = [](const Frame &f, double out[3]) {
        double sum[3] = {0, 0, 0};
        int n = 0;
        for (int y = picH / 2 - 20; y < picH / 2 + 20; y++)
            for (int x = picW / 2 - 20; x < picW / 2 + 20; x++, n++) {
                sum[0] += f.at(x, y).r;
                sum[1] += f.at(x, y).g;
                sum[2] += f.at(x, y).b;
            }
        for (int c = 0; c < 3; c++) out[c] = sum[c] / n;
    };
    std::vector<Mesh **> all = {&ringMesh, &orbMesh, &beamMesh, &craftHullMesh, &craftFinMesh};
    double flight[3], flash[3];
    centre(render(4.5f, all), flight);
    centre(render(5.03f, all), flash);
    EXPECT_GT(flight[2], flight[0] + 15);
    EXPECT_GT(flash[0], flash[2]);
}

TEST(TunnelFlightFrames, NoGlErrorsOverTheScenesWindow) {
    ChildResult r = runVessels(
        {"--walk", "0.03125", "--walk-from", "7.25", "--walk-to", "13", "--size", "320x180"}, 900);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("frame at 12.9688\n"), std::string::npos);
    EXPECT_NE(r.out.find("walked 184 frames"), std::string::npos) << r.out;
}

}  // namespace
