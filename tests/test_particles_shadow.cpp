// Particle self-shadowing: what darkens a particle and what never does, the
// recursive split against the brute-force leaf, and when a group splits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "particles/particles.h"
#include "tools/toolkit/random.h"

namespace {

const float origin[3] = {0, 0, 0};

std::vector<float> shadow(const std::vector<float> &particles, const std::vector<float> &occluders,
                          const float *light, float radius) {
    int count = (int)particles.size() / 3;
    float *rgba = moskParticleShadow(particles.data(), count, occluders.data(),
                                     (int)occluders.size() / 3, light, radius);
    std::vector<float> out(rgba, rgba + 4 * count);
    free(rgba);
    EXPECT_EQ(moskTempUsed(), 0u);
    EXPECT_EQ(profileScopeTop, nullptr);
    return out;
}

// Light values by one moskShadowLeaf over every particle and occluder.
std::vector<float> bruteForce(const std::vector<float> &particles,
                              const std::vector<float> &occluders, const float *light,
                              float radius) {
    auto directions = [&](const std::vector<float> &points) {
        std::vector<ShadowDirection> d(points.size() / 3);
        for (size_t i = 0; i < d.size(); i++) {
            float v[3] = {light[0] - points[3 * i], light[1] - points[3 * i + 1],
                          light[2] - points[3 * i + 2]};
            float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            d[i] = {{v[0] / len, v[1] / len, v[2] / len}, len};
        }
        return d;
    };
    std::vector<ShadowDirection> P = directions(particles), O = directions(occluders);
    std::vector<float> lightValues(P.size(), 1.0f);
    moskShadowLeaf(P.data(), (int)P.size(), O.data(), (int)O.size(), lightValues.data(), radius);
    return lightValues;
}

// The leaf works on groups of particles at a time: every group size and
// every tail must give each particle what the formula, pair by pair in
// occluder order, gives it.
TEST(ParticleShadow, LeafEqualsThePairByPairFormulaForEveryGroupSize) {
    Rng rng = rngMake(23);
    auto direction = [&](float spread, float distance) {
        float v[3] = {rngRange(rng, -spread, spread), rngRange(rng, -spread, spread), 1};
        float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return ShadowDirection{{v[0] / len, v[1] / len, v[2] / len}, distance};
    };
    std::vector<ShadowDirection> O;
    for (int i = 0; i < 37; i++) O.push_back(direction(0.05f, rngRange(rng, 0.5f, 3)));
    O.push_back({{0, 0, -1}, 1});  // behind the light as seen from every particle
    int darkened = 0, partial = 0;
    for (int np : {1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 20, 257}) {
        std::vector<ShadowDirection> P;
        std::vector<float> light, expected;
        for (int j = 0; j < np; j++) {
            P.push_back(direction(0.2f, rngRange(rng, 0.5f, 4)));
            light.push_back(rngRange(rng, 0.5f, 1));
        }
        expected = light;
        float k = 1.0f / (0.15f * 0.15f);
        for (int j = 0; j < np; j++)
            for (const ShadowDirection &o : O) {
                const ShadowDirection &p = P[j];
                float d2 = o.distance * o.distance;
                float c = o.dir[0] * p.dir[0] + o.dir[1] * p.dir[1] + o.dir[2] * p.dir[2];
                float e = 1.0f - (d2 / c - d2) * k;
                if (o.distance + 0.15f < p.distance && c > 0 && e > 0)
                    expected[j] *= 1.0f - e * e * e * e * e * e;
            }
        std::vector<float> before = light;
        moskShadowLeaf(P.data(), np, O.data(), (int)O.size(), light.data(), 0.15f);
        for (int j = 0; j < np; j++) {
            ASSERT_NEAR(light[j], expected[j], 1e-6) << "group of " << np << ", particle " << j;
            darkened += light[j] < before[j];
            partial += light[j] < before[j] && light[j] > 0.01f * before[j];
        }
    }
    EXPECT_GT(darkened, 100);  // the fixture does reach the formula's branches
    EXPECT_GT(partial, 10);
}

TEST(ParticleShadow, NoOccludersLeavesEveryParticleFullyLit) {
    std::vector<float> particles;
    for (int i = 0; i < 500; i++) particles.insert(particles.end(), {(float)i * 0.01f, -1, 2});
    std::vector<float> rgba = shadow(particles, {}, origin, 0.15f);
    ASSERT_EQ(rgba.size(), 2000u);
    for (float v : rgba) ASSERT_EQ(v, 1.0f);
    EXPECT_TRUE(shadow({}, {}, origin, 0.15f).empty());
}

TEST(ParticleShadow, OnlyOccludersNearerThanTheRadiusDarken) {
    // Particle 2 units from the light along +z; the occluder on the same ray.
    const std::vector<float> particle = {0, 0, 2};
    struct Case {
        float occluderDistance;
        float light;
    } cases[] = {
        {2.5f, 1.0f},                  // beyond the particle
        {2.0f, 1.0f},                  // level with it
        {1.9f, 1.0f},                  // nearer, but by less than r
        {1.86f, 1.0f}, {1.84f, 0.0f},  // nearer by more than r, right on the ray: black
        {0.5f, 0.0f},  {-1.0f, 1.0f},  // on the far side of the light
    };
    for (const Case &c : cases) {
        std::vector<float> rgba = shadow(particle, {0, 0, c.occluderDistance}, origin, 0.15f);
        EXPECT_FLOAT_EQ(rgba[0], c.light) << "occluder at " << c.occluderDistance;
        EXPECT_EQ(rgba[0], rgba[1]);
        EXPECT_EQ(rgba[0], rgba[2]);
        EXPECT_EQ(rgba[3], 1.0f);
    }
    // Off the ray the effect falls off smoothly: 0.1 aside at distance 1,
    // e = 1 - d^2 (1/c - 1) / r^2.
    std::vector<float> rgba = shadow(particle, {0.1f, 0, 1}, origin, 0.15f);
    double d2 = 1.01, c = 1 / std::sqrt(1.01), e = 1 - (d2 / c - d2) / 0.0225;
    EXPECT_NEAR(rgba[0], 1 - std::pow(e, 6), 1e-5);
    EXPECT_GT(rgba[0], 0.1f);
    EXPECT_LT(rgba[0], 0.9f);
}

TEST(ParticleShadow, ManyOccludersMultiplyDownButNeverBelowZero) {
    std::vector<float> occluders;
    for (int i = 0; i < 50; i++)
        occluders.insert(occluders.end(), {0.01f * (i % 5), 0, 0.5f + 0.02f * i});
    std::vector<float> rgba = shadow({0, 0, 3, 0.05f, 0.02f, 3}, occluders, origin, 0.15f);
    for (float v : rgba) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
    EXPECT_LT(rgba[0], 0.01f);
}

// A cloud all round the light, occluders in a tight cluster close to it:
// every occluder is within r of every split plane through the light, so no
// split drops anything.
TEST(ParticleShadow, RecursionEqualsTheLeafWhenNothingIsDropped) {
    Rng rng = rngMake(11);
    auto u = [&] { return rngRange(rng, -1, 1); };
    std::vector<float> particles, occluders;
    while (particles.size() < 3 * 4000) {
        float v[3] = {u(), u(), u()};
        float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (len < 0.1f || len > 1) continue;
        float d = rngRange(rng, 1, 3);
        for (float x : v) particles.push_back(x / len * d + 0.2f);
    }
    for (int i = 0; i < 200; i++)
        occluders.insert(occluders.end(),
                         {0.32f + 0.01f * u(), 0.2f + 0.01f * u(), 0.2f + 0.01f * u()});
    const float light[3] = {0.2f, 0.2f, 0.2f};
    std::vector<float> rgba = shadow(particles, occluders, light, 0.15f);
    std::vector<float> expected = bruteForce(particles, occluders, light, 0.15f);
    int darkened = 0;
    for (size_t i = 0; i < expected.size(); i++) {
        ASSERT_NEAR(rgba[4 * i], std::min(1.0f, std::max(0.0f, expected[i])), 1e-5) << i;
        if (expected[i] < 0.5f) darkened++;
    }
    EXPECT_GT(darkened, 100);                       // the cluster does cast a shadow
    EXPECT_LT(darkened, (int)expected.size() / 2);  // on one side only
}

// The shrine: 10,000 particles in a disc of radius 4, seven lines of 50
// occluders on a circle of radius 1.45, a light circling above them.
TEST(ParticleShadow, ShrineCaseMeanLightWithinOnePercentOfBruteForce) {
    Rng rng = rngMake(5);
    std::vector<float> particles, occluders;
    while (particles.size() < 3 * 10000) {
        float x = rngRange(rng, -4, 4), z = rngRange(rng, -4, 4);
        if (std::sqrt(x * x + z * z) > 4) continue;
        particles.insert(particles.end(), {x, 0, z});
    }
    for (int l = 0; l < 7; l++)
        for (int m = 0; m < 50; m++) {
            double a = l / 7.0 * 2 * M_PI - 0.42857142857142855;
            occluders.insert(occluders.end(), {(float)(std::sin(a) * 1.45), (float)(m * 1.5 / 50),
                                               (float)(std::cos(a) * 1.45)});
        }
    for (double T : {0.9, 2.3, 4.1}) {
        double a3 = -0.75 * T * M_PI + 2.57609777594363;
        const float light[3] = {(float)(std::sin(a3) * 1.2325),
                                (float)(std::sin(0.75 * T * M_PI) * 0.35 + 0.6),
                                (float)(std::cos(a3) * 1.2325)};
        std::vector<float> rgba = shadow(particles, occluders, light, 0.15f);
        std::vector<float> expected = bruteForce(particles, occluders, light, 0.15f);
        double mean = 0, expectedMean = 0;
        for (size_t i = 0; i < expected.size(); i++) {
            mean += rgba[4 * i];
            expectedMean += expected[i];
        }
        mean /= expected.size();
        expectedMean /= expected.size();
        EXPECT_LT(expectedMean, 0.97) << "T " << T << ": the pillars cast shadows";
        EXPECT_LT(std::fabs(mean - expectedMean) / expectedMean, 0.01)
            << "T " << T << " recursion " << mean << " brute force " << expectedMean;
    }
}

// Ten particles far along +z around the plane y = 0 (the first split plane),
// particle 0 just below it. Occluder 0 sits 0.16 above the plane, close
// enough to particle 0's ray to shade it a little, but beyond r from the
// plane: a split drops it. The other occluders are behind the light.
TEST(ParticleShadow, TenByTenSplitsNineDoesNot) {
    auto scene = [](int particleCount, int occluderCount) {
        std::vector<float> particles = {0, -1e-4f, 10, 0, 1e-4f, 10};
        for (float x : {1.0f, 2.0f, 3.0f, 4.0f})
            particles.insert(particles.end(), {x, 0.5f, 10, x, -0.5f, 10});
        particles.resize(3 * particleCount);
        std::vector<float> occluders = {0, 0.16f, 5};
        for (int i = 1; i < occluderCount; i++)
            occluders.insert(occluders.end(), {0.1f * i, 0, -5});
        return std::make_pair(particles, occluders);
    };
    struct Case {
        int particles, occluders;
        bool splits;
    } cases[] = {{10, 10, true}, {9, 10, false}, {10, 9, false}, {12, 10, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.particles << " x " << c.occluders);
        int np = std::min(c.particles, 10);
        auto [particles, occluders] = scene(np, c.occluders);
        if (c.particles > 10)
            for (int i = 10; i < c.particles; i++)
                particles.insert(particles.end(), {-1.0f * i, 0, 10});
        std::vector<float> leaf = bruteForce(particles, occluders, origin, 0.15f);
        ASSERT_LT(leaf[0], 0.999f);  // the leaf sees the shading
        ASSERT_GT(leaf[0], 0.9f);
        std::vector<float> rgba = shadow(particles, occluders, origin, 0.15f);
        if (c.splits)
            EXPECT_EQ(rgba[0], 1.0f);
        else
            EXPECT_NEAR(rgba[0], leaf[0], 1e-6);
    }
}

// All particles straight along the x axis from the light: at an even depth
// the split normal (0, Sz, -Sy) is zero and the group is shaded as a leaf.
TEST(ParticleShadow, ZeroLengthSplitNormalKeepsEveryLightValue) {
    std::vector<float> particles, occluders;
    for (int i = 0; i < 40; i++) particles.insert(particles.end(), {2.0f + 0.05f * i, 0, 0});
    for (int i = 0; i < 20; i++)
        occluders.insert(occluders.end(), {0.5f + 0.05f * i, 0.01f * (i % 3), 0});
    std::vector<float> rgba = shadow(particles, occluders, origin, 0.15f);
    std::vector<float> expected = bruteForce(particles, occluders, origin, 0.15f);
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_FALSE(std::isnan(rgba[4 * i])) << i;
        EXPECT_NEAR(rgba[4 * i], expected[i], 1e-6) << i;
    }
    EXPECT_LT(expected[0], 0.01f);
}

}  // namespace
