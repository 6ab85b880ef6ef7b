// Depth ordering of particles: the radix sort against a stable comparison
// sort, back-to-front lists, culling behind the eye, fade values, and the
// fatal reports of the drawing front ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/report.h"
#include "particles/particles.h"
#include "tools/toolkit/random.h"

// The float's bits go through memcpy into an unsigned integer, and moskSortValue maps them to the
// value the entries are ordered by. Working on bits keeps -0.0f and 0.0f apart, which a float
// comparison would treat as equal.
static uint32_t sortValueOf(float key) {
    uint32_t bits;
    memcpy(&bits, &key, sizeof bits);
    return moskSortValue(bits);
}

// Raw bits for exact comparison: as floats, -0.0f == 0.0f holds, so swapped zeros would go
// unnoticed.
static uint32_t bitsOf(float f) {
    uint32_t b;
    memcpy(&b, &f, sizeof b);
    return b;
}

// Keys from a small pool (many repeats), signed zeros, extremes and random
// floats of both signs; never NaN.
static std::vector<float> mixedKeys(int n, unsigned seed) {
    Rng rng = rngMake(seed);
    const float pool[] = {0.0f,    -0.0f,   1.0f,     -1.0f,    0.5f,      -0.5f, 1e-40f,
                          -1e-40f, 3.4e38f, -3.4e38f, INFINITY, -INFINITY, 1e-8f, 7.0f};
    std::vector<float> keys(n);
    for (int i = 0; i < n; i++) {
        switch (rngBelow(rng, 3)) {
        case 0:
            keys[i] = pool[rngBelow(rng, int(sizeof pool / sizeof pool[0]))];
            break;
        case 1:
            keys[i] = rngRange(rng, -1000.0f, 1000.0f);
            break;
        default:
            // Draws 0 to 20 become multiples of 0.25 from -2.5 to 2.5, just 21 different keys, so
            // larger arrays must contain ties.
            keys[i] = (float)(rngBelow(rng, 21) - 10) * 0.25f;
            break;  // ties
        }
    }
    return keys;
}

TEST(RadixSort, MatchesStableSortOnTheMappedKey) {
    // The seed depends on n, so each size sorts its own key sequence. The sizes run from the empty
    // table up to a completely filled one.
    for (int n : {0, 1, 2, 3, 255, 256, 257, 5000, 20000, (int)maxSortCount}) {
        std::vector<float> keys = mixedKeys(n, 1234u + n);
        std::vector<SortEntry> expected(n);
        for (int i = 0; i < n; i++) {
            // Entries are sorted in place in the shared sortTable, so it must be refilled before
            // every moskRadixSort call. The particle field records the starting slot, which makes
            // the order of equal keys visible afterwards.
            sortTable[i] = {keys[i], i};
            expected[i] = {keys[i], i};
        }
        // Stability matters here: entries with equal mapped keys stay in ascending particle
        // number, and the radix sort has to reproduce exactly that order.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const SortEntry &a, const SortEntry &b) {
                             return sortValueOf(a.key) < sortValueOf(b.key);
                         });
        moskRadixSort(n);
        int mismatches = 0;
        for (int i = 0; i < n; i++) {
            if (bitsOf(sortTable[i].key) != bitsOf(expected[i].key) ||
                sortTable[i].particle != expected[i].particle)
                mismatches++;
        }
        EXPECT_EQ(mismatches, 0) << "n = " << n;
    }
}

TEST(RadixSort, NegativeZeroBeforePositiveZeroAndNegativesFirst) {
    const float keys[] = {0.0f, -0.0f, 2.0f, -3.0f, -0.0f, 0.0f, -1e-40f};
    for (int i = 0; i < 7; i++) sortTable[i] = {keys[i], i};
    moskRadixSort(7);
    // Slot 3 holds -3 and slot 6 the tiny negative, so they lead. The two -0.0f follow in input
    // order (1, 4), then the two 0.0f (0, 5), and 2.0f from slot 2 comes last.
    const int order[] = {3, 6, 1, 4, 0, 5, 2};
    for (int i = 0; i < 7; i++) EXPECT_EQ(sortTable[i].particle, order[i]) << "slot " << i;
}

// Eye at the origin looking down -z at a target 2 units away: a particle at
// z = -2k has key k.
static Camera lookDownZ() {
    Camera c = moskDefaultCamera(1);
    c.eye[0] = c.eye[1] = c.eye[2] = 0;
    c.target[0] = c.target[1] = 0;
    c.target[2] = -2;
    return c;
}

// Owns copies of the kept particle numbers and their keys, so the result stays valid after the
// temporary memory is released.
struct Ordered {
    std::vector<int> particles;
    std::vector<float> keys;
};

