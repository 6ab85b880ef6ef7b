// The resource set-up, run once for the suite: its generated tables
// against an independent replay of the shared random generator, the data
// images, the loading steps, and the compo variant in a child process;
// surface sampling on small hand-made meshes and the lattice noise.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/runstate.h"
#include "harness.h"
#include "production/resources.h"
#include "production/setup.h"
#include "production/shrine_growth.h"
#include "shell/loop.h"
#include "shell/options.h"
#include "shell/run.h"

namespace {

// The generator of the engine, written out again: state * 69069 + 1 from 0.
struct Lcg {
    // Arithmetic wraps at 32 bits. From 0 the first values are 1 and 69070, and each table depends
    // on how many values were drawn before it.
    uint32_t s = 0;
    uint32_t next() { return s = s * 69069u + 1u; }
    // Keeps the top 15 bits, giving 0..32767.
    int rand() { return int(next() >> 17); }
    // Covers 0 to 1; the largest states round up to exactly 1 when narrowed to float.
    float randFloat() { return float(double(next()) / 4294967296.0); }
    void skip(long n) {
        while (n-- > 0) next();
    }
};

// Generator states around the one set-up call, kept here because later draws in other tests change
// randState itself.
uint32_t randBefore, randAfter;
int stepsMade;

// The set-up runs once and the cases share its tables, so a case that overwrites one must put it
// back. The check after each case pins an OpenGL error on the case that caused it.
class Setup : public GlTest {
protected:
    // The window comes first because the set-up creates textures. The counters are read directly
    // around setupResources, so steps and draws made while opening the window stay out of the
    // figures.
    static void SetUpTestSuite() {
        harnessOpenWindow();
        randBefore = randState;
        int before = loadSteps;
        setupResources();
        stepsMade = loadSteps - before;
        randAfter = randState;
    }
    void TearDown() override { EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR); }
};

// Level 0 of the texture holds exactly the decoded file in its used area.
void expectTextureShowsFile(const Texture *t, const char *path) {
    ASSERT_NE(t, nullptr) << path;
    int w, h;
    unsigned char *rgb = moskLoadJpeg(path, &w, &h);
    TexLevel l = readTextureLevel(t->glName, 0);
    // The texture may be larger than the image, so only the first w by h texels are compared,
    // three colour bytes each. Mismatches are counted to give one failure per file instead of one
    // per pixel.
    ASSERT_GE(l.w, w);
    ASSERT_GE(l.h, h);
    int differ = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            differ += memcmp(l.at(x, y), rgb + 3 * (size_t(y) * w + x), 3) != 0;
    free(rgb);
    EXPECT_EQ(differ, 0) << path;
}

// The tables that hang on the random generator, replayed from state 0 in
// the order of the set-up. Draws by engine constructors (noise textures)
// are skipped by count; the surface sampling is replayed with the real
// sampler, since its number of draws depends on the mesh.
struct Replay {
    float pieceAxes[8][3];
    float legParams[8][8];
    int32_t noise[1024];
    std::vector<float> surface;
    float debrisPos[50][3], debrisAxes[50][3], debrisScales[50];
    // Three floats per particle, first in grid order and then shuffled by replay().
    std::vector<float> targets;
    float sparks[50][3];
    std::vector<float> field, fieldSizes;
    // State after the last draw. Comparing it with the engine's state exposes an extra or missing
    // draw even where the tables agree.
    uint32_t end;
};

void replayNoiseTable(Lcg &g, int32_t *t) {
    for (int i = 0; i < 1024; i++) t[i] = i;
    // Starting from 0..1023 and only swapping entries keeps the table a permutation whatever is
    // drawn. The mask takes the low 10 bits of each draw, and an entry may be swapped with itself.
    for (int i = 0; i < 1024; i++) std::swap(t[i], t[g.rand() & 1023]);
}

// The sampler draws from the global randState, so the replay's state is lent to it and the
// advanced state is taken back. The global value is then restored, which lets replay() run in the
// middle of any test without disturbing the engine's generator.
void replaySurface(Lcg &g, const Mesh *mesh, std::vector<float> &out) {
    // The sampler does not know the buffer's size, so it gets room for the full capacity; the
    // vector is cut to the n points returned afterwards.
    out.assign(3 * surfacePointCapacity, 0);
    uint32_t saved = randState;
    randState = g.s;
    int n = sampleMeshSurface(mesh, out.data(), 1000.0f, 0.00001f);
    g.s = randState;
    randState = saved;
    out.resize(3 * n);
}

