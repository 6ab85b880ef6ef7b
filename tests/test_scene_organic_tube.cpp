// Organic tube: the camera on both sides of the cut, the splatter's time,
// the wound tube and how its segments join, the debris box, the figure's
// light, and frames: the tube keeps no trace of earlier frames, the compo
// variant has no debris, the figure shows after the cut; a GL-clean walk.
#include <cmath>
#include <string>
#include <vector>

#include "engine/mosk.h"
#include "harness.h"
#include "production/debris_field.h"
#include "production/organic_tube.h"
#include "production/resources.h"
#include "production/scenes.h"
#include "production/splatter_overlay.h"

namespace {

const float pi = 3.14159265358979f;

TEST(TubeView, CameraAroundTheCut) {
    struct Case {
        float x;
        int f;
        float eye[3], target[3];
        float roll, fov, fogEnd;
        float tolerance;
    } cases[] = {
        // The first frame: on the circle of radius 0.95, looking down the axis.
        {0.0f, 0, {0.0f, 0.95f, 3.0f}, {0.0f, 0.0f, 5.0f}, 0.0f, 85.0f, 16.0f, 1e-5f},
        // Just before the cut, and the cut itself.
        {3.99999f,
         0,
         {0.0f, 0.95f, 3.0f},
         {-0.0386f, 0.0f, 5.625f},
         22.5f,
         80.625f,
         15.625f,
         2e-4f},
        {4.0f, 1, {0.0f, 0.25f, 5.025f}, {0.0f, 0.0375f, 4.5f}, -12.0f, 80.625f, 15.625f, 1e-5f},
        // Off the axis once v reaches 1; the target's depth starts to move at 5.
        {5.0f,
         1,
         {1.05f * std::sin(2.1f * pi), 0.65f * std::cos(1.4f * pi), 4.725f},
         {0.15f * 1.05f * std::sin(2.1f * pi), 0.15f * 0.65f * std::cos(1.4f * pi), 4.5f},
         -5.0f,
         75.0f - 70.0f * std::pow(5.0f / 8.0f, 4.0f),
         16.0f - 6.0f * std::pow(5.0f / 8.0f, 4.0f),
         1e-4f},
    };
    for (const Case &c : cases) {
        TubeView v = organicTubeView(c.x, c.f);
        for (int a = 0; a < 3; a++) {
            EXPECT_NEAR(v.camera.eye[a], c.eye[a], c.tolerance) << c.x << " eye " << a;
            EXPECT_NEAR(v.camera.target[a], c.target[a], c.tolerance) << c.x << " target " << a;
        }
        EXPECT_NEAR(v.camera.roll, c.roll, 100.0f * c.tolerance) << c.x;
        EXPECT_NEAR(v.camera.fov, c.fov, 100.0f * c.tolerance) << c.x;
        EXPECT_NEAR(v.fogEnd, c.fogEnd, 100.0f * c.tolerance) << c.x;
        EXPECT_EQ(v.camera.nearClip, 0.03f);
        EXPECT_EQ(v.camera.farClip, 1000.0f);
        EXPECT_EQ(v.camera.up[1], 1.0f);
        EXPECT_EQ(v.camera.shiftX, 0.0f);
    }
    // Toward the end the lens narrows to about 5 degrees.
    EXPECT_NEAR(organicTubeView(7.9999f, 1).camera.fov, 5.0f, 1e-2f);
}

TEST(TubeSplatter, FirstFrameDrawsOnlyTheStripesAndTheFullSplatter) {
    float tau = tubeSplatterTime(0.0f);
    EXPECT_EQ(tau, -0.025f);
    SplatterSprite s[splatterMaxSprites];
    ASSERT_EQ(splatterSprites(tau, s), 3);
    EXPECT_EQ(s[0].texture, dataOverlayTexture);
    EXPECT_EQ(s[1].texture, bligsplatter2Texture);
    EXPECT_EQ(s[2].texture, dataOverlayTexture);
}

TEST(TubeSplatter, TimeIsTheExactDifferenceRoundedOnce) {
    // A single-precision subtraction of 0.025f is off by up to an ulp of
    // 0.025 for small x; the scene's value is the nearest float.
    int differs = 0;
    for (int n = 0; n < 4000; n++) {
        float x = 0.001f * (float)n;
        float tau = tubeSplatterTime(x);
        double exact = (double)x - 0.025;
        float below = std::nextafter(tau, -1.0f), above = std::nextafter(tau, 1.0f);
        EXPECT_LE(std::fabs((double)tau - exact), std::fabs((double)below - exact)) << x;
        EXPECT_LE(std::fabs((double)tau - exact), std::fabs((double)above - exact)) << x;
        differs += tau != x - 0.025f;
    }
    EXPECT_GT(differs, 0);
}

struct Tube {
    std::vector<float> positions = std::vector<float>(3 * tubeVertexCount);
    std::vector<float> texCoords = std::vector<float>(3 * tubeVertexCount);
};

Tube reshaped(float phase) {
    Tube t;
    for (int n = 0; n < 3 * tubeVertexCount; n++) t.texCoords[n] = 7.0f;  // s and r must stay
    reshapeTube(phase, tubeBasePositions, tubeBaseTexCoords, t.positions.data(),
                t.texCoords.data());
    return t;
}

using TubeGl = ProductionTest;

TEST_F(TubeGl, RowsAreWoundRingsAndTheTextureCrawls) {
    for (float phase : {0.0f, 0.37f, 3.71f, 10.0f}) {
        Tube t = reshaped(phase);
        float crawl = phase - std::floor(phase);
        for (int i = 0; i < tubeRows; i++) {
            float theta = pi * phase + 2.0f * pi * i / 32.0f;
            float cx = 0.375f * std::sin(theta), cz = 0.375f * std::cos(theta);
            for (int k = 0; k < tubeColumns; k++) {
                int n = 3 * (tubeColumns * i + k);
                const float *p = &t.positions[n];
                EXPECT_NEAR(std::hypot(p[0] - cx, p[2] - cz), 1.75f, 1e-5f) << phase << " " << i;
                EXPECT_EQ(p[1], tubeBasePositions[n + 1]);
                EXPECT_NEAR(t.texCoords[n + 1], 2.0f * i / 32.0f - crawl, 1e-6f) << phase;
                EXPECT_EQ(t.texCoords[n], 7.0f);
                EXPECT_EQ(t.texCoords[n + 2], 7.0f);
            }
        }
    }
}

// Window-independent: the modelview of segment s applied to a point.
void segmentPoint(int s, float x, const float *p, double out[3]) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    applyTubeSegment(s, x);
    double m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    glPopMatrix();
    for (int a = 0; a < 3; a++)
        out[a] = m[a] * p[0] + m[4 + a] * p[1] + m[8 + a] * p[2] + m[12 + a];
}

