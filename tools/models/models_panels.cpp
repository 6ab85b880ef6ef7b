// Wall panels (about 50.5 square, 1 thick, corner at the origin, relief on
// +z) and the sea rig (about 40 x 37, 16 high, z up, standing at z = 0).
#include "tools/models/models.h"

namespace {

const double W = 50.5;

// Open height field over the panel's top, a x b cells, from z = base.
Span reliefGrid(Model &m, int a, int b, double base,
                const std::function<double(double, double)> &h) {
    std::vector<std::vector<V3>> rows;
    for (int j = 0; j <= b; j++) {
        std::vector<V3> row;
        double y = 1.5 + (W - 3) * j / b;
        for (int i = 0; i <= a; i++) {
            double x = 1.5 + (W - 3) * i / a;
            row.push_back(v3(x, y, base + h(x / W, y / W)));
        }
        rows.push_back(row);
    }
    SweepOpts o;
    o.wrap = false;
    o.uRepeat = 2;
    o.vRepeat = 2;
    Span s = sweep(m, rows, o);
    return s;
}

Frame at(double x, double y, double z) {
    Frame f;
    f.o = v3(x, y, z);
    return f;
}

// Open four-sided rivet head whose base sits flush on the plate.
void rivet(Model &m, double x, double y, double z, double r) {
    Frame f = at(x, y, z - 0.02);
    std::vector<V3> base = ellipseRing(f, 0, r, r, 4, M_PI / 4);
    SweepOpts o;
    o.seam = false;
    sweep(m, {base, std::vector<V3>(4, f.at(0, 0, r * 0.9))}, o);
}

void panelA(Model &m) {
    // flat-shaded plating: a base slab, 24 raised plates in a 5 x 5 grid
    // (one cell left open for a hatch), rivets round every plate
    boxFlat(m, at(W / 2, W / 2, 0.25), v3(W / 2, W / 2, 0.25));
    const double cell = W / 5;
    for (int j = 0; j < 5; j++)
        for (int i = 0; i < 5; i++) {
            if (i == 2 && j == 2) continue;
            double hz = 0.12 + 0.08 * ((i * 7 + j * 3) % 3);
            boxFlat(m, at(cell * (i + 0.5), cell * (j + 0.5), 0.5 + hz),
                    v3(cell * 0.42, cell * 0.42, hz));
        }
    // hatch: four plates round the open cell
    for (int k = 0; k < 4; k++) {
        double a = k * M_PI / 2;
        double cx = W / 2 + 2.4 * std::cos(a), cy = W / 2 + 2.4 * std::sin(a);
        Frame f = at(cx, cy, 0.51);
        int b = int(m.pos.size());
        vert(m, f.at(-1.8, -1.8, 0), {0, 0});
        vert(m, f.at(1.8, -1.8, 0), {1, 0});
        vert(m, f.at(1.8, 1.8, 0), {1, 1});
        vert(m, f.at(-1.8, 1.8, 0), {0, 1});
        quad(m, b, b + 1, b + 2, b + 3);
    }
    Span s = mark(m);
    // 75 rivets along the gaps between plates
    int n = 0;
    for (int line = 1; line < 5 && n < 75; line++)
        for (int k = 0; k < 19 && n < 75; k++, n++) {
            double along = 1.4 + (W - 2.8) * k / 18;
            double across = cell * line;
            if (line % 2)
                rivet(m, across, along, 0.5, 0.45);
            else
                rivet(m, along, across, 0.5, 0.45);
        }
    // one arrow decal on the hatch
    int b = int(m.pos.size());
    vert(m, v3(W / 2 - 1.2, W / 2 - 1, 0.52), {0, 0});
    vert(m, v3(W / 2 + 1.2, W / 2 - 1, 0.52), {1, 0});
    vert(m, v3(W / 2, W / 2 + 1.6, 0.52), {0.5, 1});
    face(m, b, b + 1, b + 2);
    soupify(m, s);
}

}  // namespace

