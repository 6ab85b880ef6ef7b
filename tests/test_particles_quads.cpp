// Particle quads: corner geometry, angle tables, sprite cells, the shared
// index buffer, frame counters and GL state around a batch, and real pixels
// of particles drawn through the whole front end on the GL window.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/mesh.h"
#include "engine/mosk.h"
#include "harness.h"
#include "jpegfixture.h"
#include "particles/particles.h"
#include "tools/toolkit/random.h"

namespace {

// At namespace scope because a batch holds only pointers to its axes, which must still be valid
// when the builder reads them.
const float rightAxis[3] = {1, 0, 0}, upAxis[3] = {0, 1, 0};

// Particles kept[0 .. n) of positions on the screen axes above; the other
// inputs at their defaults.
QuadBatch batchOf(const float *positions, const int32_t *kept, int n) {
    // The batch keeps pointers, so positions and kept must outlive it. Everything not set here
    // stays at the defaults that QuadBatch gives itself.
    QuadBatch b;
    b.positions = positions;
    b.kept = kept;
    b.n = n;
    b.right = rightAxis;
    b.up = upAxis;
    return b;
}

// Each quad takes 12 floats of corners, 8 of coordinates per texture unit and 4 packed colours, so
// the arrays must hold n times that. Plain particles use one unit and pass null for texCoords1;
// sprites pass both.
QuadOutput outputTo(float *corners, float *texCoords0, float *texCoords1, uint32_t *colours) {
    QuadOutput out;
    out.corners = corners;
    out.texCoords0 = texCoords0;
    out.texCoords1 = texCoords1;
    out.cornerColours = colours;
    return out;
}

// One built quad: four corners of x, y, z, four (s, t) pairs and one packed colour per corner, all
// in the order A, B, C, D.
struct Quad {
    float corners[12], tex[8];
    uint32_t colours[4];
};

// A corner colour's byte k (R, G, B, A) as a level 0 ... 1; rounding to
// the nearest byte leaves at most half a step (a little more at a tie).
float level(uint32_t rgba, int k) { return (float)((rgba >> (8 * k)) & 0xff) / 255; }
// Tolerance for comparing a byte with the exact level: half a step is 0.5 / 255, and the extra
// 0.001 covers float error when a value falls midway between two bytes.
const float byteStep = 0.501f / 255;

// Builds a single particle as number `particle`, so that results which depend on the number, such
// as the random angles, can be tested. The number must be below 2048, the room in the arrays.
Quad buildOne(const float *position, const float *rotation, const float *size, const float *colour,
              int32_t particle, uint32_t flags, float sizeScale = 1, float colourScale = 1) {
    // The arrays are indexed by particle number; only `particle` is read.
    static float positions[3 * 2048], rotations[2048], sizes[2048], colours[4 * 2048];
    // The inputs are copied to the particle's own place, three floats in for positions and four
    // for colours, because the builder looks them up by particle number and not by batch slot.
    for (int k = 0; k < 3; k++) positions[3 * particle + k] = position[k];
    if (rotation) rotations[particle] = *rotation;
    if (size) sizes[particle] = *size;
    if (colour)
        for (int k = 0; k < 4; k++) colours[4 * particle + k] = colour[k];
    // The kept list is the address of the parameter itself, a list of one that is valid until this
    // function returns; the quad is built before then.
    QuadBatch b = batchOf(positions, &particle, 1);
    // A null input must become a null pointer in the batch: the static arrays still hold values
    // from earlier calls, which would otherwise be used in place of the default.
    b.rotations = rotation ? rotations : nullptr;
    b.sizes = size ? sizes : nullptr;
    b.colours = colour ? colours : nullptr;
    b.sizeScale = sizeScale;
    b.colourScale = colourScale;
    b.particleFlags = flags;
    Quad q;
    moskBuildParticleQuads(b, outputTo(q.corners, q.tex, nullptr, q.colours));
    return q;
}

// With no rotation, size or colour arrays, the two scales alone decide the result.
TEST(ParticleQuads, UprightSquareWithCornersAtTheSizeScale) {
    const float p[3] = {1, 2, 3};
    Quad q = buildOne(p, nullptr, nullptr, nullptr, 0, 0, 0.5f, 0.7f);
    // The size is the distance from centre to corner, not the side, so half a side is size / sqrt
    // 2. For 0.5 that is about 0.354, which puts corner A at (0.646, 2.354, 3).
    float h = 0.5f / std::sqrt(2.0f);
    // A top left, B top right, C bottom right, D bottom left.
    const float expected[12] = {1 - h, 2 + h, 3, 1 + h, 2 + h, 3, 1 + h, 2 - h, 3, 1 - h, 2 - h, 3};
    for (int i = 0; i < 12; i++) EXPECT_NEAR(q.corners[i], expected[i], 1e-6) << i;
    const float tex[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    for (int i = 0; i < 8; i++) EXPECT_EQ(q.tex[i], tex[i]);
    // The colour scale applies to alpha as well when no colours are given. 0.7 * 255 is 178.5, a
    // tie between two bytes, which is where byteStep needs its margin.
    for (int v = 0; v < 4; v++)
        for (int k = 0; k < 4; k++) EXPECT_NEAR(level(q.colours[v], k), 0.7f, byteStep);
}

// A batch with only its required fields set: unit size, white, upright.
TEST(ParticleQuads, BatchDefaults) {
    const float p[3] = {1, 2, 3};
    const int32_t kept = 0;
    Quad q;
    moskBuildParticleQuads(batchOf(p, &kept, 1), outputTo(q.corners, q.tex, nullptr, q.colours));
    float h = 1 / std::sqrt(2.0f);
    const float expected[12] = {1 - h, 2 + h, 3, 1 + h, 2 + h, 3, 1 + h, 2 - h, 3, 1 - h, 2 - h, 3};
    for (int i = 0; i < 12; i++) EXPECT_NEAR(q.corners[i], expected[i], 1e-6) << i;
    // White at full scale has to come out as exactly 255 in each byte, so this compares without a
    // tolerance.
    for (int v = 0; v < 4; v++) EXPECT_EQ(q.colours[v], 0xffffffffu) << v;
}

TEST(ParticleQuads, SizesAndColoursAreScaled) {
    const float p[3] = {0, 0, 0}, size = 2, colour[4] = {1, 0.5f, 0.25f, 0.5f};
    Quad q = buildOne(p, nullptr, &size, colour, 3, 0, 0.25f, 0.5f);
    // Corner distance is size times scale, 2 * 0.25 = 0.5. Using particle 3 also shows that sizes
    // and colours are read from that particle's place and not from the start.
    EXPECT_NEAR(std::hypot(q.corners[0], q.corners[1]), 0.5, 1e-6);
    for (int v = 0; v < 4; v++)
        for (int k = 0; k < 4; k++) EXPECT_NEAR(level(q.colours[v], k), 0.5f * colour[k], byteStep);
}

// Corner A sits at angle theta_k = 2 PI k / 1024 - PI / 4 from the up axis
// towards the right axis.
int angleIndexOf(const Quad &q, const float *p) {
    // The x offset comes first in atan2, so the angle is measured from up towards right. An
    // unturned corner A at (-h, h) gives -PI / 4, which is index 0.
    double theta = std::atan2((double)q.corners[0] - p[0], (double)q.corners[1] - p[1]);
    double k = (theta + M_PI / 4) * 1024 / (2 * M_PI);
    int index = (int)std::lround(k);
    // atan2 ends at PI either way, so k runs from about -384 to 640; the double remainder brings
    // negative values into 0 ... 1023, for example -1 to 1023.
    return ((index % 1024) + 1024) % 1024;
}

// The expected indices are rotation * 1023 cut towards zero, then wrapped at 1024. 0.25 gives
// 255.75, so 255; 1.5 gives 1534, so 510; -0.25 gives -255, so 769. Rounding down instead would
// turn the last into 768.
TEST(ParticleQuads, RotationValuesToAngleIndices) {
    const float p[3] = {0, 0, 0};
    struct Case {
        float rotation;
        int index;
    } cases[] = {{0.0f, 0},   {0.25f, 255},    {0.5f, 511},  {1.0f, 1023},
                 {1.5f, 510}, {-0.001f, 1023}, {-0.25f, 769}};
    for (const Case &c : cases) {
        Quad q = buildOne(p, &c.rotation, nullptr, nullptr, 0, ParticleRotate);
        EXPECT_EQ(angleIndexOf(q, p), c.index) << "rotation " << c.rotation;
    }
    // Without the rotate bit, rotation values are ignored.
    float r = 0.25f;
    EXPECT_EQ(angleIndexOf(buildOne(p, &r, nullptr, nullptr, 0, 0), p), 0);
}

TEST(ParticleQuads, QuarterTurnIsClockwiseOnScreen) {
    // Index 256 would be exactly a quarter turn: A (top left) moves to top right.
    const float p[3] = {0, 0, 0};
    // Aiming at 256.5 keeps the product with 1023 well clear of a whole number, so float error
    // cannot make the cut land on 255.
    float r = 256.5f / 1023;
    Quad q = buildOne(p, &r, nullptr, nullptr, 0, ParticleRotate);
    // Entry 256 is the angle PI / 2 - PI / 4 = PI / 4, whose sine and cosine are equal, so A ends
    // at (h, h).
    float h = 1 / std::sqrt(2.0f);
    EXPECT_NEAR(q.corners[0], h, 1e-5);
    EXPECT_NEAR(q.corners[1], h, 1e-5);
}

// With the rotate bit set but no rotations given, the angle comes from a table looked up by
// particle number modulo 1024: 1029 shares entry 5, and 1724 shares entry 700.
TEST(ParticleQuads, RandomAnglesAreFixedAndRepeatEvery1024Particles) {
    const float p[3] = {0, 0, 0};
    int first[4], again[4];
    const int32_t numbers[4] = {5, 1029, 700, 1724};
    for (int i = 0; i < 4; i++)
        first[i] =
            angleIndexOf(buildOne(p, nullptr, nullptr, nullptr, numbers[i], ParticleRotate), p);
    // A second pass over the same numbers, after others have been built in between, shows that the
    // angle depends on the number and not on the order of calls.
    for (int i = 0; i < 4; i++)
        again[i] =
            angleIndexOf(buildOne(p, nullptr, nullptr, nullptr, numbers[i], ParticleRotate), p);
    for (int i = 0; i < 4; i++) EXPECT_EQ(first[i], again[i]);
    EXPECT_EQ(first[0], first[1]);
    EXPECT_EQ(first[2], first[3]);
    // Table entries are raw random draws; only their low ten bits choose the angle.
    EXPECT_EQ(first[0], (int)(particleQuadTables.randomAngles[5] & 1023));
}

// The tables are the same whichever frame builds them, and building them
// leaves the frame's own draws where they were.
TEST(ParticleQuads, TablesAreBuiltOnceFromSeedsOfTheirOwn) {
    // The two builders have separate tables and seeds: 1 for particles, 2 for sprites.
    struct Builder {
        QuadTables *tables;
        bool sprite;
        uint32_t seed;
    } builders[] = {{&particleQuadTables, false, 1}, {&spriteQuadTables, true, 2}};
    for (const Builder &b : builders) {
        // Clearing the mark forces the next build to fill the tables again, whatever earlier tests
        // have already built.
        b.tables->built = 0;
        uint32_t before = randState;
        const float p[3] = {0, 0, 0}, fade = 0;
        const int32_t pnum = 0, kept = 0;
        float corners[12], t0[8], t1[8];
        uint32_t colours[4];
        SpriteSheet sheet = {nullptr, 8, 8};
        QuadBatch batch = batchOf(p, &kept, 1);
        batch.fade = &fade;
        batch.pnum = &pnum;
        batch.particleFlags = b.sprite ? (uint32_t)SpriteRotate : (uint32_t)ParticleRotate;
        auto build = [&] {
            if (b.sprite)
                moskBuildSpriteQuads(&sheet, batch, outputTo(corners, t0, t1, colours));
            else
                moskBuildParticleQuads(batch, outputTo(corners, t0, nullptr, colours));
        };
        build();
        EXPECT_EQ(randState, before);
        // Replays the draws from the table's own seed and expects the 1024 entries to be exactly
        // that sequence, in order.
        moskSeedRandom(b.seed);
        for (int k = 0; k < 1024; k++) ASSERT_EQ(b.tables->randomAngles[k], moskRand()) << k;
        // The replay moved the shared random state, so it is put back before going on.
        randState = before;
        // Kept after the first call: a mark in the table survives the next.
        b.tables->randomAngles[0] ^= 1;
        const int32_t marked = b.tables->randomAngles[0];
        build();
        EXPECT_EQ(b.tables->randomAngles[0], marked);
        // The same xor again removes the mark, leaving the shared table correct for later tests.
        b.tables->randomAngles[0] ^= 1;
        for (int k : {0, 128, 256, 700, 1023}) {
            // The tables include the -PI / 4 offset, so entry k points straight at corner A. Entry
            // 128 is straight up: sine 0, cosine 1.
            double theta = 2 * M_PI * k / 1024 - M_PI / 4;
            EXPECT_NEAR(b.tables->sine[k], std::sin(theta), 1e-7);
            EXPECT_NEAR(b.tables->cosine[k], std::cos(theta), 1e-7);
        }
    }
}

// A fade and particle number for a sheet of a given size, with the two cells, the row and the
// blend weight expected from them.
struct SpriteCase {
    float fade;
    int pnum;
    int columns, rows;
    int f, g;  // cells on units 0 and 1
    int row;
    float alpha;  // weight of unit 0
};

// Fade times columns gives the cell as its whole part, and the fraction is the share of the next
// cell. 0.4375 * 8 = 3.5 means cells 3 and 4 at weight 0.5. The second cell wraps to column 0
// after the last one, and the row is pnum modulo rows, so 13 in 8 rows is 5.
TEST(SpriteQuads, FadeSelectsAndBlendsTwoCellsOfTheRow) {
    const SpriteCase cases[] = {
        {0.0f, 0, 8, 8, 0, 1, 0, 1.0f},
        {0.4375f, 0, 8, 8, 3, 4, 0, 0.5f},
        {0.4375f, 13, 8, 8, 3, 4, 5, 0.5f},
        {0.875f, 7, 8, 8, 7, 0, 7, 1.0f},  // last column, nothing mixed in
        {0.1f, 2, 8, 4, 0, 1, 2, 0.2f},
        {0.0f, 5, 1, 1, 0, 0, 0, 1.0f},
        {0.5f, 4, 5, 3, 2, 3, 1, 0.5f},
        {63.5f / 64, 63, 64, 64, 63, 0, 63, 0.5f},  // the last cell of the largest tables
        {0.5f, 1, 65, 2, 32, 33, 1, 0.5f},          // past the tables: cells divided out
        // Out of range, as C's % wraps: a negative cell or row stays negative.
        {-0.1875f, 0, 8, 8, -1, 0, 0, 1.0f},  // weight 1.5, clamped
        {0.0625f, -3, 8, 8, 0, 1, -3, 0.5f},
        {1e9f, 3, 8, 8, 0, 1, 3, 1.0f},      // no whole number conversion: cell 0, weight 1
        {INFINITY, 3, 8, 8, 0, 1, 3, 0.0f},  // weight NaN, which the clamp makes 0
    };
    for (const SpriteCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "fade " << c.fade << " pnum " << c.pnum);
        SpriteSheet sheet = {nullptr, c.columns, c.rows};
        const float p[3] = {0, 0, 0}, rgb[3] = {1, 0.5f, 0.25f};
        const int32_t kept = 0;
        float corners[12], t0[8], t1[8];
        uint32_t colours[4];
        QuadBatch batch = batchOf(p, &kept, 1);
        // Sprite colours have three floats per particle, not four as for plain particles, because
        // the corner's alpha carries the blend weight.
        batch.colours = rgb;
        batch.colourScale = 2;
        batch.fade = &c.fade;
        batch.pnum = &c.pnum;
        moskBuildSpriteQuads(&sheet, batch, outputTo(corners, t0, t1, colours));
        float du = 1.0f / c.columns, dv = 1.0f / c.rows;
        // A negative row, such as -3 of 8, gives a negative coordinate here and is expected as
        // such from the builder too.
        float v = (float)c.row / c.rows;
        // A cell starts at its index divided by the count: column 3 of 8 spans 0.375 to 0.5. Both
        // units share the row, so only the horizontal coordinates differ.
        float u0 = (float)c.f / c.columns, u1 = (float)c.g / c.columns;
        const float e0[8] = {u0, v, u0 + du, v, u0 + du, v + dv, u0, v + dv};
        const float e1[8] = {u1, v, u1 + du, v, u1 + du, v + dv, u1, v + dv};
        for (int i = 0; i < 8; i++) {
            EXPECT_FLOAT_EQ(t0[i], e0[i]) << i;
            EXPECT_FLOAT_EQ(t1[i], e1[i]) << i;
        }
        // The tint (1, 0.5, 0.25) times 2, clamped as GL clamps it: 2 is 1.
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(level(colours[k], 0), 1.0f);
            EXPECT_EQ(level(colours[k], 1), 1.0f);
            EXPECT_NEAR(level(colours[k], 2), 0.5f, byteStep);
            // The weight is not multiplied by the colour scale: with a scale of 2, a weight of 0.5
            // still has to arrive as 0.5.
            EXPECT_NEAR(level(colours[k], 3), c.alpha, byteStep);
        }
    }
}