void replayDebris(Lcg &g, Replay &r) {
    for (int i = 0; i < 50; i++) {
        double v[9];
        // All nine values are drawn first, in index order, because the order decides which value
        // feeds which field: 0 to 2 position, 3 scale, 4 and 5 signs, 6 to 8 axis.
        for (double &draw : v) draw = g.randFloat();
        double x = std::sqrt(v[0]), z = std::sqrt(v[2]), y = v[1] * v[1] * v[1] * v[1];
        // Uses x and z before their signs are chosen, so the scale grows with distance from the
        // middle: 0 to 8 from the position plus 4.9 to 7 from the draw, hence 4.9 to 15. With v[0]
        // = 0.25, x is 0.5 and the piece lands at 20 or -20.
        r.debrisScales[i] = float(4 * (float(x) + float(z)) + 7 * (0.3 * v[3] + 0.7));
        if (v[4] < 0.5) x = -x;
        if (v[5] < 0.5) z = -z;
        float p[3] = {float(40 * float(x)), float(y), float(40 * float(z))};
        for (int c = 0; c < 3; c++) {
            r.debrisPos[i][c] = p[c];
            r.debrisAxes[i][c] = float(2 * (v[6 + c] - 0.5));
        }
    }
}

// Cube targets before the shuffle, written from the face table.
std::vector<float> gridTargets() {
    std::vector<float> t(3 * tunnelParticleCount);
    // The six faces fill 6 * 57 * 57 = 19494 entries; the particles after them keep the target (0,
    // 0, -100).
    for (int i = 0; i < tunnelParticleCount; i++) t[3 * i + 2] = -100;
    for (int f = 0; f < 6; f++)
        for (int j = 0; j < 57; j++)
            for (int k = 0; k < 57; k++) {
                // The step is 20 / 57, so coordinates run from -10 to about 9.65 and do not reach
                // +10.
                double u = k * 20.0 / 57 - 10, v = j * 20.0 / 57 - 10;
                // One row per face, in the order of the table. The last face lies at z = 9.5, not
                // 10, and the signs of u and v set the direction in which each face is walked.
                double p[6][3] = {{u, v, -10}, {-10, -v, u}, {u, -10, v},
                                  {10, v, u},  {-u, 10, v},  {u, v, 9.5}};
                for (int c = 0; c < 3; c++) t[3 * (3249 * f + 57 * j + k) + c] = float(p[f][c]);
            }
    return t;
}

void replayShrine(Lcg &g, Replay &r) {
    for (auto &d : r.sparks) {
        // Three draws in -1..1 make a direction, which is then divided by its length to lie on the
        // unit sphere.
        for (float &c : d) c = 1 - 2 * g.randFloat();
        float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (float &c : d) c /= len;
    }
    // Picks points in a square and keeps those within radius 4. A rejected point costs two draws
    // and a kept one three, so the size must be drawn only after the radius test or all later
    // values shift.
    while (r.fieldSizes.size() < shrineFieldCount) {
        float x = g.randFloat() * 8 - 4, z = g.randFloat() * 8 - 4;
        float radius = std::sqrt(x * x + z * z);
        if (radius > 4) continue;
        float size = 1 - g.randFloat() * 0.35f;
        // Beyond radius 3 the size is scaled by distance: at 3.5 the factor is 2, at 4 it is 4,
        // and just past 3 it is close to 0.
        if (radius > 3) size *= (radius - 3) * 4;
        r.field.insert(r.field.end(), {x, 0, z});
        r.fieldSizes.push_back(size);
    }
}

// Built on first use and then shared. It must not be called before setupResources, since it
// samples a mesh loaded there and chooses that mesh by the running variant. The blocks below
// follow one random stream, so moving any of them changes every table after it.
const Replay &replay() {
    static Replay r;
    static bool done;
    if (done) return r;
    done = true;
    Lcg g;
    g.skip(2 * 64 * 64);  // shaft noise texture
    for (auto &a : r.pieceAxes)
        for (float &c : a) c = float(2 * (g.randFloat() - 0.5));
    for (auto &leg : r.legParams)
        for (float &p : leg) p = g.randFloat();
    g.skip(2 * 256 * 256);  // grain texture
    replayNoiseTable(g, r.noise);
    replaySurface(g, screenInfo.finalVersion ? surfaceSourceMesh : sentinelMesh, r.surface);
    replayDebris(g, r);
    r.targets = gridTargets();
    // Entry n is swapped with an earlier one, since the remainder is 0..n - 1 and never n itself.
    // The loop makes 9999 draws and touches only entries 0..9999.
    for (int n = 9999; n >= 1; n--) {
        int m = g.rand() % n;
        for (int c = 0; c < 3; c++) std::swap(r.targets[3 * n + c], r.targets[3 * m + c]);
    }
    replayShrine(g, r);
    r.end = g.s;
    return r;
}

