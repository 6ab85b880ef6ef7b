// Particle front end and shadows, each beside its baseline in the same run:
// the radix depth sort against std::stable_sort of the same pairs, the quad
// builders (CPU part, one texture and a sprite sheet) for 20,000 particles,
// and the recursive shadow against a plain brute-force leaf over every
// particle-occluder pair. Fixed seeds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "particles/particles.h"
#include "tools/toolkit/random.h"

namespace {

// The seed is fixed, so both sort benchmarks get identical pairs for the same n. Each entry
// carries its own index beside the random key.
std::vector<SortEntry> depthPairs(int n) {
    Rng rng = rngMake(42);
    std::vector<SortEntry> pairs(n);
    for (int i = 0; i < n; i++) pairs[i] = {rngRange(rng, -0.5f, 40.0f), i};
    return pairs;
}

void BM_RadixSort(benchmark::State &state) {
    int n = (int)state.range(0);
    std::vector<SortEntry> pairs = depthPairs(n);
    for (auto _ : state) {
        // The sort works in place, so the unsorted pairs are copied back before every pass;
        // otherwise later passes would time sorted input. The copy is inside the timing here and
        // in BM_StdStableSort alike. sortTable must have room for the largest Arg below.
        memcpy(sortTable, pairs.data(), n * sizeof(SortEntry));
        moskRadixSort(n);
        benchmark::DoNotOptimize(sortTable[n / 2]);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RadixSort)->Arg(20000)->Arg(262144);

void BM_StdStableSort(benchmark::State &state) {
    int n = (int)state.range(0);
    std::vector<SortEntry> pairs = depthPairs(n);
    for (auto _ : state) {
        memcpy(sortTable, pairs.data(), n * sizeof(SortEntry));
        // Only the key is compared; equal keys keep their input order, which is ascending index.
        std::stable_sort(sortTable, sortTable + n,
                         [](const SortEntry &a, const SortEntry &b) { return a.key < b.key; });
        benchmark::DoNotOptimize(sortTable[n / 2]);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdStableSort)->Arg(20000)->Arg(262144);

void BM_ParticleQuads(benchmark::State &state) {
    const int n = 20000;
    Rng rng = rngMake(7);
    // Three floats per position and four per colour here; BM_SpriteQuads passes three per colour
    // and a separate fade.
    std::vector<float> positions(3 * n), rotations(n), sizes(n), colours(4 * n);
    for (float &p : positions) p = rngRange(rng, -5, 5);
    for (float &r : rotations) r = rngUnit(rng);
    for (float &s : sizes) s = rngUnit(rng);
    for (float &c : colours) c = rngUnit(rng);
    std::vector<int32_t> kept(n);
    // Reversed, so the builder reads particles through an index list that is not the identity:
    // kept[0] is 19999 and kept[19999] is 0.
    for (int i = 0; i < n; i++) kept[i] = n - 1 - i;
    // Room for four corners per particle: 4 x 3 position floats, 4 x 2 texture coordinates and one
    // packed colour per corner.
    std::vector<float> corners(12 * n), texCoords(8 * n);
    std::vector<uint32_t> cornerColours(4 * n);
    // Two perpendicular unit vectors: 0.8 squared plus 0.6 squared is 1, and right has no y part.
    const float right[3] = {0.8f, 0, -0.6f}, up[3] = {0, 1, 0};
    // The batch and the output hold bare pointers into the vectors above, so those must not be
    // resized or destroyed while the loop runs. Set-up stays outside the timing.
    QuadBatch batch;
    batch.positions = positions.data();
    batch.rotations = rotations.data();
    batch.sizes = sizes.data();
    batch.colours = colours.data();
    batch.kept = kept.data();
    batch.n = n;
    batch.right = right;
    batch.up = up;
    batch.sizeScale = 0.3f;
    batch.colourScale = 0.9f;
    batch.particleFlags = ParticleSort | ParticleRotate;
    QuadOutput out;
    out.corners = corners.data();
    out.texCoords0 = texCoords.data();
    out.cornerColours = cornerColours.data();
    for (auto _ : state) {
        moskBuildParticleQuads(batch, out);
        // Exposing the buffer's address and then clobbering memory makes the compiler keep the
        // builder's writes, though nothing reads them.
        benchmark::DoNotOptimize(corners.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ParticleQuads);

// The sprite builder on the same particles: an 8 x 8 sheet, tinted, sized
// and turned, every fade and row inside the sheet.
void BM_SpriteQuads(benchmark::State &state) {
    const int n = 20000;
    Rng rng = rngMake(8);
    std::vector<float> positions(3 * n), rotations(n), sizes(n), colours(3 * n), fade(n);
    std::vector<int32_t> pnum(n), kept(n);
    for (float &p : positions) p = rngRange(rng, -5, 5);
    for (float &r : rotations) r = rngUnit(rng);
    for (float &s : sizes) s = rngUnit(rng);
    for (float &c : colours) c = rngUnit(rng);
    for (float &f : fade) f = rngRange(rng, 0, 0.99f);
    // Sheet rows 0 to 7, matching the 8 x 8 sheet below.
    for (int32_t &r : pnum) r = (int32_t)rngBelow(rng, 8);
    for (int i = 0; i < n; i++) kept[i] = n - 1 - i;
    std::vector<float> corners(12 * n), texCoords0(8 * n), texCoords1(8 * n);
    std::vector<uint32_t> cornerColours(4 * n);
    const float right[3] = {0.8f, 0, -0.6f}, up[3] = {0, 1, 0};
    SpriteSheet sheet = {nullptr, 8, 8};
    QuadBatch batch;
    batch.positions = positions.data();
    batch.rotations = rotations.data();
    batch.sizes = sizes.data();
    batch.colours = colours.data();
    batch.kept = kept.data();
    batch.n = n;
    batch.right = right;
    batch.up = up;
    batch.sizeScale = 0.3f;
    batch.colourScale = 0.9f;
    batch.particleFlags = SpriteSort | SpriteRotate;
    batch.fade = fade.data();
    batch.pnum = pnum.data();
    QuadOutput out;
    out.corners = corners.data();
    out.texCoords0 = texCoords0.data();
    // Unlike BM_ParticleQuads, this builder is given a second set of texture coordinates to fill.
    out.texCoords1 = texCoords1.data();
    out.cornerColours = cornerColours.data();
    for (auto _ : state) {
        moskBuildSpriteQuads(&sheet, batch, out);
        benchmark::DoNotOptimize(corners.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SpriteQuads);

// The shrine's case: 10,000 particles in a disc of radius 4 on the ground,
// 350 occluders on seven vertical lines, light circling above, r = 0.15.
struct ShrineCase {
    // Flat x, y, z triples, so the point count is size() / 3.
    std::vector<float> particles, occluders;
    float light[3];
};

// Built on the first call and shared by the shadow benchmarks, so they all measure the same scene;
// a filled particle list marks it as done.
const ShrineCase &shrineCase() {
    static ShrineCase c;
    if (!c.particles.empty()) return c;
    Rng rng = rngMake(5);
    // Draws points in the 8 x 8 square and keeps those inside the disc, about 79 in 100. The bound
    // counts floats, three per particle, so the loop ends at exactly 10,000 particles.
    while (c.particles.size() < 3 * 10000) {
        float x = rngRange(rng, -4, 4), z = rngRange(rng, -4, 4);
        if (std::sqrt(x * x + z * z) <= 4) c.particles.insert(c.particles.end(), {x, 0, z});
    }
    for (int l = 0; l < 7; l++)
        for (int m = 0; m < 50; m++) {
            // Seven lines evenly spaced round a circle of radius 1.45, each with 50 points from
            // height 0 to 1.47 in steps of 0.03.
            double a = l / 7.0 * 2 * M_PI - 0.42857142857142855;
            c.occluders.insert(
                c.occluders.end(),
                {(float)(std::sin(a) * 1.45), (float)(m * 1.5 / 50), (float)(std::cos(a) * 1.45)});
        }
    // The light is frozen at one moment, T = 2.3, which puts it about 0.33 above the ground and
    // 1.2325 from the axis, inside the ring of occluders.
    double T = 2.3, a3 = -0.75 * T * M_PI + 2.57609777594363;
    c.light[0] = (float)(std::sin(a3) * 1.2325);
    c.light[1] = (float)(std::sin(0.75 * T * M_PI) * 0.35 + 0.6);
    c.light[2] = (float)(std::cos(a3) * 1.2325);
    return c;
}

void BM_ParticleShadow(benchmark::State &state) {
    const ShrineCase &c = shrineCase();
    for (auto _ : state) {
        // The result is a malloc'd buffer owned by the caller, so each pass frees it; allocation
        // and release count towards the time.
        float *rgba =
            moskParticleShadow(c.particles.data(), 10000, c.occluders.data(), 350, c.light, 0.15f);
        benchmark::DoNotOptimize(rgba[0]);
        free(rgba);
    }
    // Items are particles, not pairs, in all the shadow benchmarks, so their rates compare
    // directly.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ParticleShadow);

// Turns each point into a unit vector towards the light and its distance. A point at the light
// would divide by zero; in the shrine scene none is, since particles lie at height 0 and occluders
// sit farther out than the light.
std::vector<ShadowDirection> shrineDirections(const std::vector<float> &points,
                                              const float *light) {
    std::vector<ShadowDirection> d(points.size() / 3);
    for (size_t i = 0; i < d.size(); i++) {
        float v[3] = {light[0] - points[3 * i], light[1] - points[3 * i + 1],
                      light[2] - points[3 * i + 2]};
        float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        d[i] = {{v[0] / len, v[1] / len, v[2] / len}, len};
    }
    return d;
}

// The baseline: the attenuation formula written out plainly, one pair at a
// time, over every particle-occluder pair. Kept here unchanged so that the
// ratio does not move when the engine's leaf gets faster.
void plainLeaf(const ShadowDirection *P, int np, const ShadowDirection *O, int no, float *light,
               float radius) {
    float k = 1.0f / (radius * radius);
    for (int o = 0; o < no; o++) {
        const float *uo = O[o].dir;
        float d = O[o].distance, d2 = d * d;
        for (int j = 0; j < np; j++) {
            // An occluder darkens only what lies more than radius behind it, seen from the light:
            // at d = 1 and radius 0.15 a particle at 1.1 is skipped and one at 1.2 goes on.
            if (!(d + radius < P[j].distance)) continue;
            const float *uj = P[j].dir;
            float c = uo[0] * uj[0] + uo[1] * uj[1] + uo[2] * uj[2];
            // c is the cosine of the angle between the two directions. Dropping zero and below
            // leaves out particles on the far side of the light and keeps the division by c valid.
            if (!(c > 0.0f)) continue;
            // Falls from 1 on the axis to 0 at the shadow's edge. With d = 1 and radius 0.15, c =
            // 0.99 gives e of about 0.55 and a factor of about 0.97; c = 0.97 gives a negative e
            // and no shadow.
            float e = 1.0f - (d2 / c - d2) * k;
            if (!(e > 0.0f)) continue;
            float e2 = e * e, e6 = e2 * e2 * e2;
            // Occluders multiply, so shadows add up over the outer loop and one exactly in line (c
            // = 1) takes the light to 0.
            light[j] *= 1.0f - e6;
        }
    }
}

// The leaf is a template argument, so both leaves run through the same loop on the same data.
// Directions are worked out before the timing starts, whereas BM_ParticleShadow hands over raw
// positions.
template <void (*leaf)(const ShadowDirection *, int, const ShadowDirection *, int, float *, float)>
void BM_ShadowAllPairs(benchmark::State &state) {
    const ShrineCase &c = shrineCase();
    std::vector<ShadowDirection> P = shrineDirections(c.particles, c.light),
                                 O = shrineDirections(c.occluders, c.light);
    std::vector<float> light(P.size());
    for (auto _ : state) {
        // Leaves multiply into light in place, so each pass must start from 1 again or the values
        // would sink from pass to pass.
        std::fill(light.begin(), light.end(), 1.0f);
        leaf(P.data(), (int)P.size(), O.data(), (int)O.size(), light.data(), 0.15f);
        benchmark::DoNotOptimize(light.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
// The brute-force baseline the recursion is measured against.
BENCHMARK_TEMPLATE(BM_ShadowAllPairs, plainLeaf)->Name("BM_ShadowLeafBruteForce");
// The engine's own leaf over every pair, for the leaf's share of the gain.
BENCHMARK_TEMPLATE(BM_ShadowAllPairs, moskShadowLeaf)->Name("BM_ShadowLeafEngineAllPairs");

}  // namespace

// Supplies main, which runs the benchmarks registered above.
BENCHMARK_MAIN();