// Cells whose fade and row need no wrapping take a faster way than the
// others; a cell reached by wrapping gets the same coordinates to the bit
// and the same weight.
TEST(SpriteQuads, WrappedCellsMatchTheirCellsExactly) {
    // 7 and 14 have cells where f / n differs from f times 1 / n.
    const int sheets[][2] = {{8, 8}, {5, 3}, {7, 14}, {1, 1}, {64, 64}};
    for (const auto &size : sheets) {
        SpriteSheet sheet = {nullptr, size[0], size[1]};
        for (int f = 0; f < size[0]; f++) {
            for (int row = 0; row < size[1]; row++) {
                SCOPED_TRACE(testing::Message()
                             << size[0] << " x " << size[1] << " cell " << f << " row " << row);
                const float p[3] = {0, 0, 0};
                // The same cell three ways: directly, with fade a whole row further on, and with
                // pnum two sheets further down. The quarter cell offset keeps the fade away from a
                // cell's edge, where the rounding from adding 1 could pick the neighbour.
                const float fade[3] = {(f + 0.25f) / size[0], (f + 0.25f) / size[0] + 1,
                                       (f + 0.25f) / size[0]};
                const int32_t pnum[3] = {row, row, row + 2 * size[1]}, kept[3] = {0, 1, 2};
                float corners[36], t0[24], t1[24];
                uint32_t colours[12];
                QuadBatch batch = batchOf(p, kept, 3);
                batch.fade = fade;
                batch.pnum = pnum;
                moskBuildSpriteQuads(&sheet, batch, outputTo(corners, t0, t1, colours));
                // Slot 0, which needs no wrapping, is the reference for the other two.
                for (int wrapped = 1; wrapped < 3; wrapped++) {
                    EXPECT_EQ(memcmp(t0, t0 + 8 * wrapped, 8 * 4), 0) << wrapped;
                    EXPECT_EQ(memcmp(t1, t1 + 8 * wrapped, 8 * 4), 0) << wrapped;
                    // The weight sits in the colour's alpha, so equal colours mean equal weights.
                    EXPECT_EQ(colours[0], colours[4 * wrapped]) << wrapped;
                }
            }
        }
    }
}

