// The sentinel: a tall mechanical figure, symmetric about x = 0, its height
// along y with the head at the -y end, facing +z. Five eye sockets sit
// where the scenes place the eyes; the middle one looks up past the brow,
// toward where the sentinel scene's closing zoom ends (above the head). Also the flower surface
// that the final version samples around it, in the same frame.
#include "tools/models/models.h"

#include <algorithm>

namespace {

struct EyeSpot {
    V3 c;
    double size;
    V3 out;
};
const EyeSpot eyes[5] = {
    {{0, -1.97, 0.22}, 0.15, {0, -1, 0.3}},
    {{-0.415, -1.8, 0.44}, 0.095, {-0.45, 0.15, 1}},
    {{0.415, -1.8, 0.44}, 0.095, {0.45, 0.15, 1}},
    {{-0.325, -2.005, 0.06}, 0.095, {-0.6, -0.5, 0.8}},
    {{0.325, -2.005, 0.06}, 0.095, {0.6, -0.5, 0.8}},
};

// Body section at height y (y grows toward the feet): half width, half
// depth, and the forward shift of the section's centre.
struct Section {
    double y, rx, rz, cz;
};
const std::vector<Section> bodyKeys = {
    {-2.42, 0.12, 0.14, -0.30}, {-2.36, 0.34, 0.40, -0.32}, {-2.24, 0.46, 0.58, -0.36},
    {-2.10, 0.52, 0.74, -0.50}, {-1.98, 0.52, 0.78, -0.56}, {-1.86, 0.62, 0.56, -0.08},
    {-1.74, 0.66, 0.52, 0.02},  {-1.62, 0.52, 0.48, -0.06}, {-1.50, 0.28, 0.32, -0.10},
    {-1.40, 0.26, 0.30, -0.10}, {-1.30, 0.70, 0.42, -0.08}, {-1.18, 1.35, 0.52, -0.06},
    {-1.02, 1.52, 0.58, -0.04}, {-0.86, 1.45, 0.60, -0.02}, {-0.66, 1.15, 0.62, 0.00},
    {-0.40, 1.02, 0.60, 0.02},  {-0.10, 0.92, 0.56, 0.02},  {0.20, 0.78, 0.50, 0.00},
    {0.50, 0.62, 0.44, -0.02},  {0.80, 0.56, 0.42, -0.04},  {1.05, 0.64, 0.46, -0.04},
    {1.30, 0.58, 0.42, -0.04},  {1.55, 0.46, 0.36, -0.04},  {1.75, 0.40, 0.32, -0.04},
    {1.92, 0.36, 0.28, -0.04},
};

Section deepened(Section s) {
    // the torso is deeper than the head and neck
    double k = s.y > -1.35 ? 1.45 : s.y > -1.55 ? 1.0 + 0.45 * (s.y + 1.55) / 0.2 : 1.0;
    s.rz *= k;
    return s;
}

Section sectionAtRaw(double y);
Section sectionAt(double y) { return deepened(sectionAtRaw(y)); }

Section sectionAtRaw(double y) {
    if (y <= bodyKeys.front().y) return bodyKeys.front();
    for (size_t i = 1; i < bodyKeys.size(); i++)
        if (y <= bodyKeys[i].y) {
            const Section &a = bodyKeys[i - 1], &b = bodyKeys[i];
            double t = (y - a.y) / (b.y - a.y);
            t = t * t * (3 - 2 * t);
            return {y, a.rx + (b.rx - a.rx) * t, a.rz + (b.rz - a.rz) * t,
                    a.cz + (b.cz - a.cz) * t};
        }
    return bodyKeys.back();
}

// Ring of the body at one section, counter-clockwise seen from the head.
std::vector<V3> bodyRing(const Section &s, int n, double scale = 1.0) {
    std::vector<V3> r;
    for (int k = 0; k < n; k++) {
        double a = 2 * M_PI * k / n;
        // seen from -y, counter-clockwise runs from +x toward +z
        double c = std::cos(a), sn = std::sin(a);
        double sq = std::pow(std::fabs(c), 0.8) * (c < 0 ? -1 : 1);
        r.push_back(v3(s.rx * scale * sq, s.y, s.cz + s.rz * scale * sn));
    }
    return r;
}

// Loop tube through points (closed path), k-sided, as a torus.
Span loopTube(Model &m, const std::vector<V3> &path, double r, int k, bool seam) {
    std::vector<V2> sec;
    for (int j = 0; j < k; j++)
        sec.push_back({r * std::cos(2 * M_PI * j / k), r * std::sin(2 * M_PI * j / k)});
    std::vector<V3> p = path;
    p.push_back(path[0]);
    p.insert(p.begin(), path.back());
    auto rings = loftRings(p, sec, nullptr, nullptr, v3(0, 0, 1));
    rings.erase(rings.begin());
    rings.pop_back();
    SweepOpts o;
    o.seam = seam;
    o.loopRings = true;
    return sweep(m, rings, o);
}

}  // namespace

