// Debris shards, the sky shell and the tunnel ring.
#include "tools/models/models.h"

// Appends a closed surface to the model: one row of vertices per ring, then the pole copies, then
// the faces. The rings must run from bottom to top, there must be at least one, and they must all
// have as many points as the first, since its size sets n. The returned span is marked before the
// first vertex is added, so a caller can transform just this piece.
Span poleLathe(Model &m, const std::vector<std::vector<V3>> &rings, V3 bottom, V3 top,
               int bottomCopies, int topCopies) {
    Span s = mark(m);
    int R = int(rings.size()), n = int(rings[0].size());
    // The rings share v evenly between the poles: three rings give dv = 0.25 and v = 0.25, 0.5 and
    // 0.75, with the poles at 0 and 1.
    double dv = 1.0 / (R + 1);
    std::vector<int> base(R);
    for (int i = 0; i < R; i++) {
        base[i] = int(m.pos.size());
        // Each ring gets n + 1 vertices. The last repeats point 0 at u = 1; without it the closing
        // quad would run its texture backwards from (n - 1) / n to 0.
        for (int k = 0; k <= n; k++) vert(m, rings[i][k % n], {double(k) / n, (i + 1) * dv});
        // The repeated vertex is paired with the one whose position it shares.
        m.seams.push_back({base[i] + n, base[i]});
    }
    auto poles = [&](V3 p, int copies, double v) {
        int first = int(m.pos.size());
        for (int c = 0; c < copies; c++) {
            // Each copy sits at the middle of its share of u: two copies get 0.25 and 0.75.
            vert(m, p, {(c + 0.5) / copies, v});
            if (c > 0) m.seams.push_back({first + c, first});
        }
        return first;
    };
    int pb = poles(bottom, bottomCopies, 0), pt = poles(top, topCopies, 1);
    for (int k = 0; k < n; k++) {
        // Integer division spreads the slices over the pole copies: with n = 4 and two copies,
        // slices 0 and 1 use copy 0, slices 2 and 3 copy 1. As k stays below n, the index stays
        // below the copy count.
        face(m, pb + k * bottomCopies / n, base[0] + k + 1, base[0] + k);
        face(m, base[R - 1] + k, base[R - 1] + k + 1, pt + k * topCopies / n);
        for (int i = 0; i + 1 < R; i++)
            quad(m, base[i] + k, base[i] + k + 1, base[i + 1] + k + 1, base[i + 1] + k);
    }
    return s;
}

namespace {

// A jagged shard: n points per ring, `rings` rings along z, irregular radii,
// flattened in y, then turned so it lies at an angle.
void shard(Model &m, int n, int rings, int bottomCopies, int topCopies, unsigned seed,
           double length, double width, double thick) {
    // One seeded generator feeds all the draws below, so adding or moving a draw also changes the
    // shape that follows from it.
    Rng rng = rngMake(seed);
    std::vector<std::vector<V3>> rs;
    for (int i = 0; i < rings; i++) {
        // t stays strictly between 0 and 1 (0.25, 0.5, 0.75 for three rings), so the sine taper
        // below never shrinks a ring to a point.
        double t = (i + 1.0) / (rings + 1);
        double z = (t - 0.5) * length + rngRange(rng, -0.05, 0.05) * length;
        double taper = std::sin(M_PI * t) * rngRange(rng, 0.75, 1.15);
        std::vector<V3> ring;
        for (int k = 0; k < n; k++) {
            // The jitter is at most 0.2 of a step each way, so neighbours stay at least 0.6 of a
            // step apart and keep their order round the ring.
            double a = 2 * M_PI * (k + rngRange(rng, -0.2, 0.2)) / n;
            double r = taper * rngRange(rng, 0.6, 1.0);
            ring.push_back(v3(r * width * 0.5 * std::cos(a), r * thick * 0.5 * std::sin(a),
                              z + rngRange(rng, -0.08, 0.08) * length));
        }
        rs.push_back(ring);
    }
    V3 bottom = v3(rngRange(rng, -0.1, 0.1) * width, 0, -0.5 * length);
    V3 top =
        v3(rngRange(rng, -0.15, 0.15) * width, rngRange(rng, -0.1, 0.1) * thick, 0.55 * length);
    Span s = poleLathe(m, rs, bottom, top, bottomCopies, topCopies);
    double a = rngRange(rng, 0, M_PI), b = rngRange(rng, 0, M_PI);
    // Turns the finished shard about z by a, then about x by b. Both are pure rotations, so its
    // proportions stay as built.
    transform(m, s, [&](V3 p) {
        V3 q =
            v3(p.x * std::cos(a) - p.y * std::sin(a), p.x * std::sin(a) + p.y * std::cos(a), p.z);
        return v3(q.x, q.y * std::cos(b) - q.z * std::sin(b),
                  q.y * std::sin(b) + q.z * std::cos(b));
    });
}

}  // namespace