// Every particle of a batch, in any order of particle numbers, gets the
// quad it gets when built alone: the batch reads particle kept[j] and
// writes slot j, for every combination of optional arrays.
TEST(SpriteQuads, BatchBuildsEachParticleAsItsOwnCallDoes) {
    const int count = 64, n = 37;
    Rng rng = rngMake(99);
    std::vector<float> positions(3 * count), rotations(count), sizes(count), colours(3 * count),
        fade(count);
    std::vector<int32_t> pnum(count), kept(n);
    for (float &v : positions) v = rngRange(rng, -5, 5);
    // Runs beyond 0 ... 1 on both sides so that negative rotations and ones past a full turn are
    // built too.
    for (float &v : rotations) v = rngRange(rng, -1, 2);
    for (float &v : sizes) v = rngUnit(rng);
    for (float &v : colours) v = rngUnit(rng);
    for (float &v : fade) v = rngRange(rng, 0, 0.875f);
    // Goes past the sheet's 4 rows, so many of the particles have to wrap.
    for (int32_t &v : pnum) v = (int32_t)rngBelow(rng, 20);
    // Drawn independently, so numbers come out of order and a particle can occur more than once in
    // the batch.
    for (int32_t &v : kept) v = (int32_t)rngBelow(rng, count);
    kept[n - 1] = count - 1;  // the last particle: nothing read past its data
    // A tilted right axis, still of unit length and at right angles to up, so the corners' z
    // values take part in the comparison.
    const float right[3] = {0.8f, 0, -0.6f}, up[3] = {0, 1, 0};
    SpriteSheet sheet = {nullptr, 8, 4};
    // Which optional arrays are given. The rotate bit without rotations takes the table angles,
    // and rotations without the bit are ignored, so each pairing is covered.
    struct Case {
        bool rotations, sizes, colours;
        uint32_t flags;
    } cases[] = {{true, true, true, SpriteRotate},
                 {false, true, true, SpriteRotate},
                 {false, false, false, SpriteRotate},
                 {true, false, true, 0}};
    for (const Case &c : cases) {
        QuadBatch batch = batchOf(positions.data(), kept.data(), n);
        batch.rotations = c.rotations ? rotations.data() : nullptr;
        batch.sizes = c.sizes ? sizes.data() : nullptr;
        batch.colours = c.colours ? colours.data() : nullptr;
        batch.right = right;
        batch.up = up;
        batch.sizeScale = 0.3f;
        batch.colourScale = 0.9f;
        batch.particleFlags = c.flags;
        batch.fade = fade.data();
        batch.pnum = pnum.data();
        std::vector<float> corners(12 * n), t0(8 * n), t1(8 * n);
        std::vector<uint32_t> cc(4 * n);
        moskBuildSpriteQuads(&sheet, batch,
                             outputTo(corners.data(), t0.data(), t1.data(), cc.data()));
        for (int j = 0; j < n; j++) {
            // One buffer for a lone quad: corners from 0, unit 0 from 12, unit 1 from 20.
            float one[12 + 8 + 8];
            uint32_t oneColours[4];
            // The copy shares every setting with the batch and changes only which particles are
            // kept, so any difference comes from batching.
            QuadBatch alone = batch;
            alone.kept = &kept[j];
            alone.n = 1;
            moskBuildSpriteQuads(&sheet, alone, outputTo(one, one + 12, one + 20, oneColours));
            // Compared to the bit: a particle may not round differently because of its slot or its
            // neighbours.
            ASSERT_EQ(memcmp(one, &corners[12 * j], 12 * 4), 0) << j;
            ASSERT_EQ(memcmp(one + 12, &t0[8 * j], 8 * 4), 0) << j;
            ASSERT_EQ(memcmp(one + 20, &t1[8 * j], 8 * 4), 0) << j;
            ASSERT_EQ(memcmp(oneColours, &cc[4 * j], 4 * 4), 0) << j;
        }
    }
}

