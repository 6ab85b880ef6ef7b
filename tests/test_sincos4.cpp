// The four-lane sine and cosine against the library's sinf and cosf.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/sincos4.h"

namespace {

struct Lanes {
    float sine[4], cosine[4];
};

Lanes sinCos(const float x[4]) {
    Lanes out;
    __m128 s, c;
    moskSinCos4(_mm_loadu_ps(x), &s, &c);
    _mm_storeu_ps(out.sine, s);
    _mm_storeu_ps(out.cosine, c);
    return out;
}

// Within two units in the last place of 1 everywhere, over angles up to
// the fast path's limit and past it, with lanes of both kinds in one call.
TEST(SinCos4, MatchesTheLibraryOverEveryRange) {
    const float ranges[] = {1.0f, 100.0f, 5000.0f, 24999.0f, 1.0e5f, 1.0e30f};
    std::mt19937 random(7);
    for (float range : ranges) {
        std::uniform_real_distribution<float> angle(-range, range);
        double worst = 0.0;
        for (int n = 0; n < 20000; n++) {
            const float x[4] = {angle(random), angle(random), 0.5f * angle(random),
                                angle(random) / range};
            const Lanes l = sinCos(x);
            for (int k = 0; k < 4; k++) {
                worst = std::fmax(worst, std::fabs(l.sine[k] - sinf(x[k])));
                worst = std::fmax(worst, std::fabs(l.cosine[k] - cosf(x[k])));
            }
        }
        EXPECT_LE(worst, 2.4e-7) << "angles up to " << range;
    }
}

// Near the zeros the values are tiny: the reduction must keep them
// accurate relative to their size, not just to 1.
TEST(SinCos4, KeepsItsRelativeAccuracyAtTheZeros) {
    double worst = 0.0;
    for (int k = 1; k < 16000; k += 4) {
        float x[4];
        for (int lane = 0; lane < 4; lane++) x[lane] = (float)((k + lane) * M_PI / 2);
        const Lanes l = sinCos(x);
        for (int lane = 0; lane < 4; lane++) {
            const float exact = (k + lane) % 2 ? cosf(x[lane]) : sinf(x[lane]);
            const float mine = (k + lane) % 2 ? l.cosine[lane] : l.sine[lane];
            worst = std::fmax(worst, std::fabs(mine - exact) / std::fabs(exact));
        }
    }
    EXPECT_LE(worst, 1e-6);
}

TEST(SinCos4, SpecialAnglesGiveWhatTheLibraryGives) {
    const float x[4] = {NAN, INFINITY, -INFINITY, 0.0f};
    const Lanes l = sinCos(x);
    for (int k = 0; k < 3; k++) {
        EXPECT_TRUE(std::isnan(l.sine[k])) << k;
        EXPECT_TRUE(std::isnan(l.cosine[k])) << k;
    }
    EXPECT_EQ(l.sine[3], 0.0f);
    EXPECT_EQ(l.cosine[3], 1.0f);
}

}  // namespace
