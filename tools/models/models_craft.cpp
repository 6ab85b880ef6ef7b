// The craft of the tunnel and the blast field: a long lance hull with a
// heavy engine section, its spinning fin ring, and the pedestal under it.
#include "tools/models/models.h"

void makeCraftHull(Model &m) {
    // 92 textured rings from the tail (z = 4.1) to the needle tip, closed by a
    // tail cap and a point at the tip
    const int rings = 92, sec = 22;
    const double z0 = 4.1, z1 = 119.0;
    std::vector<std::vector<V3>> rs;
    for (int i = 0; i <= rings; i++) {
        double t = double(i) / rings;
        // rings crowd at the engine end, where the shape changes fastest
        double s = std::pow(t, 1.35);
        double z = z0 + (z1 - z0) * s;
        std::vector<V3> ring;
        if (i == rings) {
            ring.assign(sec, v3(0, 0.2, z1 + 1.5));
            rs.push_back(ring);
            break;
        }
        // body: engine block, waist, long spine tapering to the tip
        double u = (z - z0) / (z1 - z0);
        double body = 2.3 * std::exp(-std::pow((u - 0.06) / 0.09, 2)) + 1.25 * (1 - u) + 0.35;
        if (u < 0.02) body *= 0.75 + u / 0.02 * 0.25;
        double blade = 1.7 * std::exp(-std::pow((u - 0.1) / 0.08, 2));  // side wings
        double keel = 1.2 * std::exp(-std::pow((u - 0.3) / 0.2, 2));    // dorsal spine
        double band = 0.12 * (std::fmod(u * 24, 1.0) < 0.2 ? 1 : 0) * (u < 0.7 ? 1 : 0);
        for (int k = 0; k < sec; k++) {
            double a = 2 * M_PI * k / sec;
            double c = std::cos(a), sn = std::sin(a);
            double r = body + band + blade * std::pow(std::fabs(c), 12) +
                       keel * std::pow(std::max(0.0, sn), 10);
            ring.push_back(v3(r * c, 0.8 * r * sn, z));
        }
        rs.push_back(ring);
    }
    SweepOpts o;
    o.start = Cap::Centre;
    o.uRepeat = 1;
    o.vRepeat = 8;
    sweep(m, rs, o);
    // greebles on the engine section and along the spine
    auto spots =
        anchorsOn(m, {}, 13, 3, [](V3 p, V3 n) { return p.z < 60 && std::fabs(n.z) < 0.5; });
    padTo(m, 2204, 4168, spots, 0.35);
}

void makeCraftFin(Model &m) {
    // hub collar: a hollow ring of rectangular section (4 textured rings)
    Frame f;
    std::vector<RZ> collar = {{2.0, -1.6}, {2.5, -1.6}, {2.5, 1.6}, {2.0, 1.6}};
    SweepOpts o;
    o.loopRings = true;
    lathe(m, f, collar, 16, o);
    // three swept blades
    std::vector<V2> foil;
    const int fk = 8;
    for (int k = 0; k < fk; k++) {
        double a = 2 * M_PI * k / fk;
        double c = std::cos(a);
        foil.push_back({0.5 * c, 0.5 * std::sin(a) * (0.35 + 0.35 * (1 - std::fabs(c)))});
    }
    for (int b = 0; b < 3; b++) {
        double ang = 2 * M_PI * b / 3;
        V3 radial = v3(std::cos(ang), std::sin(ang), 0);
        std::vector<V3> path;
        for (int i = 0; i < 4; i++) {
            double t = i / 3.0;
            path.push_back(radial * (2.2 + 4.3 * t) + v3(0, 0, -2.6 * t * t));
        }
        auto rings = loftRings(
            path, foil, [&](int i) { return 8.2 - 5.2 * (i / 3.0); }, [](int) { return 0.0; },
            v3(0, 0, 1));
        SweepOpts bo;
        bo.seam = false;
        bo.start = bo.end = Cap::Flat;
        sweep(m, rings, bo);
    }
}

void makePillar(Model &m) {
    // fluted stone pedestal: 57 rings, 24 sides, open at the foot (it stands
    // in the floor), top closed at a point
    const int n = 24;
    Frame f;
    std::vector<std::vector<V3>> rs;
    const int rings = 57;
    for (int i = 0; i < rings; i++) {
        double t = double(i) / (rings - 1);
        double z = 0.5 * t;
        double r;
        if (t < 0.08)
            r = 0.34;  // plinth
        else if (t < 0.12)
            r = 0.34 - (t - 0.08) / 0.04 * 0.06;  // step in
        else if (t < 0.82)
            r = 0.27 - 0.03 * (t - 0.12) + 0.01 * std::sin(t * 40);  // shaft
        else if (t < 0.9)
            r = 0.25 + (t - 0.82) / 0.08 * 0.07;  // capital flare
        else
            r = 0.32 - std::pow((t - 0.9) / 0.1, 2) * 0.3;  // domed top
        bool fluted = t > 0.12 && t < 0.82;
        std::vector<V3> ring;
        for (int k = 0; k < n; k++) {
            double a = 2 * M_PI * k / n;
            double rr = fluted ? r * (1 + 0.035 * ((k % 2) ? -1 : 1)) : r;
            ring.push_back(f.at(rr * std::cos(a), rr * std::sin(a), z));
        }
        rs.push_back(ring);
    }
    rs.push_back(std::vector<V3>(n, v3(0, 0, 0.505)));
    SweepOpts o;
    o.seam = false;
    o.vRepeat = 2;
    sweep(m, rs, o);
    padTo(m, 1372, 2718, anchorsOn(m, {}, 4, 9), 0.01);
}