void makeSentinel(Model &m) {
    const int n = 48;
    // body: 41 outer rings from the feet to the crown, then a thin channel
    // back down the axis (a conduit; it keeps the body one closed skin)
    std::vector<std::vector<V3>> rs;
    rs.push_back(bodyRing({1.95, 0.02, 0.02, -0.04}, n));  // channel, bottom
    for (int i = 0; i < 41; i++) {
        double y = 1.95 - (1.95 + 2.42) * i / 40.0;
        rs.push_back(bodyRing(sectionAt(y), n));
    }
    rs.push_back(bodyRing({-2.44, 0.02, 0.02, -0.30}, n));  // channel, top
    // counter-clockwise seen from the head while the rings run toward it
    // gives an outward skin
    SweepOpts o;
    o.loopRings = true;
    o.vRepeat = 1;
    Span body = sweep(m, rs, o);
    // sockets: push the skin back round each eye
    for (int i = body.v0; i < int(m.pos.size()); i++)
        for (const EyeSpot &e : eyes) {
            V3 d = m.pos[i] - e.c;
            double rad = e.size * 1.15;
            if (len(d) < rad) m.pos[i] = e.c + unit(d - unit(e.out) * 0.3 * e.size) * rad;
        }
    // and clear the line of sight: skin in front of an eye, within the
    // socket's radius of its axis, is pushed out to that radius
    for (int i = body.v0; i < int(m.pos.size()); i++)
        for (const EyeSpot &e : eyes) {
            const V3 axis = unit(e.out), d = m.pos[i] - e.c;
            const double along = dot(d, axis), rad = e.size * 1.15;
            const V3 across = d - axis * along;
            if (along > 0 && along < 4 * e.size && len(across) < rad && len(across) > 1e-9)
                m.pos[i] = e.c + axis * along + unit(across) * rad;
        }
    // arms: loops from the shoulder down to the hip and back inside the body
    for (int side = -1; side <= 1; side += 2) {
        std::vector<V3> path = {v3(1.30 * side, -1.02, 0.0), v3(1.55 * side, -0.45, 0.12),
                                v3(1.38 * side, 0.25, 0.38), v3(0.5 * side, 0.3, 0.05),
                                v3(0.6 * side, -0.9, 0.0)};
        std::vector<V2> sec;
        for (int j = 0; j < 10; j++)
            sec.push_back({0.2 * std::cos(2 * M_PI * j / 10), 0.2 * std::sin(2 * M_PI * j / 10)});
        std::vector<V3> p = path;
        p.push_back(path[0]);
        p.insert(p.begin(), path.back());
        auto rings = loftRings(p, sec, [](int i) { return i == 2 ? 1.25 : i == 3 ? 0.85 : 1.0; });
        rings.erase(rings.begin());
        rings.pop_back();
        SweepOpts ao;
        ao.loopRings = true;
        sweep(m, rings, ao);
    }
    // eye socket rims
    for (const EyeSpot &e : eyes) {
        Frame f = frameAlong(e.c - unit(e.out) * (0.15 * e.size), e.out);
        torus(m, f, e.size * 1.2, e.size * 0.28, 10, 4);
    }
    // ribs round the torso
    for (int r = 0; r < 6; r++) {
        double y = -0.62 + 0.2 * r;
        Section s = sectionAt(y);
        std::vector<V3> path = bodyRing(s, 40, 1.04);
        loopTube(m, path, 0.05, 4, false);
    }
    auto spots = anchorsOn(m, body, 2, 5, [](V3 p, V3 n) { return p.y > 1.2 && n.z < -0.5; });
    padTo(m, 3410, 6712, spots, 0.06);
}

void makeSurfaceSource(Model &m) {
    // halo behind the head: 53 textured stations round it
    Frame f = frameAlong(v3(0, -1.75, -0.75), v3(0, 0, 1));
    torus(m, f, 1.25, 0.06, 53, 8, true);
    // vines climbing round the figure
    std::vector<V2> sec;
    for (int j = 0; j < 8; j++)
        sec.push_back({0.045 * std::cos(2 * M_PI * j / 8), 0.045 * std::sin(2 * M_PI * j / 8)});
    for (int v = 0; v < 12; v++) {
        std::vector<V3> path;
        double phase = 2 * M_PI * v / 12;
        double y0 = 1.9 - 0.15 * (v % 3), y1 = -1.3 + 0.2 * (v % 4);
        for (int i = 0; i < 24; i++) {
            double t = i / 23.0;
            double y = y0 + (y1 - y0) * t;
            Section s = sectionAt(y);
            double a = phase + t * 2.4 * (v % 2 ? 1 : -1);
            double c = std::cos(a), sn = std::sin(a);
            path.push_back(v3((s.rx + 0.1) * c, y, s.cz + (s.rz + 0.1) * sn));
        }
        SweepOpts o;
        o.seam = false;
        o.start = o.end = Cap::Flat;
        sweep(m, loftRings(path, sec), o);
    }
    auto spots = anchorsOn(m, {}, 4, 8, [](V3 p, V3) { return p.y > 0; });
    padTo(m, 2932, 5704, spots, 0.05);
}