void makePanel(Model &m, int which) {
    if (which == 0) {
        panelA(m);
        return;
    }
    auto onTop = [](V3 p, V3 n) {
        return n.z > 0.7 && p.x > 3 && p.x < W - 3 && p.y > 3 && p.y < W - 3;
    };
    if (which == 1) {
        // B: raised cross bars
        boxFlat(m, at(W / 2, W / 2, 0.25), v3(W / 2, W / 2, 0.25));
        Span g = reliefGrid(m, 10, 10, 0.5, [](double x, double y) {
            double bx = std::fabs(std::fmod(x * 4, 1.0) - 0.5) < 0.12 ? 0.35 : 0.05;
            double by = std::fabs(std::fmod(y * 4, 1.0) - 0.5) < 0.12 ? 0.35 : 0.05;
            return std::max(bx, by);
        });
        padTo(m, 269, 457, anchorsOn(m, g, 6, 71, onTop), 0.2);
    } else if (which == 2) {
        // C: diagonal ribs
        boxFlat(m, at(W / 2, W / 2, 0.25), v3(W / 2, W / 2, 0.25));
        Span g = reliefGrid(m, 12, 12, 0.5, [](double x, double y) {
            return 0.2 + 0.2 * std::sin((x + y) * 6 * M_PI);
        });
        padTo(m, 277, 458, anchorsOn(m, g, 6, 72, onTop), 0.2);
    } else {
        // D: louvres on a bevelled slab
        boxChamfer(m, at(W / 2, W / 2, 0.25), v3(W / 2, W / 2, 0.25), 0.2);
        Span g = reliefGrid(m, 10, 12, 0.5,
                            [](double, double y) { return 0.2 + 0.2 * std::sin(y * 12 * M_PI); });
        padTo(m, 187, 316, anchorsOn(m, g, 4, 73, onTop), 0.2);
    }
}

namespace {

// A straight closed beam of square section from a to b.
void beam(Model &m, V3 a, V3 b, double r) {
    Frame f = frameAlong(a, b - a);
    extrude(m, f, {{-r, -r}, {r, -r}, {r, r}, {-r, r}}, 0, len(b - a), Cap::Flat);
}

// Closed pipe of n sides along a path.
void pipe(Model &m, const std::vector<V3> &path, double r, int n) {
    std::vector<V2> sec;
    for (int k = 0; k < n; k++)
        sec.push_back({r * std::cos(2 * M_PI * k / n), r * std::sin(2 * M_PI * k / n)});
    SweepOpts o;
    o.seam = false;
    o.start = o.end = Cap::Flat;
    sweep(m, loftRings(path, sec), o);
}

// Upright closed lathe at (x, y).
void column(Model &m, double x, double y, const std::vector<RZ> &profile, int n) {
    Frame f = at(x, y, 0);
    std::vector<RZ> p = profile;
    SweepOpts o;
    o.seam = false;
    o.vRepeat = 2;
    std::vector<std::vector<V3>> rs;
    rs.push_back(std::vector<V3>(size_t(n), f.at(0, 0, p.front().z)));
    for (RZ q : p) rs.push_back(ellipseRing(f, q.z, q.r, q.r, n));
    rs.push_back(std::vector<V3>(size_t(n), f.at(0, 0, p.back().z)));
    sweep(m, rs, o);
}

// Railing: a closed loop of square section round a rectangle (a torus).
void railing(Model &m, double hx, double hy, double z, double round, int perSide) {
    std::vector<std::vector<V3>> rs;
    auto corner = [&](double cx, double cy, double a0) {
        for (int k = 0; k < perSide; k++) {
            double a = a0 + (M_PI / 2) * k / perSide;
            V3 c = v3(cx + round * std::cos(a), cy + round * std::sin(a), z);
            V3 out = v3(std::cos(a), std::sin(a), 0);
            rs.push_back(squareSection(c, out, 0.08, 0.08));
        }
    };
    corner(hx - round, hy - round, 0);
    corner(-hx + round, hy - round, M_PI / 2);
    corner(-hx + round, -hy + round, M_PI);
    corner(hx - round, -hy + round, 1.5 * M_PI);
    SweepOpts o;
    o.seam = false;
    o.loopRings = true;
    sweep(m, rs, o);
}

}  // namespace