GLint getInt(GLenum e) {
    // GL leaves the variable alone if it rejects the query, so the zero gives a defined result.
    GLint v = 0;
    glGetIntegerv(e, &v);
    return v;
}

// The state a batch touches, read without disturbing the selected units.
struct GlSnapshot {
    std::vector<int64_t> ints;
    std::vector<float> floats;
    // Exact comparison, floats included: restoring state has to bring back the same values, not
    // close ones.
    bool operator==(const GlSnapshot &o) const { return ints == o.ints && floats == o.floats; }
};

// Collects the values in a fixed order, so two snapshots can be compared index by index.
GlSnapshot snapshot() {
    GlSnapshot s;
    // The selected units are read first because the loop over the units below changes both of
    // them.
    GLint active = getInt(GL_ACTIVE_TEXTURE_ARB), client = getInt(GL_CLIENT_ACTIVE_TEXTURE_ARB);
    s.ints = {active, client};
    for (GLenum cap : {GL_CULL_FACE, GL_LIGHTING, GL_BLEND, GL_DEPTH_TEST, GL_ALPHA_TEST, GL_FOG,
                       GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY})
        s.ints.push_back(glIsEnabled(cap));
    s.ints.push_back(getInt(GL_DEPTH_WRITEMASK));
    s.ints.push_back(getInt(GL_SHADE_MODEL));
    void *pointer = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    s.ints.push_back((int64_t)(intptr_t)pointer);
    glGetPointerv(GL_COLOR_ARRAY_POINTER, &pointer);
    s.ints.push_back((int64_t)(intptr_t)pointer);
    for (int unit = 0; unit < 4; unit++) {
        // Enable, binding and environment follow the active unit, while the coordinate array and
        // its pointer follow the client unit, so both have to be switched.
        mglActiveTextureARB(GL_TEXTURE0_ARB + unit);
        mglClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
        s.ints.push_back(glIsEnabled(GL_TEXTURE_2D));
        s.ints.push_back(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
        s.ints.push_back(getInt(GL_TEXTURE_BINDING_2D));
        GLint mode = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
        s.ints.push_back(mode);
        glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pointer);
        s.ints.push_back((int64_t)(intptr_t)pointer);
    }
    mglActiveTextureARB(active);
    mglClientActiveTextureARB(client);
    float m[16];
    // The texture matrix belongs to the active unit, so it is read only after the caller's unit
    // has been selected again.
    for (GLenum which : {GL_MODELVIEW_MATRIX, GL_PROJECTION_MATRIX, GL_TEXTURE_MATRIX}) {
        glGetFloatv(which, m);
        s.floats.insert(s.floats.end(), m, m + 16);
    }
    float colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    s.floats.insert(s.floats.end(), colour, colour + 4);
    return s;
}

