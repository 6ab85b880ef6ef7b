// Sentinel corridor: the scene's values at its edges, the corridor's two
// modes, the flowers' sizes, the streamers' lines and orbs, a GL-clean walk
// through its window, and its frames.
#include <cmath>
#include <string>
#include <vector>

#include <GL/glu.h>

#include "engine/mosk.h"
#include "harness.h"
#include "production/corridor.h"
#include "production/resources.h"
#include "production/scene_sentinel.h"
#include "production/scenes.h"
#include "production/surface_draw.h"

namespace {

TEST(SentinelView, EdgesOfTheWindow) {
    struct Case {
        float x;
        float m, fogEnd, fov;
        float background[3];
        float eye[3];
        float tolerance;
    } cases[] = {
        // The first frame.
        {1.5f, 0.1875f, 92.5f, 66.25f, {0.2376f, 0.1749f, 0.1624f}, {NAN, NAN, NAN}, 5e-4f},
        // m has just reached 1: the fog ends at 60 from here on.
        {2.1548f, 1.0f, 60.0f, NAN, {NAN, NAN, NAN}, {NAN, NAN, NAN}, 2e-3f},
        {2.5f, 1.0f, 60.0f, NAN, {NAN, NAN, NAN}, {NAN, NAN, NAN}, 1e-6f},
        // Towards the end: pure red, the eye behind the figure, a long lens.
        {2.99999f, 1.0f, 60.0f, 10.0f, {1.0f, 0.0f, 0.0f}, {0.0f, 0.22f, -4.0f}, 2e-3f},
    };
    for (const Case &c : cases) {
        SentinelView v = sentinelView(c.x);
        EXPECT_NEAR(v.m, c.m, c.tolerance) << c.x;
        EXPECT_NEAR(v.fogEnd, c.fogEnd, 40.0f * c.tolerance) << c.x;
        if (!std::isnan(c.fov)) {
            EXPECT_NEAR(v.camera.fov, c.fov, 100.0f * c.tolerance) << c.x;
        }
        for (int a = 0; a < 3; a++) {
            if (!std::isnan(c.background[a])) {
                EXPECT_NEAR(v.background[a], c.background[a], c.tolerance) << c.x << " " << a;
            }
            if (!std::isnan(c.eye[a])) {
                EXPECT_NEAR(v.camera.eye[a], c.eye[a], c.tolerance) << c.x << " " << a;
            }
        }
        EXPECT_EQ(v.background[3], 1.0f);
        EXPECT_NEAR(v.camera.target[1], 0.22f * c.x / 3.0f, 1e-6f);
        EXPECT_EQ(v.camera.nearClip, 0.03f);
        EXPECT_EQ(v.camera.farClip, 1000.0f);
        EXPECT_NEAR(v.camera.roll, 18.0f * c.x, 1e-4f);
        // The default camera's up vector and zero lens shift stay.
        EXPECT_EQ(v.camera.up[1], 1.0f);
        EXPECT_EQ(v.camera.shiftX, 0.0f);
    }
    // Just below m = 1 the fog still ends further out.
    EXPECT_LT(sentinelView(2.15f).m, 1.0f);
    EXPECT_GT(sentinelView(2.15f).fogEnd, 60.0f);
}

TEST(SentinelView, LightColourCarriesTheDirectionFromTheEye) {
    // sin of each eye component, normalised, mapped from -1..1 to 0..1.
    const float eye[3] = {0.5f * 3.14159265f, 0.0f, -0.5f * 3.14159265f};
    float c[3];
    sentinelLightColour(eye, c);
    const float want[3] = {0.5f + 0.5f / std::sqrt(2.0f), 0.5f, 0.5f - 0.5f / std::sqrt(2.0f)};
    for (int a = 0; a < 3; a++) EXPECT_NEAR(c[a], want[a], 1e-5f) << a;
}

TEST(SentinelStrands, LineVerticesFollowTheParticleNumber) {
    // The test is on w = 200 j + k, so the phase of 16 shifts by 8 per strand.
    for (int j = 0; j < sentinelStrandCount; j++) {
        int w[sentinelStrandLength];
        int n = sentinelLineParticles(j, w);
        ASSERT_EQ(n, j % 2 == 0 ? 13 : 12) << j;
        int first = j % 2 == 0 ? 0 : 8, last = j % 2 == 0 ? 192 : 184;
        EXPECT_EQ(w[0] - 200 * j, first) << j;
        EXPECT_EQ(w[n - 1] - 200 * j, last) << j;
        for (int i = 1; i < n; i++) EXPECT_EQ(w[i] - w[i - 1], 16) << j;
    }
}

TEST(SentinelStrands, EightOrbsAtPlace191OfTheOddStrands) {
    int w[sentinelStrandCount];
    ASSERT_EQ(sentinelOrbParticles(w), 8);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(w[i] / 200, 2 * i + 1) << i;
        EXPECT_EQ(w[i] % 200, 191) << i;
    }
}