TEST_F(Setup, StartsFromTheFreshGeneratorAndMakesEveryLoadingStep) {
    EXPECT_EQ(randBefore, 0u);
    // Constructors and explicit steps of the final variant.
    EXPECT_EQ(stepsMade, 138);
    EXPECT_EQ(loadingImage, titleTexture);
    // The generator passes through all 2^32 states before repeating, so equal end states mean
    // equal numbers of draws.
    EXPECT_EQ(replay().end, randAfter) << "a table drew a different number of random values";
}

TEST_F(Setup, NoiseTableIsTheReplayedPermutation) {
    std::vector<int> seen(1024, 0);
    for (int v : noiseTable) {
        // The range checks must stop the test before v is used as an index. Counting every value
        // once proves a permutation without relying on the replay, which is compared afterwards.
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 1024);
        seen[v]++;
    }
    for (int i = 0; i < 1024; i++) EXPECT_EQ(seen[i], 1) << i;
    EXPECT_EQ(memcmp(noiseTable, replay().noise, sizeof noiseTable), 0);
}

TEST_F(Setup, MachinePiecesHaveTheirModelsMeanAndRandomAxes) {
    for (int i = 0; i < 8; i++) {
        char path[64];
        snprintf(path, sizeof path, "data/models/machine_piece%d.mesh", i);
        const MeshData *d = moskLoadMeshFile(path);
        for (int c = 0; c < 3; c++) {
            double sum = 0;
            for (int v = 0; v < d->vertexCount; v++) sum += d->positions[3 * v + c];
            // The mean is summed here in double, so the stored float may differ slightly; the axes
            // come from the same draws and must match exactly.
            EXPECT_NEAR(pieceCentres[i][c], sum / d->vertexCount, 1e-5) << i;
            EXPECT_EQ(pieceAxes[i][c], replay().pieceAxes[i][c]) << i;
        }
    }
}

TEST_F(Setup, LegsHangStraightAboutOneUnitLong) {
    for (int i = 0; i < walkerLegCount; i++) {
        const LegState &l = walker.legs[i];
        // Joints 0 and 34 are the two ends, 34 links of 1/34 apart. The full distance is reached
        // only if the chain is straight, so this one measurement checks both link length and
        // straightness.
        const float *a = l.joints[0], *b = l.joints[34];
        double d = std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                             (b[2] - a[2]) * (b[2] - a[2]));
        EXPECT_NEAR(d, 34 * 0.029411765, 1e-5) << i;
        EXPECT_NEAR(d, 1.0, 1e-6) << i;
        // Hanging down, tilted 15 degrees toward -x.
        EXPECT_LT(b[1], 0);
        // Both components are negated so that straight down reads as 0 degrees and a lean toward
        // -x as positive. The angle is taken from the joint's own coordinates, with the origin as
        // the hanging point.
        EXPECT_NEAR(std::atan2(-b[0], -b[1]) * 180 / M_PI, 15.0, 1e-4) << i;
        EXPECT_EQ(memcmp(l.joints, l.previousJoints, sizeof l.joints), 0) << i;
        EXPECT_EQ(memcmp(l.params, replay().legParams[i], sizeof l.params), 0) << i;
    }
    EXPECT_EQ(walker.gaitSpeed, 0.0f);
    EXPECT_EQ(walker.travelled, 0.0f);
    EXPECT_EQ(walker.simTime, -1.0f);
}

TEST_F(Setup, DebrisIsTheReplayedScatterWithScalesInRange) {
    const Replay &r = replay();
    for (int i = 0; i < 50; i++) {
        EXPECT_GE(debrisTable.scales[i], 4.9f) << i;
        EXPECT_LE(debrisTable.scales[i], 15.0f) << i;
        EXPECT_LE(std::fabs(debrisTable.positions[i][0]), 40.0f);
        EXPECT_LE(std::fabs(debrisTable.positions[i][2]), 40.0f);
        // Positions and scales pass through square roots and mixed float and double steps, so a
        // few units in the last place are allowed. The axes are plain draws and are compared
        // exactly.
        EXPECT_FLOAT_EQ(debrisTable.scales[i], r.debrisScales[i]) << i;
        for (int c = 0; c < 3; c++) {
            EXPECT_FLOAT_EQ(debrisTable.positions[i][c], r.debrisPos[i][c]) << i;
            EXPECT_EQ(debrisTable.axes[i][c], r.debrisAxes[i][c]) << i;
        }
    }
}