// Empty until the suite's set-up has run, so fixture paths are only valid inside tests of that
// suite.
std::string tempDir;

std::string fixture(const char *name) { return tempDir + "/" + name; }

// Writes the two JPEG fixtures once for the suite, then gives each test a black window with a
// known camera. The tear-down turns any GL error left by a test into a failure of that test.
class ParticleGl : public GlTest {
protected:
    static void SetUpTestSuite() {
        // This static function hides the base class's one, so the base set-up has to be called by
        // hand, before anything else.
        GlTest::SetUpTestSuite();
        tempDir = makeTempDir();
        // Two columns (red | blue over green | white), 16 x 16 cells on 8 x 8
        // JPEG blocks, so each cell decodes flat.
        writeJpeg(fixture("sheet.jpg"), 32, 32, 3, [](int x, int y, unsigned char *o) {
            // Red is lit in the top left and bottom right cells, green in the bottom row and blue
            // in the right column, which makes the last cell white.
            bool right = x >= 16, bottom = y >= 16;
            o[0] = (!bottom && !right) || (bottom && right) ? 255 : 0;
            o[1] = bottom ? 255 : 0;
            o[2] = right ? 255 : 0;
        });
        // Left half red, right half green.
        writeJpeg(fixture("halves.jpg"), 16, 16, 3, [](int x, int, unsigned char *o) {
            o[0] = x < 8 ? 255 : 0;
            o[1] = x < 8 ? 0 : 255;
            o[2] = 0;
        });
    }
    void SetUp() override {
        moskResetState(opaqueBlack);
        camera = moskDefaultCamera(2);  // eye (0, 0, -2) looking at the origin
        moskSetCamera(&camera);
    }
    void TearDown() override { EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR); }
    Camera camera;
};