void makeDebrisA(Model &m) { shard(m, 4, 3, 2, 2, 11, 1.3, 0.7, 0.3); }
void makeDebrisB(Model &m) { shard(m, 3, 4, 1, 2, 23, 1.1, 0.8, 0.35); }
void makeDebrisC(Model &m) {
    Rng rng = rngMake(37);
    std::vector<std::vector<V3>> rs;
    for (int i = 0; i < 6; i++) {
        // t runs from 1/7 to 6/7, which puts the rings at z = -0.5 to 0.5, inside the fixed poles
        // at -0.72 and 0.75.
        double t = (i + 1.0) / 7;
        std::vector<V3> ring;
        for (int k = 0; k < 6; k++) {
            double a = 2 * M_PI * (k + rngRange(rng, -0.15, 0.15)) / 6;
            double r = std::sin(M_PI * t) * rngRange(rng, 0.55, 1.0);
            ring.push_back(v3(0.45 * r * std::cos(a), 0.2 * r * std::sin(a), (t - 0.5) * 1.4));
        }
        rs.push_back(ring);
    }
    Span s = poleLathe(m, rs, v3(0.05, 0, -0.72), v3(-0.08, 0.02, 0.75), 1, 1);
    // 0.8 and 0.6 serve as cosine and sine (0.64 + 0.36 = 1), so this is a rotation about x by
    // about 37 degrees without scaling.
    transform(m, s, [](V3 p) { return v3(p.x, p.y * 0.8 - p.z * 0.6, p.y * 0.6 + p.z * 0.8); });
}

void makeSkyShell(Model &m) {
    // unit sphere: 24 slices, 11 rings, both poles split per slice so the
    // cloud texture does not swirl into a point
    const int n = 24, rings = 11;
    std::vector<std::vector<V3>> rs;
    Frame f;
    for (int i = 0; i < rings; i++) {
        // Latitudes go from -75 to 75 degrees in steps of 15. The poles are left out because
        // poleLathe adds them.
        double lat = -M_PI / 2 + M_PI * (i + 1) / (rings + 1);
        rs.push_back(ellipseRing(f, std::sin(lat), std::cos(lat), std::cos(lat), n));
    }
    poleLathe(m, rs, v3(0, 0, -1), v3(0, 0, 1), n, n);
}

void makeRing(Model &m) {
    // a broken ring (300 degrees) of rounded rectangular section, so that the
    // turned copies in the tunnel form a visible spiral
    const int stations = 23, sec = 20;
    std::vector<V3> path;
    for (int i = 0; i < stations; i++) {
        // Runs from 30 to 330 degrees, both ends included, so the 60 degree gap is centred on the
        // positive x axis.
        double a = (i / double(stations - 1)) * (300.0 / 180.0) * M_PI + M_PI / 6;
        path.push_back(v3(0.78 * std::cos(a), 0.78 * std::sin(a), 0));
    }
    std::vector<V2> section;
    for (int k = 0; k < sec; k++) {
        double a = 2 * M_PI * k / sec;
        double c = std::cos(a), s = std::sin(a);
        // superellipse: flat faces, rounded corners
        double x = std::copysign(std::pow(std::fabs(c), 0.5), c),
               y = std::copysign(std::pow(std::fabs(s), 0.5), s);
        // The half extents are 0.13 and 0.09. At 45 degrees the root lifts 0.707 to 0.841, so x is
        // 0.109 where an ellipse would have 0.092; that fills out the corners.
        section.push_back({0.13 * x, 0.09 * y});
    }
    auto rings = loftRings(
        path, section,
        [&](int i) {
            // the ends swell into clamps
            double t = i / double(stations - 1);
            // The scale is 1.5 at either end, about 1.27 a tenth of the way in and practically 1
            // in the middle.
            return 1.0 + 0.5 * std::exp(-t * t * 60) + 0.5 * std::exp(-(1 - t) * (1 - t) * 60);
        },
        nullptr, v3(0, 0, 1));
    SweepOpts o;
    o.start = o.end = Cap::Centre;
    o.uRepeat = 1;
    o.vRepeat = 6;
    sweep(m, rings, o);
    padTo(m, 493, 936, anchorsOn(m, {}, 8, 5), 0.03);
}