void expectTarget(const float *t, int i, float x, float y, float z) {
    EXPECT_FLOAT_EQ(t[3 * i], x) << i;
    EXPECT_FLOAT_EQ(t[3 * i + 1], y) << i;
    EXPECT_FLOAT_EQ(t[3 * i + 2], z) << i;
}

TEST_F(Setup, TunnelBoxShufflesOnlyTheFirstTenThousandTargets) {
    const int n = 3 * tunnelParticleCount;
    // Filling the box again overwrites the engine's shared table with the unshuffled grid. The
    // shuffled targets are saved first and copied back below, because other cases see the same
    // table.
    std::vector<float> shuffled(tunnelParticles.targets, tunnelParticles.targets + n);
    fillTunnelBoxTargets();
    std::vector<float> grid(tunnelParticles.targets, tunnelParticles.targets + n);
    memcpy(tunnelParticles.targets, shuffled.data(), n * sizeof(float));

    EXPECT_EQ(grid, gridTargets());
    expectTarget(grid.data(), 0, -10, -10, -10);
    // Entry 16245 is 5 * 3249, the first point of the sixth face. It lies beyond the shuffled
    // range, so it has the same value before and after the shuffle.
    expectTarget(grid.data(), 16245, -10, -10, 9.5f);
    expectTarget(shuffled.data(), 16245, -10, -10, 9.5f);
    const float last = float(56 * 20.0 / 57 - 10);  // the grid stops a step short of +10
    expectTarget(grid.data(), 19493, last, last, 9.5f);
    expectTarget(grid.data(), 19494, 0, 0, -100);
    // Offsets are in floats: 30000 is three for each of the 10000 shuffled targets.
    EXPECT_TRUE(std::equal(shuffled.begin() + 30000, shuffled.end(), grid.begin() + 30000));
    // 0..9999: the same points in another order.
    auto points = [](const std::vector<float> &v) {
        std::vector<std::array<float, 3>> p(10000);
        for (int i = 0; i < 10000; i++) p[i] = {v[3 * i], v[3 * i + 1], v[3 * i + 2]};
        std::sort(p.begin(), p.end());
        return p;
    };
    EXPECT_EQ(points(shuffled), points(grid));
    // Without this check, a shuffle that did nothing would still pass the comparison of sorted
    // points.
    EXPECT_FALSE(std::equal(shuffled.begin(), shuffled.begin() + 30000, grid.begin()));
    EXPECT_EQ(shuffled, replay().targets);
}

TEST_F(Setup, DataImagesFollowTheirPixelRules) {
    // These values fit r + g + b / 3 kept in one byte: white gives 255 + 255 + 85 = 595, which
    // wraps to 83, and (200, 10, 2) gives 200 + 10 + 0 = 210. The tunnel value fits a mean of
    // 254.67 with its fraction dropped.
    EXPECT_EQ(textValue(255, 255, 255), 83);
    EXPECT_EQ(textValue(0, 0, 255), 85);
    EXPECT_EQ(textValue(0, 0, 0), 0);
    EXPECT_EQ(textValue(200, 10, 2), 210);
    EXPECT_EQ(tunnelGrey(255, 255, 254), 254);

    int w, h;
    unsigned char *rgb = moskLoadJpeg("data/teksti.jpg", &w, &h);
    // Both sizes must match before the loop, which indexes the engine's image by the file's width
    // and height.
    ASSERT_EQ(textImageWidth, w);
    ASSERT_EQ(textImageHeight, h);
    int differ = 0;
    for (int n = 0; n < w * h; n++)
        differ += textImage[n] != textValue(rgb[3 * n], rgb[3 * n + 1], rgb[3 * n + 2]);
    EXPECT_EQ(differ, 0);
    // The bytes after the last pixel must be zero; how many there are depends on the width.
    for (int n = w * h; n < w * h + textImagePadding(w); n++) ASSERT_EQ(textImage[n], 0) << n;
    free(rgb);

    rgb = moskLoadJpeg("data/tunnel_texture.jpg", &w, &h);
    ASSERT_EQ(tunnelImageWidth, w);
    ASSERT_EQ(tunnelImageHeight, h);
    differ = 0;
    for (int n = 0; n < w * h; n++)
        differ += tunnelImage[n] != tunnelGrey(rgb[3 * n], rgb[3 * n + 1], rgb[3 * n + 2]);
    EXPECT_EQ(differ, 0);
    free(rgb);
}