void expectColour(int x, int y, int w, int h, double r, double g, double b, double tolerance,
                  const char *what) {
    double c[4];
    // Averages over the rectangle on a 0 ... 255 scale; alpha is not checked.
    meanColour(x, y, w, h, c);
    EXPECT_NEAR(c[0], r, tolerance) << what;
    EXPECT_NEAR(c[1], g, tolerance) << what;
    EXPECT_NEAR(c[2], b, tolerance) << what;
}

// Where an upright square of half side h around p lands in the window:
// centre and half extents in pixels, through the current matrices.
struct ScreenBox {
    int x, y, hx, hy;
};
// Reads the matrices current at the time of the call, so the camera of the draw must still be set.
// The tests can call it after drawing because a batch restores the matrices.
ScreenBox projectSquare(const float *p, double h) {
    double mv[16], pr[16];
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    double cx, cy, cz, ex, ey, ez;
    gluProject(p[0], p[1], p[2], mv, pr, vp, &cx, &cy, &cz);
    // The camera looks along +z from z = -2, so lowering x moves right on screen and this is the
    // upper right corner.
    gluProject(p[0] - h, p[1] + h, p[2], mv, pr, vp, &ex, &ey, &ez);  // screen right is -x
    return {(int)std::lround(cx), (int)std::lround(cy), (int)std::fabs(ex - cx),
            (int)std::fabs(ey - cy)};
}

// Colour well inside the square, black just outside it on all four sides.
void expectSquare(const ScreenBox &b, double r, double g, double bl, const char *what) {
    SCOPED_TRACE(what);
    // Samples the inner 60 percent and starts the outer strips at 130 percent, leaving the edge
    // itself out. With hx = 50 the inside is x - 30 to x + 30, and the side strips are 4 pixels
    // wide from 65 out.
    int ix = b.hx * 6 / 10, iy = b.hy * 6 / 10;
    expectColour(b.x - ix, b.y - iy, 2 * ix, 2 * iy, r, g, bl, 6, "inside");
    int ox = b.hx * 13 / 10, oy = b.hy * 13 / 10;
    expectColour(b.x - ox - 4, b.y - iy, 4, 2 * iy, 0, 0, 0, 1, "left of it");
    expectColour(b.x + ox, b.y - iy, 4, 2 * iy, 0, 0, 0, 1, "right of it");
    // Window rows count upwards, so adding to y is above.
    expectColour(b.x - ix, b.y + oy, 2 * ix, 4, 0, 0, 0, 1, "above it");
    expectColour(b.x - ix, b.y - oy - 4, 2 * ix, 4, 0, 0, 0, 1, "below it");
}

// Follows a sprite from sheet to pixels. On two columns a fade of 0.125 gives 0.25, so red weighs
// 0.75 and blue 0.25: 191 and 64. In the tinted case the green and white mix (0.5, 1, 0.5) times
// (1, 0.5, 0) gives 128, 128, 0.
TEST_F(ParticleGl, OneSpriteParticleAtItsPlaceAndColour) {
    SpriteSheet *sheet =
        moskLoadSpriteSheet(fixture("sheet.jpg").c_str(), nullptr, 2, 2, TexNoMipmap | TexNearest);
    ASSERT_EQ(sheet->columns, 2);
    ASSERT_EQ(sheet->rows, 2);
    moskResetState(opaqueBlack);
    moskSetCamera(&camera);
    struct Case {
        float fade;
        int32_t pnum;
        float tint[3];
        double r, g, b;
    } cases[] = {
        {0.0f, 0, {1, 1, 1}, 255, 0, 0},        // cell 0 of row 0 only
        {0.25f, 0, {1, 1, 1}, 128, 0, 128},     // red and blue half and half
        {0.125f, 0, {1, 1, 1}, 191, 0, 64},     // three parts red, one part blue
        {0.25f, 1, {1, 1, 1}, 128, 255, 128},   // row 1: green and white
        {0.25f, 3, {1, 0.5f, 0}, 128, 128, 0},  // row 3 mod 2, tinted
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "fade " << c.fade << " pnum " << c.pnum);
        // Cleared for each case, since the strips around the square must be black.
        moskClearScreen();
        const float position[3] = {0.5f, 0.25f, 0};
        moskDrawSpriteParticles(sheet, position, nullptr, nullptr, c.tint, 1, &camera, &c.fade,
                                &c.pnum, 0.5f, 1, SpriteSort, TexNoMipmap | TexNearest);
        // Corners 0.5 from the centre: half side 0.5 / sqrt 2.
        expectSquare(projectSquare(position, 0.5 / std::sqrt(2.0)), c.r, c.g, c.b, "sprite");
    }
}