// Builds one particle per requested key, runs moskDepthOrder and copies out the result. The x and
// y offsets are perpendicular to the view axis and so leave the key unchanged.
static Ordered depthOrder(const std::vector<float> &depthKeys, bool sort, bool keep) {
    std::vector<float> positions;
    for (float k : depthKeys) positions.insert(positions.end(), {0.3f, -0.1f, -2.0f * k});
    Camera c = lookDownZ();
    // The zero-size allocation marks the current top of temporary memory and must come before
    // moskDepthOrder. Freeing the mark afterwards releases the two result arrays as well, which is
    // why they are copied first.
    void *mark = moskTempAlloc(0);
    int32_t *kept;
    float *keys;
    int n = moskDepthOrder(positions.data(), (int)depthKeys.size(), &c, sort, keep, &kept, &keys);
    Ordered o{std::vector<int>(kept, kept + n), std::vector<float>(keys, keys + n)};
    moskTempFree(mark);
    EXPECT_EQ(moskTempUsed(), 0u);
    return o;
}

TEST(DepthOrder, KeysAreDepthInUnitsOfTheTargetDistance) {
    Camera c = moskDefaultCamera(1);
    c.eye[0] = 1;
    c.eye[1] = 2;
    c.eye[2] = 3;
    c.target[0] = 1;
    c.target[1] = 6;
    c.target[2] = 3;  // axis +y, length 4
    // With the axis along +y, the key is (y - 2) / 4 and sideways offsets do not count: y = 2, 6,
    // 10 and 0 give 0, 1, 2 and -0.5 for particles 0 to 3.
    const float positions[] = {1, 2, 3, 5, 6, 3, -7, 10, 9, 0, 0, 0};
    void *mark = moskTempAlloc(0);
    int32_t *kept;
    float *keys;
    int n = moskDepthOrder(positions, 4, &c, 0, 1, &kept, &keys);
    ASSERT_EQ(n, 4);
    // Unsorted and kept: descending particle numbers.
    const int numbers[] = {3, 2, 1, 0};
    const float expected[] = {-0.5f, 2.0f, 1.0f, 0.0f};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(kept[i], numbers[i]);
        EXPECT_FLOAT_EQ(keys[i], expected[i]);
    }
    moskTempFree(mark);
}

TEST(DepthOrder, SortedIsBackToFrontWithHigherNumbersFirstOnTies) {
    // Particles 1 and 5 share key 3, so 5 precedes 1; particles 0 and 3 share key 0.5, so 3
    // precedes 0.
    Ordered o = depthOrder({0.5f, 3.0f, 1.0f, 0.5f, 2.0f, 3.0f}, true, false);
    EXPECT_EQ(o.particles, (std::vector<int>{5, 1, 4, 2, 3, 0}));
}

