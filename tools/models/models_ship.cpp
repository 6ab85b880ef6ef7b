// The ships (hull and fittings), and the machine of the break-up scene: the
// same ship cut into eight pieces around a glowing core. z is the ship's
// long axis; it stands on its engines at z = 0 with the nose at z = 23.
#include "tools/models/models.h"

#include <algorithm>

namespace {

// Outline of the hull from the engine plate to the nose, as radius and
// height; resampled evenly along its length.
std::vector<RZ> shipProfile(int count, double rScale = 1.0) {
    const std::vector<RZ> key = {{3.5, 0.0},  {5.6, 0.5},  {7.1, 1.6},  {8.4, 3.2},  {9.6, 5.0},
                                 {9.9, 6.0},  {9.9, 6.9},  {9.0, 7.5},  {7.5, 8.1},  {7.2, 10.0},
                                 {7.3, 11.6}, {6.9, 13.2}, {6.2, 15.0}, {5.2, 17.0}, {3.9, 19.0},
                                 {2.4, 20.9}, {1.0, 22.3}};
    std::vector<double> at(key.size(), 0.0);
    for (size_t i = 1; i < key.size(); i++)
        at[i] = at[i - 1] + std::hypot(key[i].r - key[i - 1].r, key[i].z - key[i - 1].z);
    std::vector<RZ> out;
    for (int i = 0; i < count; i++) {
        double d = at.back() * i / (count - 1);
        size_t j = 1;
        while (j + 1 < key.size() && at[j] < d) j++;
        double t = (d - at[j - 1]) / (at[j] - at[j - 1]);
        out.push_back({(key[j - 1].r + (key[j].r - key[j - 1].r) * t) * rScale,
                       key[j - 1].z + (key[j].z - key[j - 1].z) * t});
    }
    return out;
}

// Rings of the lathe of a profile, n around, for poleLathe.
std::vector<std::vector<V3>> profileRings(const std::vector<RZ> &p, int n) {
    std::vector<std::vector<V3>> rs;
    Frame f;
    for (RZ q : p) rs.push_back(ellipseRing(f, q.z, q.r, q.r, n));
    return rs;
}

// Fin on the axis at angle `a`: a swept plate from the hull's skirt out and
// down, flat-shaded. `sides` 4 or 5 outline points.
void fin(Model &m, double a, int sides) {
    Frame f;
    f.o = v3(0, 0, 0);
    f.x = v3(std::cos(a), std::sin(a), 0);  // out
    f.y = v3(0, 0, 1);                      // up
    f.z = cross(f.x, f.y);                  // thickness
    std::vector<V2> outline =
        sides == 5 ? std::vector<V2>{{7.2, 7.4}, {8.0, 2.0}, {12.8, -1.6}, {13.2, 0.6}, {10.2, 5.2}}
                   : std::vector<V2>{{7.2, 7.4}, {8.0, 1.0}, {13.0, -1.2}, {11.0, 4.6}};
    extrude(m, f, outline, -0.22, 0.22, Cap::Flat);
}

// Engine bell below the hull: a lathe of a closed outline (thick rim), so
// it has an inside.
void nozzle(Model &m, V3 at, double scale, int n) {
    Frame f;
    f.o = at;
    std::vector<RZ> outline = {{0.9 * scale, 0.4},
                               {1.2 * scale, -0.6 * scale},
                               {1.7 * scale, -1.9 * scale},
                               {1.4 * scale, -1.9 * scale}};
    SweepOpts o;
    o.seam = false;
    o.loopRings = true;
    o.flip = true;  // the outline runs clockwise in (r, z)
    lathe(m, f, outline, n, o);
}

// Lit port: a small plate standing off the hull surface.
void port(Model &m, double a, double z, double r, double w, double h) {
    Frame f = frameAlong(v3(r * std::cos(a), r * std::sin(a), z), v3(std::cos(a), std::sin(a), 0));
    int b = int(m.pos.size());
    vert(m, f.at(-w, -h, 0), {0, 0});
    vert(m, f.at(w, -h, 0), {1, 0});
    vert(m, f.at(w, h, 0), {1, 1});
    vert(m, f.at(-w, h, 0), {0, 1});
    quad(m, b, b + 1, b + 2, b + 3);
}

// Closed studs (and one open spike for an odd count) adding exactly
// `triangles` triangles; the model is turned into separate triangles later.
void soupStuds(Model &m, int triangles, const std::vector<Anchor> &at, double size) {
    size_t k = 0;
    if (triangles % 2) {
        int spike = triangles == 5 ? 5 : 3;  // never leave 2 (no closed stud has 2)
        Anchor a = at[k++ % at.size()];
        Frame f = frameAlong(a.p - a.n * (0.2 * size), a.n);
        std::vector<V3> base = ellipseRing(f, 0, size, size, spike, 0.4);
        SweepOpts o;
        o.seam = false;
        sweep(m, {base, std::vector<V3>(size_t(spike), f.at(0, 0, size * 1.6))}, o);
        triangles -= spike;
    }
    while (triangles > 0) {
        int t = triangles <= 18 ? triangles : (triangles - 16 >= 4 ? 16 : triangles - 4);
        stud(m, at[k++ % at.size()], size, size * 1.5, (t + 4) / 2);
        triangles -= t;
    }
}

}  // namespace

