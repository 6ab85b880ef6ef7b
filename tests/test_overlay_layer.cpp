// Overlay layer: the growth state across frames (light mode, resets on
// early and backward times, the first stem and its branching, the branching
// rules, point halving, segment compaction, the focus lag) on the real GL
// window with the real resources, and the grown plant against a fresh stem
// in frames rendered by the demo.
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/mosk.h"
#include "harness.h"
#include "production/overlay_layer.h"
#include "production/resources.h"

namespace {

BranchingGrowth &growth = overlayLayer.growth;

class OverlayLayer : public ProductionTest {
protected:
    void SetUp() override { resetOverlayLayer(); }
};

// One frame of the layer on a fresh GL state.
void frame(float a, float b, int full) {
    moskResetState(opaqueBlack);
    drawOverlayLayer(a, b, full);
    ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// The smallest local time whose growth time reaches tau.
float timeFor(double tau) {
    float lo = 0.0f, hi = 4.0f;
    while (std::nextafter(lo, hi) < hi) {
        float mid = lo + (hi - lo) * 0.5f;
        if (mid <= lo || mid >= hi) break;
        (layerGrowthTime(mid) >= tau ? hi : lo) = mid;
    }
    return hi;
}

// Every word of the layer's state and the shared random generator.
struct Snapshot {
    std::vector<unsigned char> bytes;
    static Snapshot take() {
        Snapshot s;
        auto add = [&](const void *p, size_t n) {
            const unsigned char *c = (const unsigned char *)p;
            s.bytes.insert(s.bytes.end(), c, c + n);
        };
        add(&overlayLayer, sizeof overlayLayer);
        add(&randState, sizeof randState);
        return s;
    }
};

void expectResetState() {
    EXPECT_EQ(growth.head, 0);
    EXPECT_EQ(growth.last, 0);
    EXPECT_EQ(growth.first, 0);
    EXPECT_EQ(growth.flowers.count, 0);
    const GrowthSegment &s = growth.segments[0];
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(s.start[k], 0.0);
        EXPECT_EQ(s.direction[k], k == 1 ? 1.0 : 0.0);
        EXPECT_EQ(overlayLayer.focus[k], 0.0);
        EXPECT_EQ(overlayLayer.target[k], 0.0);
        EXPECT_EQ(overlayLayer.previousTarget[k], 0.0);
    }
    EXPECT_EQ(s.spare, 0.0);
    EXPECT_EQ(s.length, 0.0);
    EXPECT_EQ(s.birth, 1000.0);
    EXPECT_EQ(s.fullLength, 50.0);
    EXPECT_EQ(s.childCount, 0);
    EXPECT_EQ(s.lastBranch, 0.0);
    EXPECT_EQ(overlayLayer.retargetTime, 0.0);
}

// Grows the layer over a run of frames up to local time `until`.
void grow(float until) {
    for (float a = 0.03f; a <= until; a += 0.005f) frame(a, 3.0f, 1);
}

// A single full-grown head segment at growth time tau of local time a.
float fullGrownHeadAt(double tauWanted, double *tau) {
    float a = timeFor(tauWanted);
    *tau = layerGrowthTime(a);
    growth.segments[0].birth = *tau - 5000.0;
    return a;
}

TEST_F(OverlayLayer, LightModeChangesNoState) {
    grow(0.3f);
    ASSERT_GT(growth.last, 5);
    ASSERT_GT(growth.flowers.count, 0);
    Snapshot before = Snapshot::take();
    // Forward, backward and before the first segment's birth.
    for (float a : {0.31f, 0.1f, 0.0f, 0.02f}) {
        frame(a, 3.0f, 0);
        EXPECT_TRUE(Snapshot::take().bytes == before.bytes) << "a = " << a;
    }
}

TEST_F(OverlayLayer, EarlyTimeResetsAndDrawsOnlyTheShells) {
    grow(0.2f);
    ASSERT_GT(growth.last, 0);
    ASSERT_LT(layerGrowthTime(0.02f), 1000.0);
    // The same shells around the same focus with and without the growth.
    frame(0.02f, 3.0f, 0);
    std::vector<Rgba> light = readPixels(0, 0, 640, 480);
    int lightTriangles = triangleCount;
    frame(0.02f, 3.0f, 1);
    std::vector<Rgba> full = readPixels(0, 0, 640, 480);
    EXPECT_EQ(triangleCount, lightTriangles);
    EXPECT_EQ(std::memcmp(light.data(), full.data(), light.size() * sizeof(Rgba)), 0);
    expectResetState();
    // From the reset state an early frame resets again.
    frame(0.01f, 3.0f, 1);
    expectResetState();
}

TEST_F(OverlayLayer, BackwardTimeResets) {
    grow(0.3f);
    ASSERT_GT(growth.last, 5);
    frame(0.1f, 3.0f, 1);
    expectResetState();
    // It then grows again from the fresh stem.
    frame(timeFor(1500.0), 3.0f, 1);
    EXPECT_EQ(growth.last, 0);
    EXPECT_GT(growth.segments[0].length, 0.0);
}

TEST_F(OverlayLayer, FirstStemReachesFiftyAndBranchesAsTheHead) {
    float a = timeFor(1500.0);
    frame(a, 3.0f, 1);
    EXPECT_NEAR(growth.segments[0].length, (layerGrowthTime(a) - 1000.0) * 0.05, 1e-9);
    frame(timeFor(2000.0) - 1e-6f, 3.0f, 1);
    EXPECT_LT(growth.segments[0].length, 50.0);
    EXPECT_EQ(growth.last, 0);

    a = timeFor(2000.0);
    double tau = layerGrowthTime(a);
    frame(a, 3.0f, 1);
    const GrowthSegment &stem = growth.segments[0], &child = growth.segments[1];
    EXPECT_EQ(stem.length, 50.0);
    EXPECT_EQ(stem.childCount, 1);
    EXPECT_EQ(stem.lastBranch, tau);
    ASSERT_EQ(growth.last, 1);
    EXPECT_EQ(growth.head, 1);
    EXPECT_EQ(child.start[0], 0.0);
    EXPECT_EQ(child.start[1], 45.0);
    EXPECT_EQ(child.start[2], 0.0);
    EXPECT_EQ(child.birth, tau);
    EXPECT_EQ(child.length, 0.0);
    EXPECT_EQ(child.childCount, 0);
    EXPECT_GE(child.fullLength, 10.0);
    EXPECT_LE(child.fullLength, 60.0);
    EXPECT_NEAR(std::hypot(child.direction[0], child.direction[1], child.direction[2]), 1.0, 1e-12);
    EXPECT_GT(child.direction[1], 0.0);
    // The branch's points: its start, then at most 15 within 10 of it.
    ASSERT_GE(growth.flowers.count, 1);
    ASSERT_LE(growth.flowers.count, 16);
    EXPECT_EQ(growth.flowers.positions[1], 45.0f);
    for (int p = 1; p < growth.flowers.count; p++)
        for (int k = 0; k < 3; k++)
            EXPECT_LE(std::fabs(growth.flowers.positions[3 * p + k] - (float)child.start[k]),
                      10.0f);

    // The new head branches once it is full grown, 90 % along itself.
    GrowthSegment parent = child;
    frame(timeFor(tau + 1000.0), 3.0f, 1);
    EXPECT_EQ(growth.segments[1].childCount, 1);
    ASSERT_NE(growth.head, 1);
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(growth.segments[growth.head].start[k],
                    parent.start[k] + parent.direction[k] * parent.fullLength * 0.9, 1e-9);
}

TEST_F(OverlayLayer, HeadBranchesAtMostThreeTimesAndOncePer200) {
    struct Case {
        int childCount;
        double sinceLastBranch;
        bool branches;
    } cases[] = {{3, 10000, false}, {2, 10000, true}, {0, 150, false},
                 {0, 200, false},   {0, 201, true},   {1, 10000, true}};
    for (const Case &c : cases) {
        resetOverlayLayer();
        double tau;
        float a = fullGrownHeadAt(20000.0, &tau);
        growth.segments[0].childCount = c.childCount;
        growth.segments[0].lastBranch = tau - c.sinceLastBranch;
        frame(a, 3.0f, 1);
        EXPECT_EQ(growth.last, c.branches ? 1 : 0) << c.childCount << " " << c.sinceLastBranch;
        EXPECT_EQ(growth.segments[0].childCount, c.childCount + (c.branches ? 1 : 0));
    }
}

TEST_F(OverlayLayer, OtherSegmentsBranchOnlyAtAMiddleDistanceFromTheHead) {
    struct Case {
        double distance;
        bool mayBranch;
    } cases[] = {{10.0, false}, {50.0, true}, {200.0, false}};
    for (const Case &c : cases) {
        resetOverlayLayer();
        // Segment 0 is full grown; segment 1, the head, never branches.
        growth.segments[1] = growth.segments[0];
        growth.segments[1].start[0] = c.distance;
        growth.segments[1].childCount = 3;
        growth.head = growth.last = 1;
        for (int n = 0; n < 200 && growth.segments[0].childCount == 0; n++)
            frame(0.1f + 0.01f * (float)n, 3.0f, 1);
        EXPECT_EQ(growth.segments[0].childCount > 0, c.mayBranch) << c.distance;
    }
}

TEST_F(OverlayLayer, FullPointArrayDropsItsOlderHalf) {
    for (int before : {34960, 34959}) {
        resetOverlayLayer();
        double tau;
        float a = fullGrownHeadAt(20000.0, &tau);
        for (int p = 0; p < before; p++) {
            growth.flowers.positions[3 * p] = (float)p;
            growth.flowers.positions[3 * p + 1] = -(float)p;
            growth.flowers.positions[3 * p + 2] = 0.5f * (float)p;
        }
        growth.flowers.count = before;
        frame(a, 3.0f, 1);
        ASSERT_EQ(growth.last, 1);
        int kept = before == 34960 ? 17479 : before, from = before == 34960 ? 17480 : 0;
        EXPECT_GE(growth.flowers.count, kept + 1);
        EXPECT_LE(growth.flowers.count, kept + 16);
        EXPECT_LE(growth.flowers.count, growthFlowerCapacity);
        bool inOrder = true;
        for (int p = 0; p < kept; p++)
            inOrder = inOrder && growth.flowers.positions[3 * p] == (float)(from + p) &&
                      growth.flowers.positions[3 * p + 1] == -(float)(from + p);
        EXPECT_TRUE(inOrder) << before;
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(growth.flowers.positions[3 * kept + k], (float)growth.segments[1].start[k])
                << before;
    }
}

// Segments 0 .. last, all full grown and done branching but the head;
// spare holds the index so moves can be traced.
void fillSegments(int last, int head, int first, double tau) {
    for (int i = 0; i <= last; i++) {
        GrowthSegment &s = growth.segments[i];
        s = GrowthSegment{};
        s.direction[1] = 1.0;
        s.spare = i;
        s.birth = tau - 5000.0;
        s.fullLength = 10.0;
        s.childCount = i == head ? 0 : 3;
    }
    growth.last = last;
    growth.head = head;
    growth.first = first;
}

TEST_F(OverlayLayer, SegmentsMoveToTheFrontPastTheLimit) {
    struct Case {
        int last, head, headChildren;
        int newLast, newHead, newFirst, firstMoved;  // firstMoved: spare of segment 0 after
    } cases[] = {
        // The head branches to 3498: the newest 1751 move to the front.
        {3497, 3497, 0, 1750, 1750, 0, 1748},
        // An old head is kept with everything after it.
        {3498, 100, 3, 3398, 0, 0, 100},
        // At 3497 without a branch nothing moves.
        {3497, 3497, 3, 3497, 3497, 1747, 0},
    };
    for (const Case &c : cases) {
        resetOverlayLayer();
        float a = timeFor(50000.0);
        double tau = layerGrowthTime(a);
        fillSegments(c.last, c.head, c.last - 1750 < c.head ? c.last - 1750 : c.head, tau);
        growth.segments[c.head].childCount = c.headChildren;
        frame(a, 3.0f, 1);
        EXPECT_EQ(growth.last, c.newLast) << c.last << " " << c.head;
        EXPECT_EQ(growth.head, c.newHead) << c.last << " " << c.head;
        EXPECT_EQ(growth.first, c.newFirst) << c.last << " " << c.head;
        EXPECT_EQ(growth.segments[0].spare, c.firstMoved);
        int moved = c.newFirst == 0 ? c.firstMoved : 0;
        bool inOrder = true;
        for (int i = 0; i <= c.last - moved && i <= growth.last; i++)
            inOrder = inOrder && growth.segments[i].spare == (double)(moved + i);
        EXPECT_TRUE(inOrder) << c.last << " " << c.head;
    }
}

TEST_F(OverlayLayer, FocusFollowsItsGoalBySixteenthPerFrame) {
    float a = timeFor(5000.0);
    overlayLayer.retargetTime = layerGrowthTime(a);
    overlayLayer.previousTarget[0] = 32.0;
    overlayLayer.target[0] = 1000.0;
    frame(a, 3.0f, 1);
    EXPECT_DOUBLE_EQ(overlayLayer.focus[0], 2.0);
    frame(a, 3.0f, 1);
    EXPECT_DOUBLE_EQ(overlayLayer.focus[0], (32.0 + 15.0 * 2.0) / 16.0);
    EXPECT_EQ(overlayLayer.focus[1], 0.0);
    // Half way through the slide the goal is the middle of the two targets.
    overlayLayer.retargetTime = layerGrowthTime(a) - 1000.0;
    double focus = overlayLayer.focus[0];
    frame(a, 3.0f, 1);
    EXPECT_DOUBLE_EQ(overlayLayer.focus[0], ((32.0 + 1000.0) / 2.0 + 15.0 * focus) / 16.0);
}

// The leaves of one segment through GL feedback: eight blades turned by
// 22.5 degrees about the segment's axis through its start, each a strip of
// five vertex pairs from the start to a point at the tip.
TEST_F(OverlayLayer, SegmentLeavesAreEightBladesAboutTheAxis) {
    GrowthSegment s{};
    const double start[3] = {1, 2, 3}, dir[3] = {0, 0.6, 0.8}, L = 10;
    for (int k = 0; k < 3; k++) {
        s.start[k] = start[k];
        s.direction[k] = dir[k];
    }
    s.length = L;
    // Where the corners belong: side vector w turned by 22.5 k about the
    // axis (right-handed, as glRotate), pair j at o = j / 4.
    double w[3] = {dir[1] + dir[2], dir[0] + dir[2], dir[0] + dir[1]};
    double wl = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    for (double &c : w) c /= wl;
    const double cross[3] = {dir[1] * w[2] - dir[2] * w[1], dir[2] * w[0] - dir[0] * w[2],
                             dir[0] * w[1] - dir[1] * w[0]};
    const double dot = dir[0] * w[0] + dir[1] * w[1] + dir[2] * w[2];
    std::vector<std::array<double, 3>> expected;
    for (int k = 0; k < 8; k++) {
        double t = k * M_PI / 8, side[3];
        for (int c = 0; c < 3; c++)
            side[c] =
                w[c] * std::cos(t) + cross[c] * std::sin(t) + dir[c] * dot * (1 - std::cos(t));
        for (int j = 0; j <= 4; j++) {
            double o = j / 4.0, along = (1 - (1 - o) * (1 - o)) * L;
            double h = (3 * std::sin(o * o * M_PI) + (1 - o) * (1 - o)) * L * 0.05;
            for (double sign : {-1.0, 1.0})
                expected.push_back({start[0] + along * dir[0] + sign * h * side[0],
                                    start[1] + along * dir[1] + sign * h * side[1],
                                    start[2] + along * dir[2] + sign * h * side[2]});
        }
    }

    moskResetState(opaqueBlack);
    glDisable(GL_CULL_FACE);
    // Identity modelview and an ortho box of +-32 on a 64-pixel viewport:
    // feedback coordinates are world coordinates shifted by 32.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-32, 32, -32, 32, -32, 32);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, 64, 64);
    std::vector<GLfloat> buffer(65536);
    glFeedbackBuffer((GLsizei)buffer.size(), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    drawSegmentLeaves(&s);
    int n = glRenderMode(GL_RENDER);
    ASSERT_GT(n, 0);
    std::vector<bool> hit(expected.size());
    int vertices = 0, misplaced = 0;
    for (int i = 0; i < n;) {
        ASSERT_EQ((int)buffer[i++], GL_POLYGON_TOKEN);
        int count = (int)buffer[i++];
        for (int c = 0; c < count; c++, i += 3, vertices++) {
            double v[3] = {buffer[i] - 32.0, buffer[i + 1] - 32.0, 32.0 - 64.0 * buffer[i + 2]};
            bool found = false;
            for (size_t e = 0; e < expected.size(); e++)
                if (std::fabs(v[0] - expected[e][0]) + std::fabs(v[1] - expected[e][1]) +
                        std::fabs(v[2] - expected[e][2]) <
                    1e-3)
                    hit[e] = found = true;
            misplaced += !found;
        }
    }
    EXPECT_EQ(misplaced, 0);
    // Eight blades of four quads, at least two triangles each.
    EXPECT_GE(vertices, 8 * 4 * 2 * 3);
    for (size_t e = 0; e < expected.size(); e++) EXPECT_TRUE(hit[e]) << e;
}

double luminance(const Rgba &p) { return 0.299 * p.r + 0.587 * p.g + 0.114 * p.b; }

// Pixels at least `by` brighter in `a` than in `b`.
int brighterPixels(const Picture &a, const Picture &b, double by) {
    int n = 0;
    for (int y = 0; y < a.h; y++)
        for (int x = 0; x < a.w; x++) n += luminance(a.at(x, y)) > luminance(b.at(x, y)) + by;
    return n;
}

// The layer alone from 46.5: played from there it has grown into a plant
// by 47.5; seeking straight to 47.5 starts it over from one stem. A small
// picture keeps the 197 played frames quick.
TEST(OverlayLayerFrames, PlayedFramesShowTheGrownPlantASeekAFreshStem) {
    std::string dir = makeTempDir(), grown = dir + "/grown.png", fresh = dir + "/fresh.png";
    ChildResult r =
        runVessels({"--from", "46.5", "--frame", "47.5", "--size", "320x180", "--out", grown}, 300);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = runVessels({"--frame", "47.5", "--size", "320x180", "--out", fresh}, 120);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Picture g, f;
    ASSERT_TRUE(readPng(grown, &g));
    ASSERT_TRUE(readPng(fresh, &f));
    // The grown plant lights far more of the picture than the fresh stem
    // does; grain (drawn from the frame's time) and title are the same in
    // both, so the fresh stem may well lie inside the plant's light.
    const int grownOnly = brighterPixels(g, f, 40), freshOnly = brighterPixels(f, g, 40);
    EXPECT_GT(grownOnly, 3 * freshOnly) << grownOnly << " vs " << freshOnly;
    EXPECT_GT(grownOnly, g.w * g.h / 100);
    unlink(grown.c_str());
    unlink(fresh.c_str());
    rmdir(dir.c_str());
}

}  // namespace