TEST_F(TubeGl, SegmentsJoinInPositionAndTexture) {
    for (float x : {0.0f, 1.3f, 4.0f, 7.9f}) {
        float phase = organicTubeView(x, x >= 4.0f).phase;
        Tube t = reshaped(phase);
        for (int s = 0; s + 1 < tubeSegmentCount; s++)
            for (int k = 0; k < tubeColumns; k++) {
                // Row 32 of segment s + 1 lies on row 0 of segment s.
                int first = 3 * k, last = 3 * (tubeColumns * 32 + k);
                double a[3], b[3];
                segmentPoint(s, x, &t.positions[first], a);
                segmentPoint(s + 1, x, &t.positions[last], b);
                for (int c = 0; c < 3; c++)
                    EXPECT_NEAR(a[c], b[c], 2e-5) << x << " " << s << " " << k;
                float dt = t.texCoords[last + 1] - t.texCoords[first + 1];
                EXPECT_NEAR(dt, std::round(dt), 1e-6f) << x;
                EXPECT_EQ(t.texCoords[last], t.texCoords[first]);
            }
        // The five segments cover z = -9.6 .. 38.4 after the 0.3 scale.
        double lo[3], hi[3];
        segmentPoint(0, x, &t.positions[3 * tubeColumns * 32], lo);
        segmentPoint(4, x, &t.positions[0], hi);
        EXPECT_NEAR(lo[2], -9.6, 1e-4);
        EXPECT_NEAR(hi[2], 38.4, 1e-4);
    }
}