void makeShipHull(Model &m) {
    auto p = shipProfile(44);
    poleLathe(m, profileRings(p, 32), v3(0, 0, 0.2), v3(0, 0, 23.0), 1, 1);
    // armour band round the collar
    Frame f;
    f.o = v3(0, 0, 6.45);
    torus(m, f, 9.95, 0.4, 16, 3);
}

void makeShipFitting(Model &m) {
    for (int q = 0; q < 4; q++) fin(m, q * M_PI / 2, 5);
    for (int q = 0; q < 4; q++) {
        double a = q * M_PI / 2 + M_PI / 4;
        nozzle(m, v3(3.4 * std::cos(a), 3.4 * std::sin(a), 0.3), 1.3, 10);
    }
    for (int k = 0; k < 12; k++) port(m, 2 * M_PI * (k + 0.5) / 12, 12.0, 7.35, 0.7, 0.9);
    // antenna mast on the nose
    Frame f;
    extrude(m, f, {{-0.15, -0.15}, {0.15, -0.15}, {0.15, 0.15}, {-0.15, 0.15}}, 22.6, 26.0);
    std::vector<Anchor> spots;
    for (int k = 0; k < 16; k++) {
        double a = 2 * M_PI * k / 16 + 0.2;
        spots.push_back({v3(7.1 * std::cos(a), 7.1 * std::sin(a), 9.0 + (k % 2) * 5),
                         v3(std::cos(a), std::sin(a), 0)});
    }
    soupStuds(m, 504 - int(m.tri.size()), spots, 0.45);
    soupify(m, {});
}

void makeMachineCore(Model &m) {
    // the hull's shape, a little slimmer, with glowing ribs
    auto p = shipProfile(22, 0.92);
    for (size_t i = 0; i < p.size(); i++) p[i].r *= (i % 3 == 1) ? 1.05 : 1.0;
    Span s = poleLathe(m, profileRings(p, 16), v3(0, 0, 0.3), v3(0, 0, 22.6), 1, 1);
    padTo(m, 388, 728, anchorsOn(m, s, 4, 17, [](V3 p, V3) { return p.z > 5 && p.z < 8; }), 0.6);
}

namespace {

// A quarter of the hull shell between angles a0 and a1: `stations` rings
// of an annular sector (outer arc, inner arc).
void hullQuarter(Model &m, double a0, double a1, int stations, bool seam, int sec) {
    auto p = shipProfile(stations + 2);
    std::vector<std::vector<V3>> rs;
    int outer = (sec + 1) / 2, inner = sec - outer;
    for (int i = 1; i <= stations; i++) {
        RZ q = p[i];
        double rin = std::max(q.r - 0.9, q.r * 0.5);
        std::vector<V3> ring;
        for (int k = 0; k < outer; k++) {
            double a = a0 + (a1 - a0) * k / (outer - 1);
            ring.push_back(v3(q.r * std::cos(a), q.r * std::sin(a), q.z));
        }
        for (int k = 0; k < inner; k++) {
            double a = a1 - (a1 - a0) * (k + 0.5) / inner;
            ring.push_back(v3(rin * std::cos(a), rin * std::sin(a), q.z));
        }
        rs.push_back(ring);
    }
    SweepOpts o;
    o.seam = seam;
    o.start = o.end = Cap::Flat;
    sweep(m, rs, o);
}

}  // namespace

