// Shared scene elements: what the explosion draws in each mode and phase
// (counted through the frame counters on the real GL window with the real
// resources), its particles at the start, and the drifting-dust box that
// follows its centre.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/mosk.h"
#include "harness.h"
#include "production/drifting_dust.h"
#include "production/explosion.h"
#include "production/resources.h"

namespace {

using Elements = ProductionTest;

// Starts each draw from a reset state on opaque black, so nothing left by the previous case
// carries over. The camera is returned as well as set because the draw calls take it as an
// argument.
Camera frontCamera() {
    Camera c = moskDefaultCamera(10.0f);
    moskResetState(opaqueBlack);
    moskSetCamera(&c);
    return c;
}

TEST_F(Elements, ExplosionDrawsDebrisAndParticlesByModeAndPhase) {
    // Pieces 0, 3, ... 24 use mesh A, 1, 4, ... B, 2, 5, ... C.
    int debrisVertices =
        9 * debrisMeshA->vertexCount + 8 * debrisMeshB->vertexCount + 8 * debrisMeshC->vertexCount;
    // The 25 pieces go round the three meshes, which gives A one more piece than B and C: 9 + 8 +
    // 8.
    int debrisTriangles = 9 * debrisMeshA->triangleCount + 8 * debrisMeshB->triangleCount +
                          8 * debrisMeshC->triangleCount;
    // Each particle is a quad: four vertices and two triangles.
    int particleVertices = 4 * explosionParticleCount,
        particleTriangles = 2 * explosionParticleCount;
    struct Case {
        float now;  // start 1, length 1, strength 1: the debris is gone after 2 1/3
        int mode;
        // Mode 0 draws both parts, 1 and -1 only the particles, 2 only the debris, 3 and 7
        // neither. The particles end before the debris: at age 1.0 (now 2.0) both are drawn, at
        // 1.2 only the debris, at 1.4 nothing.
        bool debris, particles;
    } cases[] = {
        {1.3f, 0, true, true},   {1.3f, 1, false, true},  {1.3f, 2, true, false},
        {1.3f, 3, false, false}, {1.3f, 7, false, false}, {1.3f, -1, false, true},
        {2.0f, 0, true, true},   {2.2f, 0, true, false},  {2.2f, 1, false, false},
        {2.4f, 0, false, false}, {2.4f, 1, false, false}, {2.4f, 2, false, false},
        {1.0f, 0, true, true},
    };
    const float position[3] = {0, 0, 0}, drift[3] = {0.3f, 0.5f, 0.2f};
    for (const Case &c : cases) {
        Camera camera = frontCamera();
        // The frame counters run on across draws, so each case compares the growth over its own
        // call.
        int v0 = vertexCount, t0 = triangleCount;
        drawExplosion(1.0f, 1.0f, c.now, camera, position, drift, c.mode, 1.0f, 1.0f, 0);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        // The count is exact, so each part is submitted whole or not at all. The row at now 1.0
        // counts all the particles although their size is still zero there: this measures geometry
        // sent, not pixels lit.
        EXPECT_EQ(vertexCount - v0,
                  (c.debris ? debrisVertices : 0) + (c.particles ? particleVertices : 0))
            << "now " << c.now << " mode " << c.mode;
        EXPECT_EQ(triangleCount - t0,
                  (c.debris ? debrisTriangles : 0) + (c.particles ? particleTriangles : 0))
            << "now " << c.now << " mode " << c.mode;
    }
}

TEST_F(Elements, ExplosionDrawsPixelsWithEitherSheet) {
    const float position[3] = {0, 0, 0}, drift[3] = {0, 1, 0};
    double empty[4];
    frontCamera();
    meanColour(0, 60, 640, 360, empty);
    for (int dust : {0, 1}) {
        Camera camera = frontCamera();
        // Mode 1 leaves the debris out, so any added light comes from the particles and the sheet
        // that dust selects.
        drawExplosion(1.0f, 1.0f, 1.3f, camera, position, drift, 1, 3.0f, 1.0f, dust);
        double lit[4];
        meanColour(0, 60, 640, 360, lit);
        // The means are on a 0 to 255 scale, so 3.0 over the three channels is one level per
        // channel, averaged over the whole picture area.
        EXPECT_GT(lit[0] + lit[1] + lit[2], empty[0] + empty[1] + empty[2] + 3.0) << dust;
    }
}

TEST(ExplosionParticles, StartAtTheCentreWithSizeZeroAndDependOnTheStart) {
    const float position[3] = {4, -2, 9}, drift[3] = {1, 0, 0};
    float pos[explosionParticleCount * 3], rot[explosionParticleCount],
        size[explosionParticleCount], col[explosionParticleCount * 3];
    int32_t rows[explosionParticleCount];
    // Start and now are equal, so the age is zero. The checks below are exact: no offset from the
    // centre, however small, is allowed yet.
    explosionParticles(2.5f, 1.0f, 2.5f, position, drift, pos, rot, size, col, rows);
    for (int i = 0; i < explosionParticleCount; i++) {
        EXPECT_EQ(size[i], 0.0f) << i;
        for (int k = 0; k < 3; k++) EXPECT_EQ(pos[3 * i + k], position[k]) << i;
        EXPECT_GE(rows[i], 0);
        EXPECT_LE(rows[i], 7);
    }
    // Mid-way two start times give two different clouds.
    float other[explosionParticleCount * 3];
    // Both clouds have age 0.5 and differ only in their start. The second call overwrites the
    // other arrays, so only positions are compared.
    explosionParticles(2.5f, 1.0f, 3.0f, position, drift, pos, rot, size, col, rows);
    explosionParticles(3.5f, 1.0f, 4.0f, position, drift, other, rot, size, col, rows);
    int differ = 0;
    for (int i = 0; i < explosionParticleCount * 3; i++) differ += pos[i] != other[i];
    // More than two thirds of the 3 x count coordinates must differ.
    EXPECT_GT(differ, explosionParticleCount * 2);
}

// The sprites' start terms are kept for recent starts: a cloud must come out
// the same whichever clouds, of near or far starts and however many, were
// worked out in between.
TEST(ExplosionParticles, SameCloudWhateverWasWorkedOutBefore) {
    const float position[3] = {4, -2, 9}, drift[3] = {1, 0, 0};
    struct Cloud {
        float pos[explosionParticleCount * 3], rot[explosionParticleCount],
            size[explosionParticleCount], col[explosionParticleCount * 3];
        int32_t rows[explosionParticleCount];
        void at(float start, float now, const float *position, const float *drift) {
            explosionParticles(start, 1.0f, now, position, drift, pos, rot, size, col, rows);
        }
    };
    // Two neighbouring floats: a lookup that matched starts by rounding or within a tolerance
    // would return one cloud for the other.
    const float starts[2] = {7.25f, std::nextafter(7.25f, 8.0f)};
    static Cloud first[2], again;
    for (int s = 0; s < 2; s++) first[s].at(starts[s], 7.6f, position, drift);
    static Cloud other;
    for (int round = 0; round < 3; round++) {
        // Starts run from 0 to 25.53 in steps of 0.37, passing 7.25 on both sides (7.03 and 7.4)
        // without hitting it.
        for (int k = 0; k < 70; k++)
            other.at(0.37f * (float)k, 0.37f * (float)k + 0.2f, position, drift);
        // Reversed from the order in which the references were made, so each start is also worked
        // out after a different predecessor.
        for (int s : {1, 0}) {
            again.at(starts[s], 7.6f, position, drift);
            SCOPED_TRACE(testing::Message() << "round " << round << ", start " << s);
            // Compared bit for bit, so even a last-digit rounding difference fails.
            EXPECT_EQ(memcmp(again.pos, first[s].pos, sizeof again.pos), 0);
            EXPECT_EQ(memcmp(again.rot, first[s].rot, sizeof again.rot), 0);
            EXPECT_EQ(memcmp(again.size, first[s].size, sizeof again.size), 0);
            EXPECT_EQ(memcmp(again.col, first[s].col, sizeof again.col), 0);
            EXPECT_EQ(memcmp(again.rows, first[s].rows, sizeof again.rows), 0);
        }
    }
    // Shows that the neighbouring starts really give different clouds; otherwise the comparisons
    // above could not notice a mix-up.
    EXPECT_NE(memcmp(first[0].pos, first[1].pos, sizeof first[0].pos), 0);
}

// Owns the output arrays, three floats per particle for position and colour and one entry for the
// rest. Each call of at() overwrites them, so results to be compared need two objects.
struct Dust {
    std::vector<float> pos, rot, size, col;
    std::vector<int32_t> rows;
    Dust()
        : pos(3 * driftingDustCount), rot(driftingDustCount), size(driftingDustCount),
          col(3 * driftingDustCount), rows(driftingDustCount) {}
    void at(float now, const float *centre, const float *drift, const float *box) {
        driftingDustParticles(now, centre, drift, box, pos.data(), rot.data(), size.data(),
                              col.data(), rows.data());
    }
};

TEST(DriftingDust, MovingTheCentreBy20MovesEveryParticleBy20) {
    const float drift[3] = {0.5f, -2.0f, 1.0f}, box[3] = {1.0f, 0.5f, 2.0f};
    // The centres are 20 apart in x, the full width of a box of 1 (10 each way), so a particle
    // wrapped into the box keeps its place relative to the centre.
    const float c0[3] = {3.0f, -2.0f, 7.0f}, c1[3] = {23.0f, -2.0f, 7.0f};
    Dust a, b;
    for (float now : {0.0f, 1.37f, 22.0f}) {
        a.at(now, c0, drift, box);
        b.at(now, c1, drift, box);
        double worst = 0;
        for (int i = 0; i < driftingDustCount; i++) {
            worst = std::fmax(worst, std::fabs(b.pos[3 * i] - a.pos[3 * i] - 20.0));
            // The centres share y and z, so these must match exactly; x gets a tolerance for
            // rounding at different magnitudes.
            ASSERT_EQ(b.pos[3 * i + 1], a.pos[3 * i + 1]) << i;
            ASSERT_EQ(b.pos[3 * i + 2], a.pos[3 * i + 2]) << i;
            ASSERT_NEAR(b.size[i], a.size[i], 1e-5) << i;
        }
        EXPECT_LT(worst, 1e-3) << now;
    }
}

TEST(DriftingDust, ParticlesStayInTheBoxAroundTheCentre) {
    const float drift[3] = {0.0f, 0.0f, -3.0f}, box[3] = {2.0f, 1.0f, 0.5f};
    // Centres behind, near and far ahead of the raw positions.
    const float centres[][3] = {{0, 0, 0}, {-3000, 40, 12}, {5000, -1500, 2500}};
    Dust d;
    for (const float *c : centres) {
        for (float now : {0.0f, 7.25f, 46.0f}) {
            d.at(now, c, drift, box);
            int outside = 0;
            // The limits here are 20, 10 and 5 from the centre. The slack of 1e-3 covers float
            // rounding: near 5000 neighbouring floats are about 0.0005 apart.
            for (int i = 0; i < driftingDustCount; i++)
                for (int k = 0; k < 3; k++)
                    outside += std::fabs(d.pos[3 * i + k] - c[k]) > 10.0f * box[k] + 1e-3f;
            EXPECT_EQ(outside, 0) << "centre " << c[0] << " now " << now;
        }
    }
}

TEST_F(Elements, DriftingDustDrawsWhatIsInFrontOfTheCamera) {
    const float drift[3] = {0.0f, 0.0f, -3.0f}, box[3] = {1.0f, 1.0f, 1.0f};
    Camera camera = frontCamera();
    int v0 = vertexCount;
    drawDriftingDust(3.0f, camera, camera.eye, camera.target, drift, box, 1.0f);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    // Culled behind the eye: roughly half the box is drawn.
    int drawn = (vertexCount - v0) / 4;
    // The bounds of a quarter and three quarters leave room for uneven scatter, yet fail if
    // nothing is culled or nearly everything is.
    EXPECT_GT(drawn, driftingDustCount / 4);
    EXPECT_LT(drawn, driftingDustCount * 3 / 4);
}

}  // namespace
