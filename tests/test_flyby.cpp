// Fly-by scene: the ships against a reference drawn by the same code with
// empty ship meshes (where they are, that they rise into view, that the
// haze and fog colour everything else), and the ships in the demo's own
// frames after the director's passes.
#include <GL/glu.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/mosk.h"
#include "harness.h"
#include "production/resources.h"
#include "production/scenes.h"

namespace {

// The picture area of the 640 x 480 test window (16:9 letterbox).
const int picX = 0, picY = 60, picW = 640, picH = 360;

using Flyby = ProductionTest;

struct Frame {
    std::vector<Rgba> px;  // picture area, bottom row first
    double ships[3][2];    // ship origins in picture pixels, y up
    const Rgba &at(int x, int y) const { return px[(size_t)y * picW + x]; }
};

double ease(double v, int power) {
    v = 1.0 - std::fmin(std::fmax(v, 0.0), 1.0);
    return 1.0 - std::pow(v, power);
}

// The ships' positions at scene time x.
void shipPositions(float x, double out[3][3]) {
    double p = ease(x - 0.235, 3), q = ease(x - 0.525, 2), r = ease(x - 0.05, 4);
    const double pos[3][3] = {{15.0 * x - 55.0, 1.7 * p - 0.7 - 15.0, 70.0},
                              {53.0 - 15.0 * x, 1.2 * q - 2.2 - 15.0, 75.0},
                              {0.0, 60.0 * r - 58.0 - 15.0, 53.0}};
    for (int i = 0; i < 3; i++)
        for (int k = 0; k < 3; k++) out[i][k] = pos[i][k];
}

// Draws the scene at x; with ships false the ship meshes are swapped for
// an empty one, so the rest of the frame is drawn by the same code.
Frame render(float x, bool ships) {
    static Mesh empty;
    if (!empty.displayList) {
        empty.displayList = glGenLists(1);
        glNewList(empty.displayList, GL_COMPILE);
        glEndList();
    }
    Mesh *hull = shipHullMesh, *fitting = shipFittingMesh;
    if (!ships) shipHullMesh = shipFittingMesh = &empty;
    moskResetState(opaqueBlack);
    sceneFlyby(x);
    shipHullMesh = hull;
    shipFittingMesh = fitting;
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    Frame f;
    f.px = readPixels(picX, picY, picW, picH);
    // The scene leaves its camera's matrices current.
    double model[16], proj[16], pos[3][3];
    int view[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    glGetIntegerv(GL_VIEWPORT, view);
    shipPositions(x, pos);
    for (int i = 0; i < 3; i++) {
        double wx, wy, wz;
        gluProject(pos[i][0], pos[i][1], pos[i][2], model, proj, view, &wx, &wy, &wz);
        f.ships[i][0] = wx - picX;
        f.ships[i][1] = wy - picY;
    }
    return f;
}

bool differs(const Rgba &a, const Rgba &b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24;
}

// Share of differing pixels in the columns within 25 pixels of x, and the
// highest row (y up) where one differs, -1 when none.
double bandDifference(const Frame &a, const Frame &b, double cx, int *top) {
    int n = 0, d = 0;
    *top = -1;
    for (int y = 0; y < picH; y++)
        for (int x = (int)cx - 25; x <= (int)cx + 25; x++) {
            if (x < 0 || x >= picW) continue;
            n++;
            if (differs(a.at(x, y), b.at(x, y))) {
                d++;
                *top = y;
            }
        }
    return n ? (double)d / n : 0.0;
}

// Mean colour of the pixels of f where `mask` is set (all when null).
void meanColourWhere(const Frame &f, const std::vector<bool> *mask, double out[3]) {
    double sum[3] = {0, 0, 0};
    int n = 0;
    for (int i = 0; i < picW * picH; i++) {
        if (mask && !(*mask)[i]) continue;
        sum[0] += f.px[i].r;
        sum[1] += f.px[i].g;
        sum[2] += f.px[i].b;
        n++;
    }
    for (int k = 0; k < 3; k++) out[k] = n ? sum[k] / n : 0;
}

// Pixels where the ships change the frame.
std::vector<bool> shipMask(const Frame &with, const Frame &without) {
    std::vector<bool> mask((size_t)picW * picH);
    for (int i = 0; i < picW * picH; i++) mask[i] = differs(with.px[i], without.px[i]);
    return mask;
}

TEST_F(Flyby, ShipsRiseIntoViewOverTheShells) {
    struct Case {
        float x;
        bool visible[3];
    } cases[] = {{0.02f, {true, true, false}},
                 {0.2f, {true, true, false}},
                 {1.0f, {true, true, true}},
                 {1.7f, {true, true, true}}};
    int lastTop[3] = {-1, -1, -1};
    for (const Case &c : cases) {
        Frame with = render(c.x, true), without = render(c.x, false);
        for (int i = 0; i < 3; i++) {
            int top;
            double share = bandDifference(with, without, with.ships[i][0], &top);
            if (c.visible[i]) {
                EXPECT_GT(share, 0.2) << "x " << c.x << " ship " << i;
            } else {
                EXPECT_EQ(share, 0.0) << "x " << c.x << " ship " << i;
            }
            // Each ship's top edge climbs up the picture.
            EXPECT_GE(top, lastTop[i]) << "x " << c.x << " ship " << i;
            lastTop[i] = top;
        }
        // Ships 1 and 2 cross the picture in opposite directions.
        EXPECT_GT(with.ships[0][0], picW / 2);
        EXPECT_LT(with.ships[1][0], picW / 2);
    }
    EXPECT_GT(lastTop[2], picH * 3 / 4);
}

TEST_F(Flyby, HazeAndFogColourTheFrame) {
    for (float x : {0.2f, 1.7f}) {
        Frame with = render(x, true), without = render(x, false);
        std::vector<bool> ships = shipMask(with, without);
        // Haze (0.2, 0.25, 0.3) and fogged shells: a pale blue-grey.
        double sky[3], hulls[3];
        meanColourWhere(without, nullptr, sky);
        EXPECT_GT(sky[2], sky[1]) << x;
        EXPECT_GT(sky[1], sky[0]) << x;
        for (int k = 0; k < 3; k++) {
            EXPECT_GT(sky[k], 40.0) << x;
            EXPECT_LT(sky[k], 150.0) << x;
        }
        // The rust-coloured hulls are fogged toward the haze at their
        // distance of about 120.
        meanColourWhere(with, &ships, hulls);
        EXPECT_GT(hulls[2], hulls[0] + 10.0) << x;
    }
}

double luminance(const Rgba &p) { return 0.299 * p.r + 0.587 * p.g + 0.114 * p.b; }

TEST_F(Flyby, DemoFramesShowTheShipsThroughThePasses) {
    std::string dir = makeTempDir();
    // From half a second (0.076 patterns) after the flash's peak at 16.
    for (float t : {16.08f, 16.2f, 16.3f, 16.45f}) {
        float x = 2.25f * (t - 15.7f);
        Frame with = render(x, true), without = render(x, false);
        std::vector<bool> ships = shipMask(with, without);
        char name[64];
        std::snprintf(name, sizeof name, "/flyby_%.2f.png", t);
        std::string out = dir + name;
        ChildResult r = runVessels({"--frame", std::to_string(t), "--out", out}, 120);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        Picture pic;
        ASSERT_TRUE(readPng(out, &pic)) << out;
        ASSERT_EQ(pic.w, picW);
        ASSERT_EQ(pic.h, picH);
        // Ship pixels against the other pixels of the rows the ships cover.
        double shipSum = 0, restSum = 0;
        int shipN = 0, restN = 0;
        for (int y = 0; y < picH; y++) {
            bool row = false;
            for (int x2 = 0; x2 < picW; x2++) row = row || ships[(size_t)y * picW + x2];
            if (!row) continue;
            for (int x2 = 0; x2 < picW; x2++) {
                double l = luminance(pic.at(x2, picH - 1 - y));
                if (ships[(size_t)y * picW + x2]) {
                    shipSum += l;
                    shipN++;
                } else {
                    restSum += l;
                    restN++;
                }
            }
        }
        ASSERT_GT(shipN, picW * picH / 20) << t;
        ASSERT_GT(restN, 0) << t;
        EXPECT_LT(shipSum / shipN, restSum / restN - 8.0) << t;
        unlink(out.c_str());
    }
    rmdir(dir.c_str());
}

// The flash on the beat at 16 strikes and falls: captured at 10 frames a
// second over its rise and tail, no more than half a second of frames has
// more than half its pixels clipped (luma 250 or more), and the strike is
// still there (some frame near the peak is bright).
TEST(FlybyFlash, StrikesAndFallsWithinHalfASecond) {
    const std::string dir = makeTempDir();
    ChildResult r = runVessels({"--capture", dir + "/", "--start", "15.8", "--end", "16.4", "--fps",
                                "10", "--size", "160x90"},
                               300);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    int frames = 0, run = 0, longest = 0;
    double brightest = 0;
    for (;; frames++) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame%06d.png", frames);
        Picture pic;
        if (!readPng(dir + name, &pic)) break;
        long clipped = 0;
        double sum = 0;
        for (const Rgba &p : pic.px) {
            const double l = luminance(p);
            clipped += l >= 249.5;
            sum += l;
        }
        run = clipped * 2 > (long)pic.px.size() ? run + 1 : 0;
        longest = std::max(longest, run);
        brightest = std::max(brightest, sum / pic.px.size());
        unlink((dir + name).c_str());
    }
    unlink((dir + "/audio.wav").c_str());
    rmdir(dir.c_str());
    EXPECT_GE(frames, 35);
    EXPECT_LE(longest, 5);
    EXPECT_GT(brightest, 150.0);
}

}  // namespace