TEST_F(ParticleGl, TextureUprightAndTurnedClockwise) {
    Texture *halves =
        moskLoadTexture(fixture("halves.jpg").c_str(), nullptr, nullptr, 1, 1, 1, TexNoMipmap);
    moskResetState(opaqueBlack);
    moskSetCamera(&camera);
    const float position[3] = {0, 0, 0};
    moskDrawParticles(position, nullptr, nullptr, nullptr, 1, &camera, halves, 1, 1, ParticleSort,
                      TexNearest);
    ScreenBox b = projectSquare(position, 1 / std::sqrt(2.0));
    // Halfway between centre and edge, so each sample of 20 pixels lies well inside one half of
    // the texture.
    int qx = b.hx / 2, qy = b.hy / 2;
    expectColour(b.x - qx - 10, b.y - 10, 20, 20, 255, 0, 0, 8, "left half red");
    expectColour(b.x + qx - 10, b.y - 10, 20, 20, 0, 255, 0, 8, "right half green");

    moskClearScreen();
    // Index 256 after the cut, exactly a quarter turn.
    const float quarter = 256.5f / 1023;
    moskDrawParticles(position, &quarter, nullptr, nullptr, 1, &camera, halves, 1, 1,
                      ParticleSort | ParticleRotate, TexNearest);
    expectColour(b.x - 10, b.y + qy - 10, 20, 20, 255, 0, 0, 8, "left half now on top");
    expectColour(b.x - 10, b.y - qy - 10, 20, 20, 0, 255, 0, 8, "right half now below");
}

TEST_F(ParticleGl, SortingDrawsTheNearerParticleLast) {
    // Particle 0 far and red, particle 1 nearer and green, over the same
    // pixels; no depth test, so drawing order alone decides.
    const float positions[6] = {0, 0, 0, 0, 0, -1};
    // The particles are 2 and 1 in front of the eye on its axis, so the nearer one looks larger
    // and covers the other wherever it is drawn last.
    const float colours[8] = {1, 0, 0, 1, 0, 1, 0, 1};
    struct Case {
        uint32_t flags;
        double r, g;
    } cases[] = {{ParticleSort, 0, 255}, {0, 255, 0}};
    // Unsorted, red is expected on top, so particle 1 goes out before particle 0: without the sort
    // bit, drawing does not follow rising particle numbers.
    for (const Case &c : cases) {
        moskClearScreen();
        moskDrawParticles(positions, nullptr, nullptr, colours, 2, &camera, whiteTexture, 0.3f, 1,
                          c.flags, NoDepthTest);
        // Both particles project to the same centre, so the box of the first serves for both.
        ScreenBox b = projectSquare(positions, 0.1);
        expectColour(b.x - 5, b.y - 5, 10, 10, c.r, c.g, 0, 2, c.flags ? "sorted" : "unsorted");
    }
}

TEST_F(ParticleGl, NothingBehindTheEyeIsDrawnUnlessKept) {
    const float positions[3] = {0, 0, -3};  // behind the eye at z = -2
    const float colour[4] = {1, 1, 1, 1};
    GlSnapshot before = snapshot();
    // The counters are running totals, so only their change across a call says anything.
    int vertices = vertexCount;
    moskDrawParticles(positions, nullptr, nullptr, colour, 1, &camera, whiteTexture, 0.3f, 1,
                      ParticleSort, NoDepthTest);
    EXPECT_EQ(vertexCount, vertices);
    // A call that draws nothing must leave the GL state alone too.
    EXPECT_TRUE(snapshot() == before);
    // The keep bit stops particles from being dropped, but a count of zero still draws nothing.
    moskDrawParticles(positions, nullptr, nullptr, colour, 0, &camera, whiteTexture, 0.3f, 1,
                      ParticleSort | ParticleKeep, NoDepthTest);
    EXPECT_EQ(vertexCount, vertices);
    moskDrawParticles(positions, nullptr, nullptr, colour, 1, &camera, whiteTexture, 0.3f, 1,
                      ParticleSort | ParticleKeep, NoDepthTest);
    // The kept particle counts as a quad of four vertices although it lies behind the eye.
    EXPECT_EQ(vertexCount, vertices + 4);
}