TEST(SentinelStrands, EvenStrandsAreFineBrightAndFlattened) {
    static SentinelStrands s;
    computeSentinelStrands(2.0f, &s);
    for (int w = 0; w < sentinelStrandParticles; w++) {
        int j = w / 200;
        EXPECT_EQ(s.sizes[w], j % 2 == 0 ? 0.125f : 0.8f) << w;
        for (int a = 0; a < 3; a++) {
            ASSERT_TRUE(std::isfinite(s.colours[w][a])) << w;
            ASSERT_TRUE(std::isfinite(s.positions[w][a])) << w;
        }
        // Colours: (0.3 c + 0.7)(1 + 0.2 frac(w / 20)) lies in 0.7 .. 1.2,
        // three times that on the even strands.
        float scale = j % 2 == 0 ? 3.0f : 1.0f;
        for (int a = 0; a < 3; a++) {
            EXPECT_GE(s.colours[w][a], 0.7f * scale - 1e-4f) << w;
            EXPECT_LE(s.colours[w][a], 1.2f * scale + 1e-4f) << w;
        }
    }
    // Strand j leaves the axis along angle 2 PI j / 16; its height climbs
    // 0.09 a place (halved on the even strands) around sin(...) + 1.1.
    for (int j = 0; j < sentinelStrandCount; j++) {
        const float *p = s.positions[200 * j + 100];
        float rho = 2.0f * 3.14159265f * j / 16.0f;
        float radial = p[0] * std::cos(rho) + p[1] * std::sin(rho);
        EXPECT_GT(radial, 0.0f) << j;
        float z = j % 2 == 0 ? 2.0f * p[2] : p[2];
        EXPECT_NEAR(z, 1.1f + 9.0f, 1.0f + 1e-4f) << j;
    }
}

TEST(SurfacePoints, SizesStayWithinFifthAndOne) {
    float lo = 2.0f, hi = -1.0f;
    for (float c = 1.5f; c < 3.0f; c += 0.01f)
        for (int i = 0; i < surfacePointCapacity; i += 7) {
            float size = surfacePointSize(c, i);
            lo = std::fmin(lo, size);
            hi = std::fmax(hi, size);
            float r = surfacePointRotation(c, i);
            ASSERT_LE(std::fabs(r), 1.0f);
        }
    EXPECT_GE(lo, 0.2f - 1e-6f);
    EXPECT_LE(hi, 1.0f + 1e-6f);
    // The whole range is used.
    EXPECT_LT(lo, 0.201f);
    EXPECT_GT(hi, 0.999f);
}

TEST(CorridorMotion, StandingModeHoldsTheRingsAndShiftsThePanels) {
    struct Case {
        float x;
        int mode;
        float u;
    } cases[] = {{0.0f, 1, 0.0f}, {1.7f, 1, 0.17f},   {3.3f, 1, 0.33f},
                 {0.0f, 0, 0.0f}, {1.7f, 0, 1.1475f}, {2.9f, 0, 1.9575f}};
    for (const Case &c : cases) {
        float u = corridorPhase(c.x, c.mode);
        EXPECT_NEAR(u, c.u, 1e-5f) << c.x;
        for (int k = 0; k <= 10; k++) {
            float d = corridorRingOffset(k, u, c.mode);
            if (c.mode == corridorStanding) {
                EXPECT_EQ(d, 2.0f * k) << c.x;
            } else {
                // Scrolling: within one spacing behind the ring's place.
                EXPECT_LE(d, 2.0f * k) << c.x;
                EXPECT_GT(d, 2.0f * k - 2.0f) << c.x;
                EXPECT_NEAR(d, 2.0f * k - 2.0f * std::fmod(2.0f * u, 1.0f), 1e-5f);
            }
        }
        for (int k = 0; k < 6; k++) {
            float e = corridorPanelOffset(k, u, c.mode);
            if (c.mode == corridorStanding) {
                EXPECT_NEAR(e, k + 8.0f - 2.0f * u, 1e-5f) << c.x;
            } else {
                EXPECT_LE(e, (float)k) << c.x;
                EXPECT_GT(e, k - 1.0f) << c.x;
            }
        }
    }
    // The scrolling rings come back to their places every 1 / 1.35 of x.
    for (int k = 0; k <= 10; k++)
        EXPECT_NEAR(corridorRingOffset(k, corridorPhase(1.0f / 1.35f - 1e-4f, 0), 0),
                    2.0f * k - 2.0f, 1e-3f);
}

using SentinelGl = ProductionTest;

TEST_F(SentinelGl, CorridorLeavesItsClosingColourAndTheMatrices) {
    Camera camera = sentinelView(2.0f).camera;
    for (int mode : {0, 1, 7})
        for (float x : {1.5f, 2.25f, 14.5f}) {
            moskResetState(opaqueBlack);
            moskSetCamera(&camera);
            double before[16], after[16];
            glGetDoublev(GL_MODELVIEW_MATRIX, before);
            drawCorridor(x, mode);
            glGetDoublev(GL_MODELVIEW_MATRIX, after);
            ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
            for (int i = 0; i < 16; i++) EXPECT_EQ(before[i], after[i]);
            float current[4], want[3];
            glGetFloatv(GL_CURRENT_COLOR, current);
            corridorClosingColour(corridorPhase(x, mode), want);
            for (int a = 0; a < 3; a++)
                EXPECT_NEAR(current[a], want[a], 1e-5f) << mode << " " << x << " " << a;
        }
}

