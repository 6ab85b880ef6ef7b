// Opening particle tunnel: the values its code works out (gathering start,
// box scale, sprite rows, the text band's reads), the particle positions it
// keeps between frames across seeks and loops, its pictures, and its window
// of the timeline without GL errors.
#include <GL/glu.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/mosk.h"
#include "harness.h"
#include "production/opening_tunnel.h"
#include "production/resources.h"
#include "production/scenes.h"

namespace {

// The picture area of the 640 x 480 test window (16:9 letterbox).
const int picX = 0, picY = 60, picW = 640, picH = 360;
const int count = tunnelParticleCount;
const float pi = 3.14159265358979f;
// Scene time of a DemoTime, as the director passes it.
float sceneTime(double t) { return 0.465f * (float)t; }
// One frame of the 30 frames/s clock, in scene time.
const float frameStep = 0.465f / (6.575f * 30.0f);

class OpeningTunnel : public ProductionTest {
protected:
    void SetUp() override { resetOpeningTunnel(); }
};

void update(float x) { updateTunnelParticles(x, 25.0f * pi * x, 2.0f * x - 5.0f); }

// Updates the particles frame by frame over [from, to) as playing does.
void play(float from, float to) {
    for (float x = from; x < to; x += frameStep) update(x);
}

std::vector<float> positions() {
    const float *p = openingTunnel.positions;
    return std::vector<float>(p, p + 3 * count);
}

const float *position(const std::vector<float> &all, int i) { return &all[3 * (size_t)i]; }

bool samePosition(const float *a, const float *b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

TEST_F(OpeningTunnel, EachParticleStartsGatheringInTurn) {
    // Particle i leaves the tunnel once x passes 2.5 + 0.0000125 i.
    for (int i : {0, 1, 4000, 9999, 16245, 19494, 19999}) {
        float start = 2.5f + 0.0000125f * (float)i;
        EXPECT_EQ(tunnelGatherAmount(2.0f * (start - 0.0001f) - 5.0f, i), 0.0f) << i;
        float m = tunnelGatherAmount(2.0f * (start + 0.0001f) - 5.0f, i);
        EXPECT_GT(m, 0.0f) << i;
        EXPECT_LT(m, 0.001f) << i;
        EXPECT_EQ(tunnelGatherAmount(2.0f * (start + 1.0f) - 5.0f, i), 1.0f) << i;
    }
}

TEST_F(OpeningTunnel, GatheringParticlesMoveFromWhereTheyWere) {
    // At x = 2.6 particles 0..7999 gather, the rest still follow the tunnel:
    // only the gathering ones depend on the previous frame.
    const float x = 2.6f;
    update(x);
    std::vector<float> fromNothing = positions();
    resetOpeningTunnel();
    update(2.45f);
    std::vector<float> before = positions();
    update(x);
    std::vector<float> after = positions();
    const float *targets = tunnelParticles.targets;
    for (int i : {0, 100, 5000, 7998}) {
        const float *p0 = position(before, i), *p1 = position(after, i), *t = targets + 3 * i;
        EXPECT_FALSE(samePosition(p1, position(fromNothing, i))) << i;
        // The step lies on the way from the old position to the target.
        float m = tunnelGatherAmount(2.0f * x - 5.0f, i);
        for (int a = 0; a < 3; a++) EXPECT_NEAR(p1[a], p0[a] + m * (t[a] - p0[a]), 1e-4f) << i;
    }
    for (int i : {8001, 12000, 19999})
        EXPECT_TRUE(samePosition(position(after, i), position(fromNothing, i))) << i;
}

TEST_F(OpeningTunnel, BoxAppearsAfterTwoPointSevenFiveAndGrowsToTwenty) {
    struct Case {
        float x, scale, tolerance;
    } cases[] = {
        {0.0f, 0.0f, 0.0f},       {2.5f, 0.0f, 0.0f},
        {2.75f, 0.0f, 0.0f},      {2.75002f, 20.0f * 0.875f * 0.875f * 0.875f, 0.01f},
        {2.7857f, 20.0f, 0.005f}, {2.78572f, 20.0f, 0.0f},
        {3.0f, 20.0f, 0.0f},      {3.37f, 20.0f, 0.0f},
    };
    for (const Case &c : cases) EXPECT_NEAR(tunnelBoxScale(c.x), c.scale, c.tolerance) << c.x;
}

TEST_F(OpeningTunnel, SpriteRowsStayWithinTheSheet) {
    struct Case {
        int32_t sum;
        int row;
    } cases[] = {{0, 0}, {63, 0}, {64, 1}, {511, 7}, {512, 7}, {5 * 255, 7}};
    for (const Case &c : cases) EXPECT_EQ(tunnelSpriteRow(c.sum), c.row) << c.sum;
    for (float x : {0.0f, 1.3f, 3.2f}) {
        update(x);
        const int32_t *rows = tunnelParticles.rows;
        // The image's bright veins sum past 512: the top row is reached.
        EXPECT_GE(*std::min_element(rows, rows + count), 0) << x;
        EXPECT_EQ(*std::max_element(rows, rows + count), 7) << x;
    }
}

TEST_F(OpeningTunnel, RingsAreThreeLobedAroundTheBentCentreLine) {
    update(0.0f);
    // At x = 0 ring r lies at depth 0.3 r; from depth 10 on the noise no
    // longer pushes the wall in and out.
    for (int r : {40, 120, 249}) {
        float d[80];
        for (int k = 0; k < 80; k++) {
            const float *p = openingTunnel.positions + 3 * (80 * r + k);
            float bx, by;
            tunnelBend(p[2], 0.0f, &bx, &by);
            d[k] = std::hypot(p[0] - bx, p[1] - by);
        }
        EXPECT_NEAR(*std::min_element(d, d + 80), 2.5f - 0.95f, 0.01f) << r;
        EXPECT_NEAR(*std::max_element(d, d + 80), 2.5f + 0.95f, 0.01f) << r;
        int peaks = 0;
        for (int k = 0; k < 80; k++) peaks += d[k] > d[(k + 79) % 80] && d[k] >= d[(k + 1) % 80];
        EXPECT_EQ(peaks, 3) << r;
    }
    EXPECT_EQ(tunnelBoxScale(0.0f), 0.0f);
    EXPECT_EQ(tunnelGatherAmount(-5.0f, 0), 0.0f);
}

TEST_F(OpeningTunnel, WallParticlesSitOnTheirSpokesAroundTheExactBend) {
    // Seen from the exact centre line at its depth, particle k of a ring
    // lies on the spoke at angle 2 PI k / 80, and from depth 10 on at the
    // ring's lobed radius: the bend the particles follow may differ from
    // the camera's by float rounding only.
    for (float x : {0.0f, 1.3f, 2.2f}) {
        update(x);
        double worstSide = 0, worstRadius = 0;
        for (int i = 0; i < count; i++) {
            const float *p = openingTunnel.positions + 3 * i;
            float bx, by;
            tunnelBend(p[2], x, &bx, &by);
            int k = i % 80;
            double theta = 2 * M_PI * k / 80, dx = p[0] - bx, dy = p[1] - by;
            worstSide = std::max(worstSide, std::abs(dx * -std::cos(theta) - dy * std::sin(theta)));
            if (p[2] < 10.5f) continue;
            float radius = 0.95f * sinf(2.0f * pi * x + 6.0f * pi * (float)k / 80.0f) + 2.5f;
            worstRadius = std::max(worstRadius, std::abs(std::hypot(dx, dy) - radius));
        }
        EXPECT_LT(worstSide, 1e-5) << x;
        EXPECT_LT(worstRadius, 1e-5) << x;
    }
}

// A small grey image in place of the tunnel's, with its own row grid.
struct GreyFixture {
    std::vector<unsigned char> image;
    std::vector<int32_t> grid;
    unsigned char *savedImage;
    int32_t *savedGrid;
    int w, h;
    GreyFixture(int width, int height)
        : image((size_t)width * height), grid((size_t)width * height, -1) {
        for (size_t n = 0; n < image.size(); n++) image[n] = (unsigned char)(n * 37 % 256);
        savedImage = tunnelImage;
        savedGrid = tunnelRowGrid;
        w = tunnelImageWidth;
        h = tunnelImageHeight;
        tunnelImage = image.data();
        tunnelRowGrid = grid.data();
        tunnelImageWidth = width;
        tunnelImageHeight = height;
    }
    ~GreyFixture() {
        tunnelImage = savedImage;
        tunnelRowGrid = savedGrid;
        tunnelImageWidth = w;
        tunnelImageHeight = h;
    }
};

TEST_F(OpeningTunnel, RowGridSumsFiveSlidingCopiesOfTheImage) {
    // 37 x 29: the cell count is no multiple of 16, and the copies wrap
    // around the image's end at different cells.
    GreyFixture grey(37, 29);
    const int64_t cells = 37 * 29;
    for (float x : {0.0f, 0.77f, 2.9f}) {
        update(x);
        int64_t mismatches = 0;
        for (int64_t n = 0; n < cells; n++) {
            int32_t sum = 0;
            for (int c = 0; c < 5; c++) {
                int64_t shift = (int64_t)(std::sin(456.2387 * c + 0.85 * (double)x) * 37 * 4.0);
                sum += grey.image[(shift + 1000000 + n) % cells];
            }
            mismatches += tunnelRowGrid[n] != sum;
        }
        EXPECT_EQ(mismatches, 0) << x;
        // Ring r reads row r mod 29, particle k column 37 k / 80.
        for (int i : {0, 79, 80 * 30 + 41, 19999}) {
            int32_t cell = tunnelRowGrid[(i % 80) * 37 / 80 + 37 * (i / 80 % 29)];
            EXPECT_EQ(tunnelParticles.rows[i], std::min(cell >> 6, 7)) << i;
        }
    }
}

TEST_F(OpeningTunnel, LoopStartsTheTunnelAfresh) {
    update(0.0f);
    std::vector<float> fresh = positions();
    // Play into the gathering, where every particle has reached the box,
    // then the music starts again at 0.
    play(sceneTime(6.5), sceneTime(7.0));
    update(0.0f);
    EXPECT_TRUE(positions() == fresh);
}

TEST_F(OpeningTunnel, BackwardSeekKeepsTheGatheredParticlesInTheBox) {
    play(sceneTime(6.5), sceneTime(7.0));
    const float *t = tunnelParticles.targets;
    for (int i = 0; i < count; i++)
        ASSERT_TRUE(samePosition(openingTunnel.positions + 3 * i, t + 3 * i)) << i;
    // Back to x = 2.6: particles 0..7999 still gather and stay where they
    // are, the later ones are back on the tunnel wall as if never gathered.
    update(2.6f);
    std::vector<float> seeked = positions();
    resetOpeningTunnel();
    update(2.45f);
    update(2.6f);
    std::vector<float> played = positions();
    for (int i : {0, 3000, 7998}) {
        EXPECT_TRUE(samePosition(position(seeked, i), t + 3 * i)) << i;
        EXPECT_FALSE(samePosition(position(played, i), t + 3 * i)) << i;
    }
    for (int i : {8001, 16245, 19999})
        EXPECT_TRUE(samePosition(position(seeked, i), position(played, i))) << i;
}

// A small text image: values 1 + index mod 250 (never 0), followed by
// bytes that must never be read.
struct TextFixture {
    std::vector<unsigned char> bytes;
    unsigned char *image;
    int w, h;
    TextFixture(int width, int height) : bytes((size_t)width * height + 4096, 0xEE) {
        for (int n = 0; n < width * height; n++) bytes[n] = (unsigned char)(1 + n % 250);
        image = textImage;
        w = textImageWidth;
        h = textImageHeight;
        textImage = bytes.data();
        textImageWidth = width;
        textImageHeight = height;
    }
    ~TextFixture() {
        textImage = image;
        textImageWidth = w;
        textImageHeight = h;
    }
};

int fixtureValue(int index) { return 1 + index % 250; }

TEST_F(OpeningTunnel, TextReadsPastTheImageAreZero) {
    TextFixture text(200, 57);  // 57 rows: line l reads row 57 - l
    struct Case {
        int f, l, m, index;  // index -1: past the end
    } cases[] = {
        {0, 0, 0, -1},   // line 0 reads row 57, one past the last
        {0, 0, 56, -1},  //
        {0, 1, 0, 56 * 200 + 137},
        {100, 1, 0, -1},  // column 237 of the last row runs past the end
        {100, 1, 56, 56 * 200 + 181},
        {62, 1, 0, 56 * 200 + 199},
        {63, 1, 0, -1},
        {100, 2, 0, 56 * 200 + 37},  // a column past a row's end: next row
        {0, 56, 56, 1 * 200 + 81},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tunnelTextValue(c.f, c.l, c.m), c.index < 0 ? 0 : fixtureValue(c.index))
            << c.f << " " << c.l << " " << c.m;
    EXPECT_EQ(tunnelTextScroll(0.0f), 0);
    EXPECT_EQ(tunnelTextScroll(0.1f), 100);
    EXPECT_EQ(tunnelTextScroll(0.9f), 100);
}

TEST_F(OpeningTunnel, TextBandColoursAndSizes) {
    TextFixture text(200, 57);
    const float x = 0.1f;  // scroll 100
    update(x);
    std::vector<float> sizes(tunnelParticles.sizes, tunnelParticles.sizes + count);
    ASSERT_GT(sizes[19494], 0.0f);
    printTunnelText(x);
    const float *colours = tunnelParticles.colours, *size = tunnelParticles.sizes;
    struct Case {
        int p, value;  // value -1: outside the band
    } cases[] = {
        {16244, -1},
        {16245, 0},                                     // line 0: past the end
        {16245 + 57 + 0, 0},                            // line 1, column 237
        {16245 + 57 + 56, fixtureValue(11381)},         // line 1, column 181
        {16245 + 2 * 57, fixtureValue(56 * 200 + 37)},  // line 2 runs on to the next row
        {19493, fixtureValue(1 * 200 + 181)},           // line 56, column 56
    };
    for (const Case &c : cases) {
        const float *rgb = colours + 3 * c.p;
        float h = c.value < 0 ? 1.0f : (float)c.value / 96.0f;
        for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(rgb[k], h) << c.p;
        // Blank text makes a particle black at its tunnel size.
        EXPECT_FLOAT_EQ(size[c.p], c.value > 0 ? h : sizes[c.p]) << c.p;
    }
    // The particle after the band is shrunk to a quarter.
    EXPECT_FLOAT_EQ(size[19494], 0.25f * sizes[19494]);
    EXPECT_FLOAT_EQ(size[19495], sizes[19495]);
}

std::vector<Rgba> renderScene(float x) {
    moskResetState(opaqueBlack);
    sceneOpeningTunnel(x, 1.0f, 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    return readPixels(picX, picY, picW, picH);
}

double luminance(const Rgba &p) { return 0.299 * p.r + 0.587 * p.g + 0.114 * p.b; }

TEST_F(OpeningTunnel, TunnelWallOverTheFogColour) {
    const float x = sceneTime(2.0);
    std::vector<Rgba> px = renderScene(x);
    float fog[4];
    tunnelBackground(x, fog);
    const double bg = 255.0 * (0.299 * fog[0] + 0.587 * fog[1] + 0.114 * fog[2]);
    // Where no particle shows, the fill in the fog colour.
    std::vector<double> lum;
    for (const Rgba &p : px) lum.push_back(luminance(p));
    std::sort(lum.begin(), lum.end());
    EXPECT_NEAR(lum[lum.size() / 10], bg, 2.0);
    int wall = 0;
    double grey = 0;
    for (const Rgba &p : px) {
        if (luminance(p) < bg + 30.0) continue;
        wall++;
        grey += std::abs(p.r - p.b);
    }
    // The lit wall covers part of the picture in the sprites' grey.
    EXPECT_GT(wall, (int)px.size() / 30);
    EXPECT_LT(wall, (int)px.size() / 2);
    EXPECT_LT(grey / std::max(wall, 1), 10.0);
}

// Picture pixels (y up) of the box-face particles whose text value is
// above `above` (letters) or 0 (blank), as the camera at x sees them.
void projectFace(float x, bool letters, std::vector<int> *out) {
    Camera camera = tunnelCamera(x);
    moskSetCamera(&camera);
    double model[16], proj[16];
    int view[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    glGetIntegerv(GL_VIEWPORT, view);
    int f = tunnelTextScroll(x);
    for (int l = 0; l < 57; l++)
        for (int m = 0; m < 57; m++) {
            int v = tunnelTextValue(f, l, m);
            if (letters ? v < 150 : v != 0) continue;
            const float *t = tunnelParticles.targets + 3 * (16245 + 57 * l + m);
            double wx, wy, wz;
            gluProject(t[0], t[1], t[2], model, proj, view, &wx, &wy, &wz);
            int px = (int)wx - picX, py = (int)wy - picY;
            if (wz < 1.0 && px >= 0 && px < picW && py >= 0 && py < picH)
                out->push_back(py * picW + px);
        }
}

double meanLuminanceAt(const std::vector<Rgba> &px, const std::vector<int> &at) {
    double sum = 0;
    for (int i : at) sum += luminance(px[i]);
    return at.empty() ? 0.0 : sum / at.size();
}

TEST_F(OpeningTunnel, PlayedGatheringFormsTheTextFace) {
    const float x = sceneTime(6.3);
    play(sceneTime(5.2), x);
    std::vector<Rgba> played = renderScene(x);
    resetOpeningTunnel();
    std::vector<Rgba> seeked = renderScene(x);
    std::vector<int> letters, blank;
    projectFace(x, true, &letters);
    projectFace(x, false, &blank);
    ASSERT_GT(letters.size(), 500u);
    ASSERT_GT(blank.size(), 500u);
    // Played, the face is in place: bright letters on black particles.
    double contrast = meanLuminanceAt(played, letters) - meanLuminanceAt(played, blank);
    EXPECT_GT(contrast, 30.0);
    // A lone seek finds the particles at the start of the process and
    // moves them only part of the way.
    EXPECT_LT(meanLuminanceAt(seeked, letters) - meanLuminanceAt(seeked, blank), 0.5 * contrast);
}

// Mean absolute difference of two pictures, per channel.
double pictureDifference(const Picture &a, const Picture &b) {
    double sum = 0;
    for (size_t i = 0; i < a.px.size(); i++)
        sum += std::abs(a.px[i].r - b.px[i].r) + std::abs(a.px[i].g - b.px[i].g) +
               std::abs(a.px[i].b - b.px[i].b);
    return a.px.empty() ? 0.0 : sum / (3.0 * a.px.size());
}

Picture demoFrame(const std::string &dir, const std::string &t, const std::string &from) {
    std::string out = dir + "/" + t + "_" + from + ".png";
    std::vector<std::string> args = {"--frame", t, "--size", "320x180", "--out", out};
    if (!from.empty()) args.insert(args.end(), {"--from", from});
    ChildResult r = runVessels(args, 300);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Picture p;
    EXPECT_TRUE(readPng(out, &p)) << out;
    EXPECT_EQ(p.w, 320);
    unlink(out.c_str());
    return p;
}

TEST_F(OpeningTunnel, DemoFramesDependOnWhatWasPlayedOnlyOnceGatheringBegins) {
    std::string dir = makeTempDir();
    // Before x = 2.5 (T = 5.376) every particle follows the tunnel: played
    // and seeked frames differ only by the film grain.
    double before = pictureDifference(demoFrame(dir, "5.3", "4.9"), demoFrame(dir, "5.3", ""));
    EXPECT_LT(before, 12.0);
    double during = pictureDifference(demoFrame(dir, "5.7", "5.2"), demoFrame(dir, "5.7", ""));
    EXPECT_GT(during, 40.0);
    rmdir(dir.c_str());
}

// Every 32nd of a pattern over the scene's window, each frame after a seek:
// any GL error ends the child with its name on stderr.
TEST_F(OpeningTunnel, WindowWithoutGlErrors) {
    ChildResult r = runVessels(
        {"--walk", "0.03125", "--walk-from", "0", "--walk-to", "7.25", "--size", "320x180"}, 600);
    size_t last = r.out.rfind("frame at");
    EXPECT_EQ(r.exitCode, 0) << r.err << (last == std::string::npos ? "" : r.out.substr(last));
    EXPECT_NE(r.out.find("walked 232 frames"), std::string::npos)
        << r.out.substr(r.out.size() - 200);
    EXPECT_EQ(r.err.find("MOSK:"), std::string::npos) << r.err;
}

}  // namespace