TEST(DebrisField, PiecesStayInTheBoxAroundTheEye) {
    const float drift[3] = {0.0f, 0.0f, -13.0f}, box[3] = {0.1f, 0.1f, 0.25f};
    const float eyes[][3] = {{0.0f, 0.95f, 3.0f}, {0.3f, -0.2f, 4.8f}, {-12.5f, 7.0f, 431.0f}};
    float largestK = 0.0f;
    for (const float *eye : eyes)
        for (float t = 0.0f; t < 8.0f; t += 0.37f)
            for (int i = 0; i < debrisFieldPieces; i++) {
                DebrisPiece p = debrisPiece(i, t, eye, drift, box, 1.5f);
                for (int a = 0; a < 3; a++)
                    ASSERT_LE(std::fabs(p.position[a] - eye[a]), 10.0f * box[a] + 1e-4f) << i;
                largestK = std::fmax(largestK, std::fabs(p.position[2] - eye[2]) / 10.0f);
                // Shrunk toward the box's ends, never turned inside out;
                // at most 0.1 (1 + 2.04) 2 0.3 with the spin grown by t = 8.
                EXPECT_GE(p.scale, 0.0f) << i;
                EXPECT_LT(p.scale, 0.183f) << i;
            }
    EXPECT_LE(largestK, 0.25f + 1e-5f);
    EXPECT_GT(largestK, 0.2f);
}

TEST(DebrisField, MovingTheEyeByTheBoxMovesEveryPieceWithIt) {
    const float drift[3] = {0.0f, 0.0f, -13.0f}, box[3] = {0.1f, 0.1f, 0.25f};
    const float eye[3] = {0.2f, 0.5f, 3.0f}, moved[3] = {0.2f, 0.5f, 23.0f};
    for (int i = 0; i < debrisFieldPieces; i++) {
        DebrisPiece a = debrisPiece(i, 2.5f, eye, drift, box, 1.5f);
        DebrisPiece b = debrisPiece(i, 2.5f, moved, drift, box, 1.5f);
        EXPECT_NEAR(b.position[2] - a.position[2], 20.0f, 1e-4f) << i;
        EXPECT_NEAR(b.scale, a.scale, 1e-6f) << i;
    }
}

TEST(FigureLight, CompoKeepsWhiteFinalCarriesALightVector) {
    for (float x : {4.0f, 5.3f, 7.9f}) {
        float compo[3], final[3];
        figureLightColour(x, false, compo);
        figureLightColour(x, true, final);
        for (float c : compo) EXPECT_EQ(c, 1.0f);
        EXPECT_NEAR(final[0], 0.5f + 0.1f * std::sin(2.0f * pi * x), 1e-5f);
        EXPECT_NEAR(final[1], 0.5f + 0.1f * std::cos(3.0f * pi * x), 1e-5f);
        EXPECT_EQ(final[2], 0.0f);
    }
}

// The picture area of the 640 x 480 test window (16:9 letterbox).
const int picX = 0, picY = 60, picW = 640, picH = 360;