// The picture area of the 640 x 480 test window (16:9 letterbox).
const int picX = 0, picY = 60, picW = 640, picH = 360;

// Draws the scene at x, with the eyes swapped for an empty mesh when
// `eyes` is false, and reads the picture back.
std::vector<Rgba> renderScene(float x, bool eyes) {
    static Mesh empty;
    if (!empty.displayList) {
        empty.displayList = glGenLists(1);
        glNewList(empty.displayList, GL_COMPILE);
        glEndList();
    }
    Mesh *eye = eyeMesh;
    if (!eyes) eyeMesh = &empty;
    moskResetState(opaqueBlack);
    sceneSentinel(x);
    eyeMesh = eye;
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    return readPixels(picX, picY, picW, picH);
}

// Share of the picture within `tolerance` of colour c (0..1 channels).
double shareNear(const std::vector<Rgba> &px, const float c[3], int tolerance) {
    int n = 0;
    for (const Rgba &p : px) {
        int v[3] = {p.r, p.g, p.b}, far = 0;
        for (int a = 0; a < 3; a++)
            far += std::abs(v[a] - (int)std::lround(255.0f * c[a])) > tolerance;
        n += far == 0;
    }
    return (double)n / (double)px.size();
}

// Share of reddish pixels: red strong and above twice green and blue.
double redShare(const std::vector<Rgba> &px) {
    int n = 0;
    for (const Rgba &p : px) n += p.r > 120 && p.r > 2 * p.g && p.r > 2 * p.b;
    return (double)n / (double)px.size();
}

// Window positions of the five eyes' centres, with the scene's camera
// matrices current (the scene leaves them so).
void projectEyes(double out[5][2]) {
    static const double centres[5][3] = {{0, -1.97, 0.22},
                                         {-0.415, -1.8, 0.44},
                                         {0.415, -1.8, 0.44},
                                         {-0.325, -2.005, 0.06},
                                         {0.325, -2.005, 0.06}};
    glPushMatrix();
    glRotatef(180, 0, 0, 1);
    glTranslatef(0, 0, -0.5f);
    glRotatef(90, 1, 0, 0);
    double model[16], proj[16], z;
    int view[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    glGetIntegerv(GL_VIEWPORT, view);
    glPopMatrix();
    for (int e = 0; e < 5; e++) {
        gluProject(centres[e][0], centres[e][1], centres[e][2], model, proj, view, &out[e][0],
                   &out[e][1], &z);
        out[e][1] -= picY;
    }
}

TEST_F(SentinelGl, EyesSitInTheFigureAtTheirPlaces) {
    for (float x : {1.8f, 2.0f, 2.5f}) {
        std::vector<Rgba> with = renderScene(x, true);
        double eyes[5][2];
        projectEyes(eyes);
        std::vector<Rgba> without = renderScene(x, false);
        int changed = 0;
        double farthest = 0;
        for (int y = 0; y < picH; y++)
            for (int x2 = 0; x2 < picW; x2++) {
                const Rgba &a = with[(size_t)y * picW + x2], &b = without[(size_t)y * picW + x2];
                if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= 24) continue;
                changed++;
                double nearest = 1e9;
                for (const double *e : eyes)
                    nearest = std::fmin(nearest, std::hypot(x2 - e[0], y - e[1]));
                farthest = std::fmax(farthest, nearest);
            }
        // The eyes show (about 20 to 80 pixels across here), and nowhere else.
        EXPECT_GT(changed, picW * picH / 1000) << x;
        EXPECT_LT(farthest, 60.0) << x;
    }
}

TEST_F(SentinelGl, BackgroundShowsDownTheCorridorAndTheEndIsRed) {
    // Far along the corridor the fog meets the fill colour.
    for (float x : {1.5f, 2.0f, 2.5f, 2.8f}) {
        std::vector<Rgba> px = renderScene(x, true);
        EXPECT_GT(shareNear(px, sentinelView(x).background, 6), 0.03) << x;
    }
    // The closing zoom into the red-lit main eye.
    double middle = redShare(renderScene(2.0f, true)), end = redShare(renderScene(2.99f, true));
    // The middle socket looks up past the brow toward where the zoom ends,
    // so the eye's red is not half hidden behind bronze (0.13 when it was).
    EXPECT_GT(end, 0.22);
    EXPECT_GT(end, 5.0 * middle);
}

}  // namespace

namespace {

// One frame every 1/32 pattern over the whole window, each after a seek and
// checked for GL errors.
TEST(SentinelWalk, NoGlErrorsOverTheWindow) {
    ChildResult r = runVessels(
        {"--walk", "0.03125", "--walk-from", "16.5", "--walk-to", "18", "--size", "320x180"}, 300);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("frame at 16.5\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("frame at 17.9688\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("walked 48 frames"), std::string::npos) << r.out;
}

}  // namespace