TEST(DepthOrder, CullingAndTheKeepFlag) {
    // Keys: behind the eye, in the eye plane, in front.
    const std::vector<float> keys = {-1.0f, 0.0f, 0.25f, -0.5f, 2.0f};
    struct Case {
        bool sort, keep;
        std::vector<int> expected;
    } cases[] = {
        {true, false, {4, 2}},          // only keys above 0, farthest first
        {false, false, {4, 2}},         // unsorted: descending numbers
        {true, true, {4, 2, 1, 3, 0}},  // behind the eye drawn last of all
        {false, true, {4, 3, 2, 1, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(depthOrder(keys, c.sort, c.keep).particles, c.expected)
            << "sort " << c.sort << " keep " << c.keep;
    EXPECT_TRUE(depthOrder({-1.0f, -2.0f, 0.0f}, true, false).particles.empty());
    EXPECT_TRUE(depthOrder({}, true, true).particles.empty());
}

TEST(DepthOrder, LargestCountIsAccepted) {
    std::vector<float> keys(maxSortCount);
    // Scatters keys over both signs: i = 0 gives -1.0, while i = 1 gives 919 * 0.01 - 1 = 8.19.
    // Some particles are therefore culled even at the largest count.
    for (int i = 0; i < maxSortCount; i++) keys[i] = (float)((i * 7919) % 1000) * 0.01f - 1.0f;
    Ordered o = depthOrder(keys, true, false);
    ASSERT_FALSE(o.particles.empty());
    // Neighbouring keys may be equal, so the check is for non-increasing order, not strictly
    // decreasing.
    for (size_t i = 1; i < o.keys.size(); i++) ASSERT_GE(o.keys[i - 1], o.keys[i]);
    for (float k : o.keys) ASSERT_GT(k, 0.0f);
}

TEST(DepthOrder, TooManyParticlesIsFatal) {
    Camera c = lookDownZ();
    static float positions[3 * (maxSortCount + 1)];
    // EXPECT_EXIT runs the block in a child process, so neither the exit nor the changed
    // messageBoxesEnabled reaches the tests that follow. The exit code and the text on stderr must
    // both match.
    EXPECT_EXIT(
        {
            messageBoxesEnabled = 0;
            void *mark = moskTempAlloc(0);
            int32_t *kept;
            float *keys;
            moskDepthOrder(positions, maxSortCount + 1, &c, 1, 0, &kept, &keys);
            moskTempFree(mark);
        },
        ::testing::ExitedWithCode(1), "MOSK: dumbass");
    // The drawing front end must end with the same report for one particle too many, even though
    // its optional-looking buffers are null here.
    EXPECT_EXIT(
        {
            messageBoxesEnabled = 0;
            moskDrawParticles(positions, nullptr, nullptr, nullptr, maxSortCount + 1, &c, nullptr,
                              1, 1, ParticleSort, 0);
        },
        ::testing::ExitedWithCode(1), "MOSK: dumbass");
}

TEST(DepthOrder, SpriteParticlesNeedFadeAndParticleNumbers) {
    Camera c = lookDownZ();
    SpriteSheet sheet = {nullptr, 8, 8};
    float positions[3] = {0, 0, -1}, fade[1] = {0};
    int32_t pnum[1] = {0};
    // Only the fade buffer is missing here, and only the particle numbers in the second call, so
    // each absence alone has to trigger the report.
    EXPECT_EXIT(
        {
            messageBoxesEnabled = 0;
            moskDrawSpriteParticles(&sheet, positions, nullptr, nullptr, nullptr, 1, &c, nullptr,
                                    pnum, 1, 1, SpriteSort, 0);
        },
        ::testing::ExitedWithCode(1), "MOSK: give me fadebuf and pnumbuf dipshit!");
    EXPECT_EXIT(
        {
            messageBoxesEnabled = 0;
            moskDrawSpriteParticles(&sheet, positions, nullptr, nullptr, nullptr, 1, &c, fade,
                                    nullptr, 1, 1, SpriteSort, 0);
        },
        ::testing::ExitedWithCode(1), "MOSK: give me fadebuf and pnumbuf dipshit!");
}

TEST(ComputeFade, DistanceFromTheFocalPlaneCappedBelowTheLastColumn) {
    Camera c = lookDownZ();  // focal plane at key 1 (z = -2)
    SpriteSheet eight = {nullptr, 8, 8}, one = {nullptr, 1, 1};
    // Expected fade is |key - 1| / focus, capped at (columns - 1) / columns, and 0 for keys at or
    // below 0. Key 1.25 with focus 0.5 gives 0.25 / 0.5 = 0.5; key 3 gives 2, capped to 0.875. One
    // column makes the cap 0.
    struct Case {
        const SpriteSheet *sheet;
        float key, focus, fade;
    } cases[] = {
        {&eight, 1.0f, 1.0f, 0.0f},      // at the target's depth
        {&eight, 1.5f, 1.0f, 0.5f},      // behind the focal plane
        {&eight, 0.75f, 1.0f, 0.25f},    // in front of it
        {&eight, 1.25f, 0.5f, 0.5f},     // focus range scales the distance
        {&eight, 3.0f, 1.0f, 0.875f},    // capped at 7/8
        {&eight, 0.001f, 0.1f, 0.875f},  // near the eye, capped
        {&eight, 0.0f, 1.0f, 0.0f},      // eye plane
        {&eight, -4.0f, 1.0f, 0.0f},     // behind the eye
        {&one, 1.5f, 1.0f, 0.0f},        // one column: always the first
    };
    std::vector<float> positions;
    for (const Case &k : cases) positions.insert(positions.end(), {0.2f, 0.1f, -2.0f * k.key});
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        // Starts at -1, a value no case expects, so an output left unwritten fails the check.
        float fade = -1;
        moskComputeFade(cases[i].sheet, &positions[3 * i], &fade, 1, &c, cases[i].focus);
        EXPECT_NEAR(fade, cases[i].fade, 1e-6) << "case " << i;
    }
    // The same values when many particles go through one call (groups of
    // four and the rest): the eight cases of the first sheet, then one.
    std::vector<float> fade(9, -1);
    // Nine particles make two groups of four and one left over. All use the eight-column sheet and
    // focus 1 here, so the table's values do not always apply: the last particle gets 0.5 instead
    // of 0.
    moskComputeFade(&eight, positions.data(), fade.data(), 9, &c, 1.0f);
    for (int i = 0; i < 9; i++) {
        float expected = -1;
        moskComputeFade(&eight, &positions[3 * i], &expected, 1, &c, 1.0f);
        // Exact equality: a particle's fade must not depend on whether it is computed in a group
        // or alone.
        EXPECT_EQ(fade[i], expected) << "case " << i;
    }
}

TEST(ComputeFade, NeverOutsideZeroToSevenEighths) {
    Camera c = lookDownZ();
    SpriteSheet eight = {nullptr, 8, 8};
    Rng rng = rngMake(7);
    std::vector<float> positions(3 * 10000), fade(10000);
    // Depths of -20 to 20 give keys from 10 down to -10, so the batch mixes particles in front of
    // and behind the eye. With focus 0.3 the cap is reached once a key is 0.2625 or more away from
    // 1.
    for (float &p : positions) p = rngRange(rng, -20.0f, 20.0f);
    moskComputeFade(&eight, positions.data(), fade.data(), 10000, &c, 0.3f);
    for (float f : fade) {
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 0.875f);
    }
}

TEST(SpriteSheetLoad, NeedsAtLeastOneCell) {
    EXPECT_EXIT(
        {
            messageBoxesEnabled = 0;
            moskLoadSpriteSheet("data/anything.jpg", nullptr, 0, 8, 0);
        },
        ::testing::ExitedWithCode(1), "MOSK: data/anything.jpg: a sprite sheet needs");
}