TEST_F(Setup, ShrineTablesAreTheReplayedOnes) {
    const Replay &r = replay();
    for (int i = 0; i < sparkCount; i++) {
        const float *d = sparkDirections[i];
        EXPECT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1.0, 1e-6);
        for (int c = 0; c < 3; c++) EXPECT_FLOAT_EQ(d[c], r.sparks[i][c]) << i;
    }
    // Bytes are compared, so the replay has to repeat the engine's float arithmetic exactly, not
    // just its draws. The replay stops at shrineFieldCount entries, which gives its vectors the
    // length of the engine's arrays.
    EXPECT_EQ(memcmp(shrineField.positions, r.field.data(), sizeof shrineField.positions), 0);
    EXPECT_EQ(memcmp(shrineField.sizes, r.fieldSizes.data(), sizeof shrineField.sizes), 0);
    EXPECT_FLOAT_EQ(shrineField.rotations[3], float(std::sin(3 * 27.9741)));
    // Occluders: line l = 2, point m = 10.
    double a = 2.0 / 7 * 2 * M_PI - 0.42857142857142855;
    const float *o = pillarOccluders + 3 * (50 * 2 + 10);
    EXPECT_FLOAT_EQ(o[0], float(std::sin(a) * 1.45));
    EXPECT_FLOAT_EQ(o[1], 0.3f);
    EXPECT_FLOAT_EQ(o[2], float(std::cos(a) * 1.45));
    // The growth waits in its reset state.
    EXPECT_EQ(shrineGrowth.last, 0);
    EXPECT_EQ(shrineGrowth.head, 0);
    EXPECT_EQ(shrineGrowth.flowers.count, 0);
    EXPECT_EQ(shrineGrowth.segments[0].birth, 1000.0);
    EXPECT_EQ(shrineGrowth.segments[0].fullLength, 50.0);
    EXPECT_EQ(shrineGrowth.segments[0].direction[1], 1.0);
}

TEST_F(Setup, FinalVariantLoadsItsOwnFilesAndSamplesTheSurfaceSource) {
    expectTextureShowsFile(titleTexture, "data/titlescreen_final.jpg");
    expectTextureShowsFile(tubeColourTexture, "data/suolib2.jpg");
    expectTextureShowsFile(tubeNormalTexture, "data/suolin2.jpg");
    expectTextureShowsFile(sentinelDamagedTexture, "data/Sentinel_Tex_1024x1024_damaged2.jpg");
    // Both spellings of the figure's texture load.
    expectTextureShowsFile(sentinelTexture, "data/sentinel_tex_1024x1024.jpg");
    expectTextureShowsFile(sentinelWalkerTexture, "data/Sentinel_Tex_1024x1024.jpg");
    EXPECT_FLOAT_EQ(sentinelWalkerTexture->scaleT, -1.0f);
    ASSERT_NE(surfaceSourceMesh, nullptr);
    EXPECT_EQ(surfaceSourceMesh->vertexCount, 2932);
    const Replay &r = replay();
    // Equal sizes are needed before the byte comparison, and the lower bound below keeps two
    // nearly empty results from passing as a match.
    ASSERT_EQ(surfacePointCount * 3, (int)r.surface.size());
    EXPECT_GT(surfacePointCount, 1000);
    EXPECT_EQ(memcmp(surfacePoints, r.surface.data(), r.surface.size() * sizeof(float)), 0);
}

TEST_F(Setup, TubeBaseArraysCopyTheCylinderAndTheSegmentIsAnOpenBox) {
    ASSERT_EQ(wavyTubeMesh->vertexCount, 1089);
    EXPECT_EQ(memcmp(tubeBasePositions, wavyTubeMesh->positions, 1089 * 3 * sizeof(float)), 0);
    EXPECT_EQ(memcmp(tubeBaseTexCoords, wavyTubeMesh->texCoords, 1089 * 3 * sizeof(float)), 0);
    Mesh *box = moskMakeBox(1.0f, 0);
    // 16 vertices and 8 triangles are four sides of a box with four corners and two triangles
    // each. The segment must equal the start of the full box's arrays, which leaves two sides
    // open.
    ASSERT_EQ(tubeSegmentMesh->vertexCount, 16);
    ASSERT_EQ(tubeSegmentMesh->triangleCount, 8);
    EXPECT_EQ(memcmp(tubeSegmentMesh->positions, box->positions, 48 * sizeof(float)), 0);
    EXPECT_EQ(memcmp(tubeSegmentMesh->texCoords, box->texCoords, 48 * sizeof(float)), 0);
    EXPECT_EQ(memcmp(tubeSegmentMesh->indices, box->indices, 24 * sizeof(int)), 0);
    // Every corner has a non-zero x, so two zero-filled arrays cannot pass the comparisons above.
    for (int v = 0; v < 16; v++) EXPECT_NE(std::fabs(tubeSegmentMesh->positions[3 * v]), 0.0f);
}