TEST_F(ParticleGl, IndexBufferGrowsAndNeverShrinks) {
    // The buffer is shared by all particle batches, so earlier tests may have grown it. The
    // pointer and the capacity must be reset together, or the capacity would promise room that is
    // not there.
    free(particleQuadTables.indices);
    particleQuadTables.indices = nullptr;
    particleQuadTables.capacity = 0;
    std::vector<float> positions(3 * 1024, 0.0f);
    std::vector<int32_t> kept(1024);
    for (int i = 0; i < 1024; i++) kept[i] = i;
    // Capacity counts indices, four per particle: 100 particles need 400, and a full batch of 1024
    // needs 4096. Smaller batches afterwards keep the 4096.
    struct Step {
        int n;
        uint32_t capacity;
    } steps[] = {{100, 400}, {1024, 4096}, {100, 4096}, {1, 4096}};
    const uint32_t *grown = nullptr;
    for (const Step &s : steps) {
        int vertices = vertexCount, triangles = triangleCount;
        QuadBatch batch = batchOf(positions.data(), kept.data(), s.n);
        batch.sizeScale = 0.1f;
        moskDrawParticleBatch(batch, whiteTexture, 0);
        EXPECT_EQ(particleQuadTables.capacity, s.capacity) << s.n;
        EXPECT_EQ(vertexCount - vertices, 4 * s.n);
        EXPECT_EQ(triangleCount - triangles, 2 * s.n);
        if (s.capacity == 4096) {
            // The first step at full capacity notes the address; later ones must find the same, so
            // the buffer was not allocated anew.
            if (grown) {
                EXPECT_EQ(particleQuadTables.indices, grown);
            }
            grown = particleQuadTables.indices;
        }
    }
    // The corners lie in the arrays in drawing order, so index i is simply i and one buffer serves
    // every batch.
    for (uint32_t i = 0; i < 4096; i++) ASSERT_EQ(particleQuadTables.indices[i], i);
    // The temporary memory used while drawing has to be given back by the time the call returns.
    EXPECT_EQ(moskTempUsed(), 0u);
}

TEST_F(ParticleGl, ManyParticlesGoOutInBatchesOf1024) {
    std::vector<float> positions;
    // Depths run from 0 to 0.6, all in front of the eye at z = -2, so none of the particles is
    // dropped.
    for (int i = 0; i < 2500; i++) positions.insert(positions.end(), {0, 0, (float)(i % 7) * 0.1f});
    int vertices = vertexCount, triangles = triangleCount;
    moskDrawParticles(positions.data(), nullptr, nullptr, nullptr, 2500, &camera, whiteTexture,
                      0.01f, 1, ParticleSort, 0);
    // 2500 particles make batches of 1024, 1024 and 452; the totals show that none is lost or
    // drawn twice where they meet.
    EXPECT_EQ(vertexCount - vertices, 4 * 2500);
    EXPECT_EQ(triangleCount - triangles, 2 * 2500);
    // At least one full batch's worth of indices.
    EXPECT_GE(particleQuadTables.capacity, 4096u);
    EXPECT_EQ(moskTempUsed(), 0u);
}

// Sets up state that a batch has to change in order to draw, then compares snapshots from before
// and after a particle batch and a sprite batch.
TEST_F(ParticleGl, BatchesRestoreTheStateTheyPush) {
    Texture *other = moskSolidTexture(4, 4, 10, 20, 30, 255, 1, 1, 1, TexNoMipmap);
    // Deliberately non-default state for the batch to disturb.
    glEnable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
    mglActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, other->glName);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // Static so the pointers given to GL stay valid, and large enough for the four normals or
    // coordinate pairs that a single quad could read.
    static float dummy[12];
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, dummy);
    // Unit 2 lies beyond the two units the sprites use, so an array left on there has to survive
    // the batch as well.
    mglClientActiveTextureARB(GL_TEXTURE2_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, dummy);
    mglClientActiveTextureARB(GL_TEXTURE0_ARB);
    glMatrixMode(GL_MODELVIEW);
    // Moves the modelview matrix off the camera's own, so a batch that merely set the camera again
    // would be noticed.
    glTranslatef(0.01f, 0, 0);

    SpriteSheet sheet = {other, 2, 2};
    const float positions[3] = {0, 0, 0}, fade = 0.25f;
    const int32_t kept = 0, pnum = 1;
    QuadBatch batch = batchOf(positions, &kept, 1);
    batch.sizeScale = 0.2f;
    batch.fade = &fade;
    batch.pnum = &pnum;
    for (int sprite = 0; sprite < 2; sprite++) {
        // Taken afresh for each kind of batch, so a failure of the first does not carry over into
        // the second.
        GlSnapshot before = snapshot();
        if (sprite)
            moskDrawSpriteBatch(&sheet, batch, BlendAlpha | TexClamp);
        else
            moskDrawParticleBatch(batch, whiteTexture, BlendAlpha | TexClamp);
        GlSnapshot after = snapshot();
        EXPECT_TRUE(after == before) << (sprite ? "sprite batch" : "particle batch");
        // The comparison above only says yes or no; this names the index of each integer state
        // that changed.
        for (size_t i = 0; i < before.ints.size() && i < after.ints.size(); i++)
            EXPECT_EQ(after.ints[i], before.ints[i]) << "int state " << i;
    }
    // Each profile scope opened while drawing has been closed again.
    EXPECT_EQ(profileScopeTop, nullptr);
    EXPECT_EQ(moskTempUsed(), 0u);
    // Switches off the arrays enabled above, so later draws do not read from the dummy data, and
    // leaves unit 0 selected.
    glDisableClientState(GL_NORMAL_ARRAY);
    mglClientActiveTextureARB(GL_TEXTURE2_ARB);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    mglClientActiveTextureARB(GL_TEXTURE0_ARB);
}

}  // namespace