void makeRig(Model &m) {
    // four legs with flanges, standing in the sea
    std::vector<RZ> leg;
    for (int i = 0; i < 36; i++) {
        double z = -0.6 + 7.2 * i / 35;
        double r = 1.7 + ((i % 7 == 0) ? 0.25 : 0.0) - 0.15 * i / 35;
        leg.push_back({r, z});
    }
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sy = -1; sy <= 1; sy += 2) column(m, 14.5 * sx, 12.0 * sy, leg, 48);
    // two pontoons joining the legs at the waterline
    for (int sy = -1; sy <= 1; sy += 2) {
        std::vector<V3> path;
        for (int i = 0; i <= 28; i++) path.push_back(v3(-17 + 34.0 * i / 28, 12.0 * sy, 0.4));
        pipe(m, path, 1.3, 24);
    }
    // two decks and the columns between them
    boxChamfer(m, at(0, 0, 7.0), v3(18, 15, 0.5), 0.2);
    boxChamfer(m, at(1, 1, 9.8), v3(15, 12.5, 0.4), 0.15);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 3; j++) {
            std::vector<RZ> c = {{0.45, 7.4}, {0.4, 9.5}};
            column(m, -10 + 7.0 * i, -8 + 8.0 * j, c, 10);
        }
    railing(m, 18.2, 15.2, 7.9, 1.5, 12);
    railing(m, 15.2, 12.7, 10.6, 1.2, 12);
    // derrick: lattice tower on the upper deck
    const double dx = 6, dy = -4, base = 10.2, top = 16.0;
    auto corner = [&](int k, double z) {
        double t = (z - base) / (top - base);
        double hw = 2.6 - 1.9 * t;
        double sx = (k == 0 || k == 3) ? -1 : 1, sy = (k < 2) ? -1 : 1;
        return v3(dx + sx * hw, dy + sy * hw, z);
    };
    for (int k = 0; k < 4; k++) beam(m, corner(k, base), corner(k, top), 0.15);
    for (int level = 0; level < 5; level++) {
        double z = base + 0.5 + 1.2 * level;
        // one closed frame per level
        std::vector<std::vector<V3>> frame;
        for (int k = 0; k < 4; k++) {
            V3 c = corner(k, z), nx = corner((k + 1) % 4, z), pv = corner((k + 3) % 4, z);
            for (V3 p : {lerp(c, pv, 0.06), lerp(c, nx, 0.06)}) {
                V3 out = unit(v3(p.x - dx, p.y - dy, 0));
                frame.push_back(squareSection(p, out, 0.09, 0.09));
            }
        }
        SweepOpts fo;
        fo.seam = false;
        fo.loopRings = true;
        sweep(m, frame, fo);
        if (level < 4)
            for (int k = 0; k < 4; k++) beam(m, corner(k, z), corner((k + 1) % 4, z + 1.2), 0.06);
    }
    // tanks with domed ends
    for (int t = 0; t < 6; t++) {
        std::vector<RZ> tank;
        for (int i = 0; i <= 12; i++) {
            double a = -M_PI / 2 + M_PI * i / 12;
            tank.push_back({1.6 * std::cos(a), 12.6 + 2.4 * std::sin(a)});
        }
        std::vector<RZ> body(tank.begin() + 1, tank.end() - 1);
        column(m, -11 + 2.6 * (t % 3) * 1.4, 4 + 4.2 * (t / 3), body, 28);
    }
    // crane: pedestal, cab and a slanted boom
    column(m, -12, -8, {{1.0, 10.2}, {0.9, 12.5}, {1.2, 12.7}, {1.2, 13.4}}, 16);
    boxChamfer(m, at(-12, -8, 14.0), v3(1.2, 0.9, 0.6), 0.1);
    beam(m, v3(-12, -8, 14.2), v3(-2, -15, 15.8), 0.25);
    beam(m, v3(-12, -8, 14.6), v3(-2, -15, 15.8), 0.08);
    // helipad on struts over the edge
    column(m, 12, 8, {{5.2, 10.3}, {5.2, 10.7}}, 32);
    for (int k = 0; k < 4; k++) {
        double a = M_PI / 4 + k * M_PI / 2;
        beam(m, v3(12 + 3 * std::cos(a), 8 + 3 * std::sin(a), 10.3),
             v3(12 + 1.5 * std::cos(a), 8 + 1.5 * std::sin(a), 10.0), 0.12);
    }
    Frame pad = at(12, 8, 10.8);
    torus(m, pad, 4.6, 0.12, 40, 4);
    // flare boom out over the water
    beam(m, v3(-16, 12, 9.6), v3(-21, 17.5, 13.5), 0.2);
    column(m, -21, 17.5, {{0.5, 13.4}, {0.2, 14.8}}, 12);
    // pipes down the legs into the sea
    for (int k = 0; k < 6; k++) {
        std::vector<V3> path;
        double x = -8 + 3.2 * k;
        for (int i = 0; i <= 16; i++) {
            double t = i / 16.0;
            path.push_back(
                v3(x + 0.5 * std::sin(t * 3), -15.6 - 0.9 * std::sin(t * M_PI), 9.6 - 9.8 * t));
        }
        pipe(m, path, 0.18, 8);
    }
    auto spots =
        anchorsOn(m, {}, 90, 81, [](V3 p, V3 n) { return n.z > 0.8 && p.z > 7.4 && p.z < 11; });
    padTo(m, 12679, 25058, spots, 0.25);
}