void makeMachinePiece(Model &m, int piece) {
    static const int targetV[8] = {169, 154, 126, 121, 504, 324, 195, 504};
    static const int targetT[8] = {302, 248, 211, 215, 168, 128, 89, 168};
    if (piece < 4) {
        // hull shell quarters, centred between the fins
        double a0 = piece * M_PI / 2 + 0.09, a1 = (piece + 1) * M_PI / 2 - 0.09;
        static const int stations[4] = {15, 11, 9, 8};
        hullQuarter(m, a0, a1, stations[piece], piece < 2, 9);
        if (piece == 3) {
            // one textured bolt on the shell
            double a = (a0 + a1) / 2;
            Frame f = frameAlong(v3(7.6 * std::cos(a), 7.6 * std::sin(a), 10),
                                 v3(std::cos(a), std::sin(a), 0));
            std::vector<std::vector<V3>> ring = {ellipseRing(f, 0.3, 0.5, 0.5, 6)};
            poleLathe(m, ring, f.at(0, 0, -0.3), f.at(0, 0, 1.0), 1, 1);
        }
        double mid = piece * M_PI / 2 + M_PI / 4;
        auto spots = anchorsOn(m, {}, 12, 40 + piece, [&](V3 p, V3 n) {
            return dot(n, v3(std::cos(mid), std::sin(mid), 0)) > 0.6 && p.z > 2 && p.z < 18;
        });
        padTo(m, targetV[piece], targetT[piece], spots, 0.35);
        return;
    }
    // fittings around one fin each
    int q = piece - 4;
    double a = q * M_PI / 2;
    V3 out = v3(std::cos(a), std::sin(a), 0);
    std::vector<Anchor> spots;
    for (int k = 0; k < 8; k++)
        spots.push_back(
            {out * 7.4 + v3(0, 0, 9 + k * 1.1) + v3(-out.y, out.x, 0) * ((k % 3) - 1.0), out});
    if (piece == 4 || piece == 7) {
        fin(m, a, 5);
        nozzle(m, out * 3.4 + v3(0, 0, 0.3), 1.3, 10);
        for (int k = 0; k < 3; k++) port(m, a + (k - 1) * 0.26, 12.0, 7.35, 0.7, 0.9);
        soupStuds(m, 168 - int(m.tri.size()), spots, 0.45);
        soupify(m, {});
        return;
    }
    if (piece == 5) {
        // nozzle cone: 13 facets, each with its own rim corners (seam pairs
        // keep the cone smooth), one shared tip
        Frame f;
        f.o = out * 3.4 + v3(0, 0, -0.2);
        int tip = vert(m, f.at(0, 0, 1.2), {0.5, 1});
        std::vector<int> firstCopy(13);
        for (int k = 0; k < 13; k++) {
            double a0 = 2 * M_PI * k / 13, a1 = 2 * M_PI * (k + 1) / 13;
            int p = vert(m, f.at(2.0 * std::cos(a0), 2.0 * std::sin(a0), -1.6), {0, 0});
            int r = vert(m, f.at(2.0 * std::cos(a1), 2.0 * std::sin(a1), -1.6), {1, 0});
            face(m, tip, p, r);
            firstCopy[k] = p;
        }
        for (int k = 0; k < 13; k++) m.seams.push_back({tip + 2 + 2 * k, firstCopy[(k + 1) % 13]});
        for (int b = 0; b < 4; b++) {
            Frame bf = frameAlong(out * (7.6 + 0.1 * b) + v3(0, 0, 4.5 + 2.6 * b), out);
            boxFlat(m, bf, v3(1.1 - 0.1 * b, 0.7, 0.35));
        }
        Span s = mark(m);
        fin(m, a, 5);
        soupStuds(m, 128 - int(m.tri.size()), spots, 0.45);
        soupify(m, s);
        return;
    }
    // piece 6: blocks of the upper hull and a small fin
    for (int b = 0; b < 6; b++) {
        double h = 14.0 + 1.3 * b;
        double r = 6.6 - 0.45 * b;
        Frame bf = frameAlong(out * r + v3(0, 0, h), out);
        boxFlat(m, bf, v3(0.9, 0.6 + 0.05 * b, 0.3));
    }
    Span s = mark(m);
    fin(m, a, 4);
    soupStuds(m, 89 - int(m.tri.size()), spots, 0.45);
    soupify(m, s);
    (void)targetV;
}