std::vector<Rgba> renderScene(float x) {
    moskResetState(opaqueBlack);
    sceneOrganicTube(x, 1, x >= 4.0f ? 1 : 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << x;
    return readPixels(picX, picY, picW, picH);
}

// Renders with *slot replaced by an empty mesh.
std::vector<Rgba> renderWithout(Mesh **slot, float x) {
    static Mesh empty;
    if (!empty.displayList) {
        empty.displayList = glGenLists(1);
        glNewList(empty.displayList, GL_COMPILE);
        glEndList();
    }
    Mesh *kept = *slot;
    *slot = &empty;
    std::vector<Rgba> px = renderScene(x);
    *slot = kept;
    return px;
}

// Pixels whose colour differs by more than `tolerance` (sum of channels).
int changedPixels(const std::vector<Rgba> &a, const std::vector<Rgba> &b, int tolerance) {
    int n = 0;
    for (size_t i = 0; i < a.size(); i++)
        n += std::abs(a[i].r - b[i].r) + std::abs(a[i].g - b[i].g) + std::abs(a[i].b - b[i].b) >
             tolerance;
    return n;
}

TEST_F(TubeGl, EarlierFramesLeaveNoTraceOnTheTube) {
    // Seeks back and forth, a loop back from the end, and the first frame.
    std::vector<Rgba> fresh = renderScene(2.5f);
    for (float before : {0.0f, 6.0f, 7.99f, 2.5f, 1.2f}) {
        renderScene(before);
        std::vector<Rgba> again = renderScene(2.5f);
        EXPECT_EQ(changedPixels(fresh, again, 0), 0) << before;
    }
    // The mesh holds the tube of the last frame drawn, built from the copies.
    Tube want = reshaped(organicTubeView(2.5f, 0).phase);
    for (int n = 0; n < 3 * tubeVertexCount; n++) {
        ASSERT_EQ(wavyTubeMesh->positions[n], want.positions[n]) << n;
        if (n % 3 == 1) {
            ASSERT_EQ(wavyTubeMesh->texCoords[n], want.texCoords[n]) << n;
        }
    }
}

TEST_F(TubeGl, DebrisOnlyInTheFinalVariant) {
    const int finalVersion = screenInfo.finalVersion;
    for (int variant : {1, 0}) {
        screenInfo.finalVersion = variant;
        int changed = 0;
        for (float x : {0.5f, 2.0f, 5.0f}) {
            std::vector<Rgba> all = renderScene(x);
            Mesh *kept[2] = {debrisMeshB, debrisMeshC};
            debrisMeshB = debrisMeshA;
            debrisMeshC = debrisMeshA;
            changed += changedPixels(all, renderWithout(&debrisMeshA, x), 24);
            debrisMeshB = kept[0];
            debrisMeshC = kept[1];
        }
        if (variant) {
            EXPECT_GT(changed, 200);
        } else {
            EXPECT_EQ(changed, 0);
        }
    }
    screenInfo.finalVersion = finalVersion;
}

// Mean colour of a rectangle of a picture read back (rows bottom-up).
void mean(const std::vector<Rgba> &px, int x0, int y0, int w, int h, double out[3]) {
    out[0] = out[1] = out[2] = 0;
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++) {
            const Rgba &p = px[(size_t)y * picW + x];
            out[0] += p.r, out[1] += p.g, out[2] += p.b;
        }
    for (int a = 0; a < 3; a++) out[a] /= (double)w * h;
}

TEST_F(TubeGl, FleshyWallsAroundABlueHazeDownTheTube) {
    for (float x : {0.25f, 1.5f, 3.0f}) {
        std::vector<Rgba> px = renderScene(x);
        // Near walls along the right edge: reddish flesh, neither black nor fog.
        double wall[3];
        mean(px, picW - 80, 40, 60, picH - 80, wall);
        EXPECT_GT(wall[0], wall[1] + 15) << x;
        EXPECT_GT(wall[0], wall[2]) << x;
        EXPECT_GT(wall[0], 60) << x;
        // The walls are lit unevenly: bumps, creases and glints.
        double sum = 0, sum2 = 0;
        int n = 0;
        for (int y = 40; y < picH - 40; y++)
            for (int i = picW - 80; i < picW - 20; i++) {
                double l = px[(size_t)y * picW + i].r;
                sum += l, sum2 += l * l, n++;
            }
        double spread = std::sqrt(sum2 / n - (sum / n) * (sum / n));
        EXPECT_GT(spread, 8.0) << x;
    }
}

TEST_F(TubeGl, FigureHangsInTheTubeAfterTheCut) {
    for (float x : {4.0f, 5.5f}) {
        std::vector<Rgba> all = renderScene(x);
        int changed = changedPixels(all, renderWithout(&sentinelMesh, x), 24);
        EXPECT_GT(changed, picW * picH / 20) << x;
    }
    // Before the cut the figure is not drawn.
    std::vector<Rgba> before = renderScene(3.9f);
    EXPECT_EQ(changedPixels(before, renderWithout(&sentinelMesh, 3.9f), 0), 0);
}

// One frame every 1/32 pattern over the whole window, each after a seek and
// checked for GL errors; the compo variant (its own tube images, no damaged
// figure texture, no debris) more coarsely.
TEST(TubeWalk, NoGlErrorsOverTheWindow) {
    ChildResult r = runVessels(
        {"--walk", "0.03125", "--walk-from", "23", "--walk-to", "27", "--size", "320x180"}, 500);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("frame at 23\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("frame at 26.9688\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("walked 128 frames"), std::string::npos) << r.out;
    r = runVessels(
        {"--compo", "--walk", "0.125", "--walk-from", "23", "--walk-to", "27", "--size", "320x180"},
        300);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("walked 32 frames"), std::string::npos) << r.out;
}

}  // namespace