// The compo variant needs a set-up from the start, so it runs in a child
// process: this test binary, filtered to the disabled test below.
TEST(CompoVariant, SetsUpTheCompoFiles) {
    ChildResult r = runProgram(
        "/proc/self/exe",
        {"--gtest_filter=CompoChild.DISABLED_SetUp", "--gtest_also_run_disabled_tests"}, 120);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // A filter that matches no test also exits with 0, so the output must show that one test
    // really ran and passed.
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

// A plain test without the Setup fixture, whose suite set-up would load the final variant first.
// The prefix keeps it out of normal runs, where the tables may already be filled.
TEST(CompoChild, DISABLED_SetUp) {
    harnessOpenWindow({"--compo"});
    ASSERT_EQ(screenInfo.finalVersion, 0);
    int before = loadSteps;
    setupResources();
    EXPECT_EQ(loadSteps - before, 136);  // no damaged texture, no surface source
    EXPECT_EQ(randState, replay().end);
    expectTextureShowsFile(titleTexture, "data/titlescreen.jpg");
    expectTextureShowsFile(tubeColourTexture, "data/suolib.jpg");
    expectTextureShowsFile(tubeNormalTexture, "data/suolin.jpg");
    EXPECT_EQ(sentinelDamagedTexture, nullptr);
    EXPECT_EQ(surfaceSourceMesh, nullptr);
    const Replay &r = replay();  // sampled from sentinelMesh in this variant
    ASSERT_EQ(surfacePointCount * 3, (int)r.surface.size());
    EXPECT_EQ(memcmp(surfacePoints, r.surface.data(), r.surface.size() * sizeof(float)), 0);
}

// The demo writes the step count of its start-up (the information panel's
// texture, two base textures and the set-up) to moskload.inc in its
// working directory.
TEST(StartUp, WritesTheLoadingStepCount) {
    // The run gets its own directory because the program writes moskload.inc to the working
    // directory; the link lets it find its data there. The expected 141 is the 138 steps of the
    // set-up plus the three textures loaded before it.
    std::string dir = makeTempDir();
    ASSERT_EQ(symlink(VESSELS_SOURCE_DIR "/data", (dir + "/data").c_str()), 0);
    ChildResult r = runVessels({"--windowed", "--no-dialog", "--no-message-boxes", "--no-sound",
                                "--mode", "640x360", "--frames", "1"},
                               120, dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ifstream f(dir + "/moskload.inc");
    std::stringstream text;
    text << f.rdbuf();
    EXPECT_EQ(text.str(), "#define MOSKLOADSTEPS 141\n");
}

// --- Surface sampling on hand-made meshes ---------------------------------

struct TinyMesh {
    // The vectors own the storage and mesh only points into it. A copied TinyMesh would still
    // point at the source's vectors, so pass it by reference and keep it alive while its mesh is
    // in use.
    std::vector<float> positions;
    std::vector<int> indices;
    Mesh mesh{};
    TinyMesh(std::vector<float> p, std::vector<int> i) : positions(p), indices(i) {
        mesh.positions = positions.data();
        mesh.indices = indices.data();
        mesh.vertexCount = int(positions.size() / 3);
        mesh.triangleCount = int(indices.size() / 3);
    }
};

struct Sampled {
    int count;
    long draws;
    std::vector<float> points;
};

Sampled sample(const TinyMesh &m, float density = 1000.0f, float jitter = 0.00001f) {
    Sampled s;
    // Every slot starts with a recognisable value, so untouched slots show how far the sampler
    // wrote. The extra point beyond the capacity catches an overrun.
    s.points.assign(3 * surfacePointCapacity + 3, 12345.0f);  // one guard point
    uint32_t start = 777;
    randState = start;
    s.count = sampleMeshSurface(&m.mesh, s.points.data(), density, jitter);
    Lcg g;
    g.s = start;
    // Counts draws by stepping a second generator from the same start until it meets the engine's
    // state. The limit ends the search if the sampler left a state that is not within a million
    // steps.
    for (s.draws = 0; g.s != randState && s.draws < 1000000; s.draws++) g.next();
    return s;
}

TEST(SurfaceSampling, CoversARightTriangleInLinesAndStoresXZY) {
    // Legs of 1 along x and y in the plane z = 0.25.
    TinyMesh m({0, 0, 0.25f, 1, 0, 0.25f, 0, 1, 0.25f}, {0, 1, 2});
    Sampled s = sample(m);
    // Lines along the two sides of summed length 1 + sqrt 2, ten per unit:
    // 24 lines, each a fresh draw after the triangle's own.
    EXPECT_EQ(s.draws, 1 + 24);
    // A line at s is 1 - s long and holds about 20 points per unit.
    int expected = 0;
    // 24.14214 is ten times the summed length 1 + sqrt 2. Taking each line at the middle of its
    // step, the first holds 20 points and the last 1. The sum may be off by 2 because the real
    // offsets are random.
    for (int k = 0; k < 24; k++) expected += int(std::lround(20 * (1 - (k + 0.5) / 24.14214)));
    EXPECT_NEAR(s.count, expected, 2);
    for (int i = 0; i < s.count; i++) {
        const float *p = &s.points[3 * i];
        ASSERT_EQ(p[1], 0.25f) << "z is stored second";
        ASSERT_GE(p[0], 0);
        ASSERT_GE(p[2], 0);
        ASSERT_LE(p[0] + p[2], 1.0001f);
    }
    // Consecutive points of the first line lie 0.05 apart along x.
    EXPECT_NEAR(s.points[3] - s.points[0], 0.05, 0.002);
    // The slot after the last counted point is untouched, so the returned count covers all that
    // was written.
    EXPECT_EQ(s.points[3 * s.count], 12345.0f);
}

TEST(SurfaceSampling, SkipsDegenerateTrianglesShortLinesAndTinyTriangles) {
    struct Case {
        const char *what;
        std::vector<float> p;
        // All three cases return no points, so the number of draws is what tells at which stage
        // the sampler gave up.
        long draws;
    } cases[] = {
        // Two equal corners: no draw at all.
        {"zero-length edge", {0, 0, 0, 1, 0, 0, 1, 0, 0}, 0},
        // Sides 0.02: N = 0.48 lines, so no line; only the triangle's draw.
        {"no line", {0, 0, 0, 0.02f, 0, 0, 0, 0.02f, 0}, 1},
        // A sliver 0.01 wide: 20 lines, each shorter than 0.025.
        {"short lines", {0, 0, 0, 0.01f, 0, 0, 0, 1, 0}, 21},
    };
    for (const Case &c : cases) {
        Sampled s = sample(TinyMesh(c.p, {0, 1, 2}));
        EXPECT_EQ(s.count, 0) << c.what;
        EXPECT_EQ(s.draws, c.draws) << c.what;
    }
}

TEST(SurfaceSampling, StopsAtTheCapacity) {
    // About 96,000 points would cover this triangle; a second one follows.
    TinyMesh m({0, 0, 0, 20, 0, 0, 0, 20, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1}, {0, 1, 2, 3, 4, 5});
    Sampled s = sample(m);
    EXPECT_EQ(s.count, surfacePointCapacity);
    // The guard point is intact while the last slot within the capacity, checked next, has been
    // written. The second triangle makes sure that sampling does not resume after the limit.
    EXPECT_EQ(s.points[3 * surfacePointCapacity], 12345.0f);
    EXPECT_NE(s.points[3 * surfacePointCapacity - 3], 12345.0f);
}

// --- Lattice noise ------------------------------------------------------------

// The definition with floor division, true remainders and 64-bit sums.
int referenceNoise(int64_t x, int64_t y, int64_t z) {
    // Rounds toward minus infinity, unlike plain division: -1 falls in cell -1 and -1025 in cell
    // -2. The offsets xf, yf and zf below therefore stay within 0..1023 for negative input too.
    auto cell = [](int64_t v) { return v >= 0 ? v / 1024 : -((-v + 1023) / 1024); };
    auto wrap = [](int64_t v) { return int(((v % 1024) + 1024) % 1024); };
    int64_t xi = cell(x), yi = cell(y), zi = cell(z);
    int64_t xf = x - 1024 * xi, yf = y - 1024 * yi, zf = z - 1024 * zi;
    // The table is chained from z through y to x, wrapping each sum to 0..1023, so every lattice
    // corner gets a table value. The offsets a, b and c select one of the eight corners.
    auto h = [&](int a, int b, int c) {
        return int64_t(
            noiseTable[wrap(xi + a + noiseTable[wrap(yi + b + noiseTable[wrap(zi + c)])])]);
    };
    int64_t layer[2];
    for (int c = 0; c < 2; c++)
        layer[c] = ((1024 - yf) * ((1024 - xf) * h(0, 0, c) + xf * h(1, 0, c)) +
                    yf * ((1024 - xf) * h(0, 1, c) + xf * h(1, 1, c))) /
                   32768;
    // The three weights multiply to 2^30, removed in two divisions by 2^15. With 1023 at every
    // corner a layer is 1023 * 32 = 32736, and the result is 1023 again.
    return int(((1024 - zf) * layer[0] + zf * layer[1]) / 32768);
}

TEST_F(Setup, ValueNoiseMatchesItsDefinition) {
    // Covers lattice points, a cell's centre and last position, negative values on and beside cell
    // borders, and coordinates near the 32-bit limits, where the reference relies on its 64-bit
    // sums.
    const int32_t points[][3] = {
        {0, 0, 0},
        {1024, 2048, 3072},
        {512, 512, 512},
        {-1, -1, -1},
        {-1025, 77, -300000},
        {1023, 1023, 1023},
        {653641 + 1000, -717457 + 1000, 36957 * 9 + 1000},
        {2000000000, -2000000000, 123456789},
    };
    for (auto &p : points)
        EXPECT_EQ(valueNoise3(p[0], p[1], p[2]), referenceNoise(p[0], p[1], p[2]))
            << p[0] << " " << p[1] << " " << p[2];
    // At a lattice point the weights are whole: the value is the table chain.
    int v = valueNoise3(3 * 1024, 5 * 1024, 7 * 1024);
    int t = noiseTable[(3 + noiseTable[(5 + noiseTable[7]) & 1023]) & 1023];
    EXPECT_EQ(v, t);
    // Both start outside the valid range so the first sample replaces them. The final spread check
    // rejects noise that stays in range but hardly varies.
    int lo = 1024, hi = -1;
    for (int i = 0; i < 20000; i++) {
        int n = valueNoise3(i * 997 - 5000000, i * 131, -i * 7919);
        lo = std::min(lo, n);
        hi = std::max(hi, n);
    }
    EXPECT_GE(lo, 0);
    EXPECT_LE(hi, 1023);
    EXPECT_GT(hi - lo, 500);
}

// A model file whose counts are not the table's stops the start-up with a
// report naming the file, before anything is drawn with it.
TEST(StartUp, RejectsAModelWithTheWrongCounts) {
    std::string dir = makeTempDir();
    std::string data = std::string(VESSELS_SOURCE_DIR) + "/data";
    ASSERT_EQ(mkdir((dir + "/data").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "/data/models").c_str(), 0755), 0);
    for (const char *sub : {"", "/models"}) {
        DIR *d = opendir((data + sub).c_str());
        ASSERT_NE(d, nullptr);
        while (dirent *e = readdir(d)) {
            std::string name = std::string(sub) + "/" + e->d_name;
            // Hidden entries and the models directory are skipped: models already exists here as a
            // real directory and is filled on the second pass. Linking it whole would leave no way
            // to swap a single file inside it.
            if (e->d_name[0] == '.' || name == "/models") continue;
            // The fin ring's file in place of the craft hull's.
            std::string from = name == "/models/craft_hull.mesh" ? "/models/craft_fin.mesh" : name;
            ASSERT_EQ(symlink((data + from).c_str(), (dir + "/data" + name).c_str()), 0) << name;
        }
        closedir(d);
    }
    ChildResult r = runVessels({"--windowed", "--no-dialog", "--no-message-boxes", "--no-sound",
                                "--mode", "640x360", "--frames", "1", "--data", dir + "/data"},
                               120, dir);
    // The first counts in the message come from the substituted fin file, the expected ones from
    // the program's table for the hull. The path is reported as data/models even though --data
    // names another directory.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("data/models/craft_hull.mesh: 164 vertices, 308 triangles, 4 seams; "
                         "expected 2204, 4168, 92"),
              std::string::npos)
        << r.err;
}

}  // namespace
