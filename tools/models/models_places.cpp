// The walker's tunnel tile and the shrine (pillars and altar).
#include "tools/models/models.h"

namespace {

// Rounded-rectangle loop of n points, counter-clockwise about +z.
std::vector<V2> roundedRect(double hx, double hy, int n, double power, double phase = 0) {
    std::vector<V2> out;
    for (int k = 0; k < n; k++) {
        double a = 2 * M_PI * k / n + phase;
        double c = std::cos(a), s = std::sin(a);
        out.push_back({hx * std::copysign(std::pow(std::fabs(c), 2 / power), c),
                       hy * std::copysign(std::pow(std::fabs(s), 2 / power), s)});
    }
    return out;
}

}  // namespace

void makeWalkerFloor(Model &m) {
    // the tunnel wall, seen from inside: 34 rings from z = 0 to z = 30, so
    // that copies 30 apart join; the texture repeats a whole number of times
    const int n = 24, rings = 34;
    auto loop = roundedRect(3.8, 3.7, n, 5);
    std::vector<std::vector<V3>> rs;
    for (int i = 0; i < rings; i++) {
        double z = 30.0 * i / (rings - 1);
        std::vector<V3> ring;
        for (V2 p : loop) ring.push_back(v3(p.u, p.v, z));
        rs.push_back(ring);
    }
    SweepOpts o;
    o.flip = true;
    o.uRepeat = 4;
    o.vRepeat = 3;
    sweep(m, rs, o);
    // six ribs inside the tile
    const int around[6] = {26, 26, 26, 26, 27, 27};
    for (int r = 0; r < 6; r++) {
        double z = 2.5 + 5.0 * r;
        auto path = roundedRect(3.62, 3.52, around[r], 5, 0.05);
        std::vector<std::vector<V3>> rib;
        for (V2 p : path) {
            V3 c = v3(p.u, p.v, z);
            V3 out = unit(v3(p.u / 3.62, p.v / 3.52, 0));
            rib.push_back(squareSection(c, out, 0.16, 0.22));
        }
        SweepOpts ro;
        ro.seam = false;
        ro.loopRings = true;
        sweep(m, rib, ro);
    }
}

void makeShrinePillars(Model &m) {
    // seven weathered monoliths on a circle of radius 41.4, 43 high along +z;
    // each is one closed skin with a thin conduit down its axis
    const int sec = 20, outer = 16;
    for (int l = 0; l < 7; l++) {
        double a = (l / 7.0) * 2 * M_PI - 0.42857142857142855;
        V3 c = v3(41.4 * std::sin(a), -41.4 * std::cos(a), 0);
        // broad side toward the centre
        Frame f;
        f.o = c;
        f.y = unit(c * -1);
        f.x = cross(f.y, f.z);
        Rng rng = rngMake(unsigned(100 + l));
        auto loop = roundedRect(4.2, 2.8, sec, 6);
        std::vector<std::vector<V3>> rs;
        auto ringAt = [&](double z, double s, double jitter) {
            std::vector<V3> ring;
            for (V2 p : loop) {
                double w = 1 + jitter * rngRange(rng, -1, 1);
                ring.push_back(f.at(p.u * s * w, p.v * s * w, z));
            }
            return ring;
        };
        rs.push_back(ringAt(-3.7, 0.01, 0));
        for (int i = 0; i < outer; i++) {
            double t = double(i) / (outer - 1);
            double z = -3.7 + (43.0 + 3.7) * t;
            double s = 1.0 - 0.1 * t + (i == 0 ? 0.06 : 0);
            if (i == outer - 1) s *= 0.88;  // worn top edge
            rs.push_back(ringAt(z, s, i == 0 || i == outer - 1 ? 0.01 : 0.03));
        }
        rs.push_back(ringAt(43.0, 0.01, 0));
        SweepOpts o;
        o.loopRings = true;
        o.uRepeat = 2;
        o.vRepeat = 4;
        sweep(m, rs, o);
    }
    auto spots = anchorsOn(m, {}, 6, 3,
                           [](V3 p, V3 n) { return p.z > 0 && p.z < 3 && std::fabs(n.z) < 0.3; });
    padTo(m, 2738, 5220, spots, 0.5);
}

void makeShrineCentre(Model &m) {
    // built with z up, turned to y up at the end: the scene draws it without
    // a turn, on a floor at y = -0.11; the growth starts inside the bowl at
    // (0, 0.4, 0)
    Span all = mark(m);
    Frame f;
    // stepped round platform with a hole under the bowl (a closed skin)
    std::vector<RZ> steps = {{0.5, -0.11}, {2.3, -0.11}, {2.3, 0.0},   {2.05, 0.02},
                             {2.0, 0.1},   {1.75, 0.12}, {1.7, 0.2},   {1.45, 0.22},
                             {1.4, 0.3},   {0.9, 0.3},   {0.55, 0.28}, {0.5, 0.1}};
    SweepOpts so;
    so.seam = false;
    so.loopRings = true;
    so.uRepeat = 3;
    lathe(m, f, steps, 64, so);
    // the bowl: 131 textured rings from the foot over the lip into the basin
    std::vector<RZ> key = {{0.0, 0.12}, {0.55, 0.12}, {0.6, 0.2},   {0.42, 0.3},  {0.4, 0.38},
                           {0.7, 0.5},  {0.95, 0.7},  {1.05, 0.88}, {1.08, 0.95}, {1.0, 0.97},
                           {0.96, 0.9}, {0.84, 0.72}, {0.6, 0.55},  {0.3, 0.44},  {0.0, 0.42}};
    std::vector<double> at(key.size(), 0);
    for (size_t i = 1; i < key.size(); i++)
        at[i] = at[i - 1] + std::hypot(key[i].r - key[i - 1].r, key[i].z - key[i - 1].z);
    std::vector<std::vector<V3>> rs;
    rs.push_back(std::vector<V3>(48, f.at(0, 0, key.front().z)));
    for (int i = 1; i <= 131; i++) {
        double d = at.back() * i / 132.0;
        size_t j = 1;
        while (j + 1 < key.size() && at[j] < d) j++;
        double t = (d - at[j - 1]) / (at[j] - at[j - 1]);
        double r = key[j - 1].r + (key[j].r - key[j - 1].r) * t;
        double z = key[j - 1].z + (key[j].z - key[j - 1].z) * t;
        r *= 1 + 0.015 * std::sin(i * 0.9);
        rs.push_back(ellipseRing(f, z, r, r, 48));
    }
    rs.push_back(std::vector<V3>(48, f.at(0, 0, key.back().z)));
    SweepOpts bo;
    bo.vRepeat = 3;
    sweep(m, rs, bo);
    // 19 standing stones round the platform, flat-shaded
    for (int k = 0; k < 19; k++) {
        double a = 2 * M_PI * k / 19;
        Frame sf;
        sf.o = v3(1.95 * std::cos(a), 1.95 * std::sin(a), 0.12 + 0.16 + 0.03 * (k % 3));
        sf.x = v3(std::cos(a), std::sin(a), 0);
        sf.y = v3(-std::sin(a), std::cos(a), 0);
        boxFlat(m, sf, v3(0.07, 0.13, 0.16 + 0.03 * (k % 3)));
    }
    auto spots =
        anchorsOn(m, all, 8, 4, [](V3 p, V3 n) { return n.z > 0.9 && p.z > 0.25 && p.z < 0.35; });
    padTo(m, 7801, 14650, spots, 0.05);
    transform(m, all, [](V3 p) { return v3(p.x, p.z, -p.y); });
}
