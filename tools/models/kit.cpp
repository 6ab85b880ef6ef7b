/*
 * Builds triangle meshes from simple solids. Most shapes are rings of points stitched together by
 * sweep, while the boxes come from corner tables; both append to the model's lists and return a
 * Span with the list sizes from before. A Span has no end, so functions that take one work up to
 * the end of the lists and must run before other parts are added. padTo then adds small details
 * until the model has exact vertex and triangle counts, and checkModel tests the result. Errors go
 * through fail, which names the model.
 */
#include "tools/models/kit.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "tools/toolkit/fail.h"

// The message is built in a fixed buffer; longer text is cut off, not overrun.
void fail(const Model &m, const char *fmt, ...) {
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    toolFail("model %s: %s", m.name.c_str(), text);
}

// Makes a right-handed frame with z along axis, which must not be zero. x and y are arbitrary but
// repeatable: for an axis of +z, x is -y and y is +x.
Frame frameAlong(V3 o, V3 axis) {
    Frame f;
    f.o = o;
    f.z = unit(axis);
    // An axis within about 26 degrees of z takes x as its helper, because the cross product with a
    // near-parallel vector would have almost no length.
    V3 helper = std::fabs(f.z.z) < 0.9 ? v3(0, 0, 1) : v3(1, 0, 0);
    f.x = unit(cross(helper, f.z));
    f.y = cross(f.z, f.x);
    return f;
}

// Turns x and y about z by a radians, counter-clockwise. Both new axes are worked out from the old
// ones before either is stored; a quarter turn makes x the old y and y the old -x.
Frame spun(Frame f, double a) {
    V3 x = f.x * std::cos(a) + f.y * std::sin(a);
    V3 y = f.y * std::cos(a) - f.x * std::sin(a);
    f.x = x;
    f.y = y;
    return f;
}

// Notes the current list sizes. Take it before adding a part, so that the part is what lies from
// the mark to the end.
Span mark(const Model &m) { return {int(m.pos.size()), int(m.tri.size()), int(m.seams.size())}; }

// The one place that appends a position and its texture coordinate together; the two lists are
// indexed in parallel and must keep equal length.
int vert(Model &m, V3 p, V2 t) {
    m.pos.push_back(p);
    m.uv.push_back(t);
    return int(m.pos.size()) - 1;
}

void face(Model &m, int a, int b, int c) { m.tri.push_back({a, b, c}); }

// The corners go round the quad in order. It is split along a-c, and both triangles keep the
// winding of that order.
void quad(Model &m, int a, int b, int c, int d) {
    face(m, a, b, c);
    face(m, a, c, d);
}

namespace {

// Mean of the points, not of the enclosed area. The ring must not be empty.
V3 centroid(const std::vector<V3> &ring) {
    V3 c;
    for (V3 p : ring) c = c + p;
    return c * (1.0 / ring.size());
}

// True when the ring has shrunk to one point, within 1e-12 of its first.
bool isPole(const std::vector<V3> &ring) {
    for (V3 p : ring)
        if (len(p - ring[0]) > 1e-12) return false;
    return true;
}

// Ear clipping of a simple polygon given by 2-D points; returns index
// triples counter-clockwise in the plane.
std::vector<std::array<int, 3>> earClip(std::vector<V2> pts) {
    // The corners still to be cut, as indices into pts. Reversing this list instead of the points
    // lets the triples refer to the caller's order.
    std::vector<int> idx(pts.size());
    for (size_t i = 0; i < idx.size(); i++) idx[i] = int(i);
    double area = 0;
    for (size_t i = 0; i < pts.size(); i++) {
        V2 a = pts[i], b = pts[(i + 1) % pts.size()];
        // Sums twice the signed area, positive for counter-clockwise points: a unit square gives
        // 2.
        area += a.u * b.v - b.u * a.v;
    }
    if (area < 0) std::reverse(idx.begin(), idx.end());
    auto crossAt = [&](int a, int b, int c) {
        V2 p = pts[a], q = pts[b], r = pts[c];
        return (q.u - p.u) * (r.v - p.v) - (q.v - p.v) * (r.u - p.u);
    };
    auto inside = [&](int a, int b, int c, int p) {
        // Strictly inside, so a point lying on an edge does not stop an ear from being cut.
        return crossAt(a, b, p) > 1e-15 && crossAt(b, c, p) > 1e-15 && crossAt(c, a, p) > 1e-15;
    };
    std::vector<std::array<int, 3>> out;
    int guard = 0;
    // Cuts one ear per round and starts again. Six corners take three rounds and the closing
    // triple, four triangles in all; if no ear can be found, the triples cut so far are returned.
    while (idx.size() > 3 && guard++ < 100000) {
        bool cut = false;
        for (size_t i = 0; i < idx.size(); i++) {
            int a = idx[(i + idx.size() - 1) % idx.size()], b = idx[i],
                c = idx[(i + 1) % idx.size()];
            // At a reflex corner the triangle would lie outside the polygon, and at a straight one
            // it would have no area.
            if (crossAt(a, b, c) <= 1e-12) continue;
            bool ear = true;
            for (int p : idx)
                if (p != a && p != b && p != c && inside(a, b, c, p)) ear = false;
            if (!ear) continue;
            out.push_back({a, b, c});
            idx.erase(idx.begin() + long(i));
            cut = true;
            break;
        }
        if (!cut) break;
    }
    if (idx.size() == 3) out.push_back({idx[0], idx[1], idx[2]});
    return out;
}

// Closes a ring of vertex indices with a cap facing `out`.
void capRing(Model &m, const std::vector<int> &ring, V3 out, Cap kind, double v) {
    // The ring is flattened into a frame whose z is `out`. That frame is right-handed, so a
    // triangle counter-clockwise in the flat points faces `out`.
    std::vector<V3> pts;
    for (int i : ring) pts.push_back(m.pos[i]);
    Frame f = frameAlong(centroid(pts), out);
    std::vector<V2> flat;
    for (V3 p : pts) flat.push_back({dot(p - f.o, f.x), dot(p - f.o, f.y)});
    if (kind == Cap::Flat) {
        // A flat cap adds no vertices: n ring corners give n - 2 triangles, turned the right way
        // whichever way the ring runs.
        for (auto t : earClip(flat)) face(m, ring[t[0]], ring[t[1]], ring[t[2]]);
        return;
    }
    double area = 0;
    for (size_t i = 0; i < flat.size(); i++) {
        V2 a = flat[i], b = flat[(i + 1) % flat.size()];
        area += a.u * b.v - b.u * a.v;
    }
    // Other caps are a fan around a new vertex at the centroid, which must see the whole ring. The
    // sign of the area tells which way the ring runs, and so the corner order that faces `out`.
    int c = vert(m, f.o, {0.5, v});
    for (size_t i = 0; i < ring.size(); i++) {
        int a = ring[i], b = ring[(i + 1) % ring.size()];
        if (area > 0)
            face(m, c, a, b);
        else
            face(m, c, b, a);
    }
}

}  // namespace

// Joins neighbouring rings by strips of triangles and closes the ends as asked. There must be at
// least one ring, and all rings need as many points as the first. Faces point outwards when the
// rings run counter-clockwise about the direction of travel; flip turns them over.
Span sweep(Model &m, const std::vector<std::vector<V3>> &rings, const SweepOpts &o) {
    Span s = mark(m);
    int R = int(rings.size()), n = int(rings[0].size());
    bool seam = o.wrap && o.seam;
    // v from the distances between ring centres
    std::vector<double> along(R, 0.0);
    for (int i = 1; i < R; i++)
        along[i] = along[i - 1] + len(centroid(rings[i]) - centroid(rings[i - 1]));
    double total = along[R - 1];
    if (o.loopRings) total += len(centroid(rings[0]) - centroid(rings[R - 1]));
    // A single ring, or rings sharing one centre, has no length to divide by.
    if (total <= 0) total = 1;
    auto vAt = [&](int i) {
        double t = along[i] / total;
        // On a closed loop v climbs to its full value half way and comes back, so the last ring
        // meets the first without a jump: t of 0.25, 0.5 and 0.75 become 0.5, 1 and 0.5.
        if (o.loopRings) t = 1 - std::fabs(1 - 2 * t);
        return t * o.vRepeat;
    };
    auto uAt = [&](int k) {
        // Three cases. An open strip reaches uRepeat at its last point, so it needs two points or
        // more. A seamed ring reaches it at the duplicate vertex k = n. A ring without a seam goes
        // up and back: of 8 points, k = 2, 4 and 6 get 0.5, 1 and 0.5 times uRepeat.
        if (!o.wrap) return double(k) / (n - 1) * o.uRepeat;
        if (seam) return double(k) / n * o.uRepeat;
        return (1 - std::fabs(1 - 2.0 * k / n)) * o.uRepeat;
    };
    std::vector<int> base(R);
    std::vector<bool> pole(R, false);
    for (int i = 0; i < R; i++) {
        // An end ring shrunk to a point becomes a single vertex, which gives cones and lathes a
        // shared tip. Rings in between, or in a closed loop, are never merged.
        pole[i] = (i == 0 || i == R - 1) && !o.loopRings && isPole(rings[i]);
        if (pole[i]) {
            base[i] = vert(m, rings[i][0], {0.5 * o.uRepeat, vAt(i)});
            continue;
        }
        base[i] = int(m.pos.size());
        for (int k = 0; k < n; k++) vert(m, rings[i][k], {uAt(k), vAt(i)});
        if (seam) {
            // A second copy of the first point with u at the far end. It must come straight after
            // the ring's n vertices, because at() finds it as base[i] + n; the pair is recorded so
            // that it is known to be one place.
            int d = vert(m, rings[i][0], {uAt(n), vAt(i)});
            m.seams.push_back({d, base[i]});
        }
    }
    auto at = [&](int i, int k) {
        if (pole[i]) return base[i];
        // Without a duplicate vertex, step n goes back to the ring's first vertex.
        if (o.wrap && !seam) k %= n;
        return base[i] + k;
    };
    int steps = o.wrap ? n : n - 1;
    int ringSteps = o.loopRings ? R : R - 1;
    for (int i = 0; i < ringSteps; i++) {
        int j = (i + 1) % R;
        for (int k = 0; k < steps; k++) {
            int a = at(i, k), b = at(i, k + 1), c = at(j, k + 1), d = at(j, k);
            auto put = [&](int p, int q, int r) {
                if (o.flip)
                    face(m, p, r, q);
                else
                    face(m, p, q, r);
            };
            // At a pole two corners of the quad are the same vertex, so one of its triangles has
            // no area and is left out: the first when ring i is the pole, the second when ring j
            // is.
            if (!pole[i]) put(a, b, c);
            if (!pole[j]) put(a, c, d);
        }
    }
    // The n points without the seam duplicate, which would give the cap a repeated corner.
    auto ringIdx = [&](int i) {
        std::vector<int> r;
        for (int k = 0; k < n; k++) r.push_back(base[i] + k);
        return r;
    };
    if (o.start != Cap::None && !pole[0] && R > 1) {
        // The cap faces away from the neighbouring ring, or towards it when the surface is turned
        // over. A pole needs no cap, and a single ring gives no direction.
        V3 out = centroid(rings[0]) - centroid(rings[1]);
        if (o.flip) out = out * -1;
        capRing(m, ringIdx(0), out, o.start, vAt(0));
    }
    if (o.end != Cap::None && !pole[R - 1] && R > 1) {
        V3 out = centroid(rings[R - 1]) - centroid(rings[R - 2]);
        if (o.flip) out = out * -1;
        capRing(m, ringIdx(R - 1), out, o.end, vAt(R - 1));
    }
    return s;
}

// Points counter-clockwise about f.z at height h, without repeating the first. With n = 4, phase 0
// and radii 2 and 1 they are (2, 0), (0, 1), (-2, 0) and (0, -1).
std::vector<V3> ellipseRing(const Frame &f, double h, double rx, double ry, int n, double phase) {
    std::vector<V3> r;
    for (int k = 0; k < n; k++) {
        double a = 2 * M_PI * k / n + phase;
        r.push_back(f.at(rx * std::cos(a), ry * std::sin(a), h));
    }
    return r;
}

// One circle per profile point, swept in order. A radius of 0 at either end becomes a pole in
// sweep, and a profile rising along f.z gets outward faces.
Span lathe(Model &m, const Frame &f, const std::vector<RZ> &profile, int n, const SweepOpts &o) {
    std::vector<std::vector<V3>> rings;
    for (RZ p : profile) rings.push_back(ellipseRing(f, p.z, p.r, p.r, n));
    return sweep(m, rings, o);
}

std::vector<std::vector<V3>> loftRings(const std::vector<V3> &path, const std::vector<V2> &section,
                                       std::function<double(int)> scale,
                                       std::function<double(int)> twist, V3 up) {
    int N = int(path.size());
    std::vector<V3> tangent(N);
    for (int i = 0; i < N; i++) {
        // The direction between the two neighbours, or to the one neighbour at an end. These
        // points must differ, so the path needs at least two.
        V3 a = path[std::max(i - 1, 0)], b = path[std::min(i + 1, N - 1)];
        tangent[i] = unit(b - a);
    }
    // `up` is made square to the first tangent and sets how the section starts; if it runs along
    // the path, an axis square to both the tangent and x is taken instead.
    V3 nrm = up - tangent[0] * dot(up, tangent[0]);
    if (len(nrm) < 1e-9) nrm = cross(tangent[0], v3(1, 0, 0));
    nrm = unit(nrm);
    std::vector<std::vector<V3>> rings;
    for (int i = 0; i < N; i++) {
        if (i > 0) {
            // parallel transport: remove the component along the new tangent
            nrm = unit(nrm - tangent[i] * dot(nrm, tangent[i]));
        }
        // Section u runs along nrm and v along bin, so a section counter-clockwise in (u, v) runs
        // that way about the path too, as sweep needs for outward faces.
        V3 bin = cross(tangent[i], nrm);
        // Either function may be empty, which means full size and no twist.
        double s = scale ? scale(i) : 1.0;
        double tw = twist ? twist(i) : 0.0;
        double c = std::cos(tw), sn = std::sin(tw);
        std::vector<V3> ring;
        for (V2 p : section) {
            double x = p.u * c - p.v * sn, y = p.u * sn + p.v * c;
            ring.push_back(path[i] + nrm * (x * s) + bin * (y * s));
        }
        rings.push_back(ring);
    }
    return rings;
}

// A sweep of two copies of the polygon. It faces outwards if poly is counter-clockwise and z1 is
// above z0; both ends get the same cap.
Span extrude(Model &m, const Frame &f, const std::vector<V2> &poly, double z0, double z1, Cap caps,
             bool seam) {
    std::vector<V3> a, b;
    for (V2 p : poly) {
        a.push_back(f.at(p.u, p.v, z0));
        b.push_back(f.at(p.u, p.v, z1));
    }
    SweepOpts o;
    o.seam = seam;
    o.start = o.end = caps;
    return sweep(m, {a, b}, o);
}

namespace {

// Turns each triangle of the span so that it faces away from `centre`
// (for convex parts).
void orientOutward(Model &m, Span s, V3 centre) {
    // Compares the normal with the direction from `centre` to the triangle's middle, and swaps two
    // corners where they disagree. Because of this, the boxes need not list their corners in
    // outward order.
    for (size_t t = s.t0; t < m.tri.size(); t++) {
        auto &tr = m.tri[t];
        V3 a = m.pos[tr[0]], b = m.pos[tr[1]], c = m.pos[tr[2]];
        V3 n = cross(b - a, c - a);
        if (dot(n, (a + b + c) * (1.0 / 3) - centre) < 0) std::swap(tr[1], tr[2]);
    }
}

}  // namespace

// A box of half sizes h with 8 corners shared by its faces. The bits of a corner's number give its
// signs: 5 is +x, -y, +z.
Span boxSmooth(Model &m, const Frame &f, V3 h) {
    Span s = mark(m);
    for (int i = 0; i < 8; i++) {
        double sx = (i & 1) ? 1 : -1, sy = (i & 2) ? 1 : -1, sz = (i & 4) ? 1 : -1;
        vert(m, f.at(sx * h.x, sy * h.y, sz * h.z), {(sx + 1) / 2, (sz + 1) / 2});
    }
    int v = s.v0;
    const int q[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                         {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (auto &f4 : q) quad(m, v + f4[0], v + f4[1], v + f4[2], v + f4[3]);
    orientOutward(m, s, f.o);
    return s;
}

// A box with four vertices of its own per face, 24 in all, so that each face carries the whole
// texture square.
Span boxFlat(Model &m, const Frame &f, V3 h) {
    Span s = mark(m);
    for (int axis = 0; axis < 3; axis++) {
        for (int side = -1; side <= 1; side += 2) {
            int base = int(m.pos.size());
            for (int k = 0; k < 4; k++) {
                // k runs through (-1, -1), (1, -1), (1, 1), (-1, 1), a loop as quad needs.
                double a = (k == 1 || k == 2) ? 1 : -1, b = (k >= 2) ? 1 : -1;
                V3 p;
                if (axis == 0) p = v3(side * h.x, a * h.y, b * h.z);
                if (axis == 1) p = v3(a * h.x, side * h.y, b * h.z);
                if (axis == 2) p = v3(a * h.x, b * h.y, side * h.z);
                vert(m, f.at(p), {(a + 1) / 2, (b + 1) / 2});
            }
            quad(m, base, base + 1, base + 2, base + 3);
        }
    }
    orientOutward(m, s, f.o);
    return s;
}

// A box with its edges cut off by bv, which must be above 0 and below the smallest half size. It
// has three vertices per corner, 24 in all, and 44 triangles: 12 on the faces, 24 on the edges and
// 8 at the corners.
Span boxChamfer(Model &m, const Frame &f, V3 h, double bv) {
    Span s = mark(m);
    // vertex of corner c (bits x, y, z) on the face of axis a
    auto id = [&](int c, int a) { return s.v0 + c * 3 + a; };
    // Corner by corner and then axis by axis, the order on which id() relies.
    for (int c = 0; c < 8; c++) {
        double sx = (c & 1) ? 1 : -1, sy = (c & 2) ? 1 : -1, sz = (c & 4) ? 1 : -1;
        double in[3] = {h.x - bv, h.y - bv, h.z - bv};
        double full[3] = {h.x, h.y, h.z};
        double sg[3] = {sx, sy, sz};
        for (int a = 0; a < 3; a++) {
            double p[3];
            for (int k = 0; k < 3; k++) p[k] = sg[k] * (k == a ? full[k] : in[k]);
            V2 t = a == 0   ? V2{(sy + 1) / 2, (sz + 1) / 2}
                   : a == 1 ? V2{(sx + 1) / 2, (sz + 1) / 2}
                            : V2{(sx + 1) / 2, (sy + 1) / 2};
            vert(m, f.at(p[0], p[1], p[2]), t);
        }
    }
    // faces
    for (int a = 0; a < 3; a++) {
        for (int side = 0; side < 2; side++) {
            std::vector<int> cs;
            for (int c = 0; c < 8; c++)
                if (((c >> a) & 1) == side) cs.push_back(c);
            // cs in bit order: the two other axes b1 < b2 -> order 0,1,3,2 is a loop
            quad(m, id(cs[0], a), id(cs[1], a), id(cs[3], a), id(cs[2], a));
        }
    }
    // edges: along axis a, between the faces of the two other axes
    for (int a = 0; a < 3; a++) {
        int b1 = (a + 1) % 3, b2 = (a + 2) % 3;
        for (int s1 = 0; s1 < 2; s1++)
            for (int s2 = 0; s2 < 2; s2++) {
                // The two corners at the ends of one edge differ only in bit a. For a = 0, s1 = 1,
                // s2 = 0 they are 2 and 3.
                int c0 = (s1 << b1) | (s2 << b2), c1 = c0 | (1 << a);
                quad(m, id(c0, b1), id(c1, b1), id(c1, b2), id(c0, b2));
            }
    }
    for (int c = 0; c < 8; c++) face(m, id(c, 0), id(c, 1), id(c, 2));
    orientOutward(m, s, f.o);
    return s;
}

// n rings of k points around f.z, R from the centre to the middle of the tube and r the tube's
// radius; sz squashes the tube along f.z. Without a seam it has n * k vertices and 2 * n * k
// triangles, which padTo counts on.
Span torus(Model &m, const Frame &f, double R, double r, int n, int k, bool seam, double sz) {
    std::vector<std::vector<V3>> rings;
    for (int i = 0; i < n; i++) {
        double phi = 2 * M_PI * i / n;
        V3 er = f.x * std::cos(phi) + f.y * std::sin(phi);
        V3 c = f.o + er * R;
        std::vector<V3> ring;
        for (int j = 0; j < k; j++) {
            // The angle runs backwards because er and f.z, taken in that order, turn the opposite
            // way about the direction of travel; counting up would turn the faces inwards.
            double psi = -2 * M_PI * j / k;
            ring.push_back(c + er * (r * std::cos(psi)) + f.z * (r * sz * std::sin(psi)));
        }
        rings.push_back(ring);
    }
    SweepOpts o;
    o.seam = seam;
    o.loopRings = true;
    return sweep(m, rings, o);
}

// Moves the vertices and leaves the triangles alone, so a function that reflects would turn the
// faces inside out; mirror handles that case.
void transform(Model &m, Span s, const std::function<V3(V3)> &fn) {
    for (size_t i = s.v0; i < m.pos.size(); i++) m.pos[i] = fn(m.pos[i]);
}

// Appends a reflected copy, for axis 0, 1 or 2, and returns its span. The span's triangles and
// seams may refer only to the span's own vertices, since all indices are moved by the same shift.
Span mirror(Model &m, Span s, int axis) {
    Span out = mark(m);
    int shift = out.v0 - s.v0;
    // The ends are noted first, as the lists grow during the loops.
    int vEnd = out.v0, tEnd = out.t0, sEnd = out.s0;
    for (int i = s.v0; i < vEnd; i++) {
        V3 p = m.pos[i];
        if (axis == 0) p.x = -p.x;
        if (axis == 1) p.y = -p.y;
        if (axis == 2) p.z = -p.z;
        vert(m, p, m.uv[i]);
    }
    for (int t = s.t0; t < tEnd; t++) {
        auto tr = m.tri[t];
        // A reflection reverses the winding; swapping two corners restores it.
        face(m, tr[0] + shift, tr[2] + shift, tr[1] + shift);
    }
    for (int k = s.s0; k < sEnd; k++)
        m.seams.push_back({m.seams[k][0] + shift, m.seams[k][1] + shift});
    return out;
}

// Splits each triangle into four by its edge midpoints. A boxSmooth goes from 8 vertices and 12
// triangles to 26 and 48.
void subdivide(Model &m, Span s) {
    std::map<std::pair<int, int>, int> mid;
    auto midOf = [&](int a, int b) {
        // The key ignores direction, so two triangles sharing an edge get the same midpoint and no
        // crack opens.
        auto key = std::make_pair(std::min(a, b), std::max(a, b));
        auto it = mid.find(key);
        if (it != mid.end()) return it->second;
        V2 ua = m.uv[a], ub = m.uv[b];
        int v = vert(m, (m.pos[a] + m.pos[b]) * 0.5, {(ua.u + ub.u) / 2, (ua.v + ub.v) / 2});
        mid[key] = v;
        return v;
    };
    // Triangles appended below lie past this end and are not split again.
    size_t end = m.tri.size();
    for (size_t t = s.t0; t < end; t++) {
        auto [a, b, c] = m.tri[t];
        int ab = midOf(a, b), bc = midOf(b, c), ca = midOf(c, a);
        m.tri[t] = {ab, bc, ca};
        face(m, a, ab, ca);
        face(m, ab, b, bc);
        face(m, ca, bc, c);
    }
}

// Gives every triangle of the span three vertices of its own, so 12 triangles end up with 36. The
// span is copied out, cut off and rebuilt, which would leave seam pairs pointing at the wrong
// vertices; hence the check.
void soupify(Model &m, Span s) {
    if (int(m.seams.size()) != s.s0) fail(m, "soupify: span has seams");
    std::vector<std::array<int, 3>> tris(m.tri.begin() + s.t0, m.tri.end());
    std::vector<V3> pos(m.pos.begin() + s.v0, m.pos.end());
    std::vector<V2> uv(m.uv.begin() + s.v0, m.uv.end());
    m.tri.resize(s.t0);
    m.pos.resize(s.v0);
    m.uv.resize(s.v0);
    for (auto &t : tris) {
        int a = vert(m, pos[t[0] - s.v0], uv[t[0] - s.v0]);
        int b = vert(m, pos[t[1] - s.v0], uv[t[1] - s.v0]);
        int c = vert(m, pos[t[2] - s.v0], uv[t[2] - s.v0]);
        face(m, a, b, c);
    }
}

// Splits the longest shared edge, count times. Each round adds one vertex and two triangles, which
// leaves padTo's balance 2 * dV - dT unchanged.
void splitEdges(Model &m, Span s, int count) {
    for (int n = 0; n < count; n++) {
        std::map<std::pair<int, int>, int> owner;  // directed edge -> triangle
        for (size_t t = s.t0; t < m.tri.size(); t++)
            for (int e = 0; e < 3; e++) owner[{m.tri[t][e], m.tri[t][(e + 1) % 3]}] = int(t);
        double best = -1;
        int bt = -1, bo = -1, ba = 0, bb = 0;
        for (auto &[edge, t] : owner) {
            // Neighbours with matching winding run a shared edge in opposite directions, so the
            // reversed edge finds the other triangle. Edges with one triangle are passed over, and
            // a pair is looked at once, from its lower vertex.
            auto it = owner.find({edge.second, edge.first});
            if (it == owner.end() || edge.first > edge.second) continue;
            double l = len(m.pos[edge.first] - m.pos[edge.second]);
            // The margin lets nearly equal lengths go to the first edge in map order, so rounding
            // does not decide.
            if (l > best + 1e-12) {
                best = l;
                bt = t;
                bo = it->second;
                ba = edge.first;
                bb = edge.second;
            }
        }
        if (bt < 0) fail(m, "no edge left to split");
        V2 ua = m.uv[ba], ub = m.uv[bb];
        int mv = vert(m, (m.pos[ba] + m.pos[bb]) * 0.5, {(ua.u + ub.u) / 2, (ua.v + ub.v) / 2});
        for (int t : {bt, bo}) {
            auto tr = m.tri[t];
            int e = 0;
            while (
                !((tr[e] == ba && tr[(e + 1) % 3] == bb) || (tr[e] == bb && tr[(e + 1) % 3] == ba)))
                e++;
            // p and q are the edge's ends in this triangle's own order, so both halves keep its
            // winding.
            int p = tr[e], q = tr[(e + 1) % 3], r = tr[(e + 2) % 3];
            m.tri[t] = {p, mv, r};
            face(m, mv, q, r);
        }
    }
}

std::vector<Anchor> anchorsOn(const Model &m, Span s, int count, unsigned seed,
                              const std::function<bool(V3, V3)> &keep) {
    std::vector<V3> nrm(m.pos.size());
    for (size_t t = s.t0; t < m.tri.size(); t++) {
        auto tr = m.tri[t];
        // The cross product is left at its full length, so large triangles weigh more in a
        // vertex's normal.
        V3 n = cross(m.pos[tr[1]] - m.pos[tr[0]], m.pos[tr[2]] - m.pos[tr[0]]);
        for (int i : tr) nrm[i] = nrm[i] + n;
    }
    std::vector<int> cand;
    for (size_t i = s.v0; i < m.pos.size(); i++) {
        // Vertices outside the span's triangles, or whose normals cancel out, have no direction to
        // offer.
        if (len(nrm[i]) == 0) continue;
        if (keep && !keep(m.pos[i], unit(nrm[i]))) continue;
        cand.push_back(int(i));
    }
    std::vector<Anchor> out;
    if (cand.empty()) return out;
    Rng rng = rngMake(seed);
    for (int k = 0; k < count; k++) {
        // The same vertex may be drawn more than once.
        int i = cand[size_t(rngBelow(rng, int(cand.size())))];
        out.push_back({m.pos[i], unit(nrm[i])});
    }
    return out;
}

// A small spike or peg with exactly v vertices, 4 or more, and 2 * v - 4 triangles. v up to 5
// gives a cone, even numbers a peg with a flat top, and odd ones a peg with a point. padTo depends
// on these counts.
Span stud(Model &m, const Anchor &a, double radius, double height, int v) {
    // The base is sunk by 0.3 of the height, so no gap shows on a curved surface.
    Frame f = frameAlong(a.p - a.n * (0.3 * height), a.n);
    SweepOpts o;
    o.seam = false;
    o.start = Cap::Flat;
    std::vector<std::vector<V3>> rings;
    auto ring = [&](int n, double h, double r) { return ellipseRing(f, h, r, r, n, 0.3); };
    // Repeats the tip n times to match the other rings; sweep merges the copies into one vertex.
    auto apex = [&](int n, double h) { return std::vector<V3>(size_t(n), f.at(0, 0, h)); };
    if (v <= 5) {
        int n = v - 1;
        rings = {ring(n, 0, radius), apex(n, height)};
    } else if (v % 2 == 0) {
        int n = v / 2;
        rings = {ring(n, 0, radius), ring(n, height, radius * 0.8)};
        o.end = Cap::Flat;
    } else {
        int n = (v - 1) / 2;
        rings = {ring(n, 0, radius), ring(n, height * 0.65, radius * 0.85), apex(n, height)};
    }
    return sweep(m, rings, o);
}

namespace {

// A washer lying on the surface at `a`; `holes` (0, 1 or 2) triangles of
// its underside are left out, where it presses against the surface.
void washer(Model &m, const Anchor &a, double size, int n, int k, int holes) {
    // The tube is 0.18 * size thick either way from its middle (0.3 * 0.6) and is lifted by 0.15 *
    // size, so its underside dips slightly into the surface.
    Frame f = frameAlong(a.p + a.n * (0.15 * size), a.n);
    Span s = torus(m, f, size, size * 0.3, n, k, false, 0.6);
    if (holes == 0) return;
    // the quad whose normal points most into the surface
    int best = -1;
    double low = 2;
    // Steps by two because sweep emits the triangles of a quad one after the other. The vertices
    // around a removed triangle are still used by its neighbours, so no vertex is left unused.
    for (size_t t = s.t0; t + 1 < m.tri.size(); t += 2) {
        auto tr = m.tri[t];
        V3 nn = unit(cross(m.pos[tr[1]] - m.pos[tr[0]], m.pos[tr[2]] - m.pos[tr[0]]));
        if (dot(nn, a.n) < low) {
            low = dot(nn, a.n);
            best = int(t);
        }
    }
    m.tri.erase(m.tri.begin() + best, m.tri.begin() + best + holes);
}

}  // namespace

// Adds studs and washers until the model has exactly the given counts. With dV = 30 and dT = 53, D
// is 7: one stud and washers with 2 and 1 holes use 22 vertices, the stud grows by 6, and two edge
// splits supply the last 2.
void padTo(Model &m, int vertices, int triangles, const std::vector<Anchor> &anchors, double size) {
    int dV = vertices - int(m.pos.size()), dT = triangles - int(m.tri.size());
    if (getenv("MODELGEN_DEBUG"))
        fprintf(stderr, "%s: pad %d vertices, %d triangles (D %d)\n", m.name.c_str(), dV, dT,
                2 * dV - dT);
    if (dV == 0 && dT == 0) return;
    // A stud adds 4 to this balance whatever its size, a whole washer 0 and a hole 1, so D alone
    // fixes the number of studs and holes. The vertices left over are then used up in ways that do
    // not change it.
    int D = 2 * dV - dT;
    if (dV < 0 || dT < 0 || D < 0)
        fail(m, "cannot pad %d vertices / %d triangles (main part has %zu / %zu)", dV, dT,
             m.pos.size(), m.tri.size());
    if (anchors.empty()) fail(m, "no anchors for detail parts");
    int studs = D / 4, rest = D % 4;
    std::vector<int> holes;  // washers with holes
    if (rest >= 2) holes.push_back(2);
    if (rest % 2) holes.push_back(1);
    // The smallest stud has 4 vertices and the smallest washer 3 * 3 = 9.
    int need = studs * 4 + int(holes.size()) * 9;
    if (need > dV)
        fail(m, "remainder %d vertices / %d triangles needs %d studs and %zu washers (%d vertices)",
             dV, dT, studs, holes.size(), need);
    std::vector<int> studV(size_t(studs), 4);
    int left = dV - need;
    // grow studs up to 10 vertices first
    for (int round = 0; round < 6 && left > 0; round++)
        for (int &v : studV)
            if (left > 0) {
                v++;
                left--;
            }
    std::vector<std::pair<int, int>> washers;  // (n around, holes)
    for (int h : holes) washers.push_back({3, h});
    // grow washers, then add whole ones, then split edges for the last few
    for (auto &w : washers) {
        // One more step around costs 3 vertices; 13 of them bring a washer from 3 to the limit of
        // 16.
        int add = std::min(left / 3, 13);
        w.first += add;
        left -= add * 3;
    }
    // Ends with at most 8 vertices left, too few for another washer.
    while (left >= 9) {
        int n = std::min(left / 3, 16);
        washers.push_back({n, 0});
        left -= n * 3;
    }
    // Seeded from the target counts, so the same model is padded the same way each time.
    Rng rng = rngMake(unsigned(vertices * 31 + triangles));
    size_t next = 0;
    auto anchor = [&]() {
        Anchor a = anchors[next % anchors.size()];
        // When the anchors run out they are used again, moved sideways along the surface's tangent
        // plane by 2.5 sizes more on each lap.
        if (next >= anchors.size()) {
            Frame f = frameAlong(a.p, a.n);
            double ang = rngUnit(rng) * 2 * M_PI;
            a.p = a.p + (f.x * std::cos(ang) + f.y * std::sin(ang)) *
                            (size * 2.5 * (next / anchors.size()));
        }
        next++;
        return a;
    };
    Span padStart = mark(m);
    for (int v : studV) stud(m, anchor(), size, size * 1.4, v);
    for (auto &w : washers) washer(m, anchor(), size * 1.3, w.first, 3, w.second);
    // Splits edges of the added parts if there are any, and otherwise of the model itself, as when
    // just 1 vertex and 2 triangles are wanted.
    if (left > 0) splitEdges(m, padStart.t0 < int(m.tri.size()) ? padStart : Span{}, left);
    if (int(m.pos.size()) != vertices || int(m.tri.size()) != triangles)
        fail(m, "padding ended at %zu / %zu, not %d / %d", m.pos.size(), m.tri.size(), vertices,
             triangles);
}

// Sums the signed tetrahedra between the origin and each triangle. For a closed span the result is
// its volume, positive when the faces point outwards.
double signedVolume(const Model &m, Span s) {
    double v = 0;
    for (size_t t = s.t0; t < m.tri.size(); t++) {
        auto tr = m.tri[t];
        v += dot(m.pos[tr[0]], cross(m.pos[tr[1]], m.pos[tr[2]]));
    }
    return v / 6;
}

// An empty model gives lo and hi both as the default point.
void bounds(const Model &m, V3 &lo, V3 &hi) {
    lo = hi = m.pos.empty() ? V3{} : m.pos[0];
    for (V3 p : m.pos) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
}

void checkModel(const Model &m) {
    V3 lo, hi;
    bounds(m, lo, hi);
    double ext = len(hi - lo);
    std::vector<bool> used(m.pos.size(), false);
    for (size_t t = 0; t < m.tri.size(); t++) {
        for (int i : m.tri[t]) {
            if (i < 0 || i >= int(m.pos.size()))
                fail(m, "triangle %zu: index %d out of range", t, i);
            used[i] = true;
        }
        auto tr = m.tri[t];
        double area = len(cross(m.pos[tr[1]] - m.pos[tr[0]], m.pos[tr[2]] - m.pos[tr[0]])) / 2;
        // The limit grows with the model: an extent of 10 allows nothing at or below 1e-7. Written
        // as a negated test, it also catches an area that is not a number.
        if (!(area > 1e-9 * ext * ext))
            fail(m, "triangle %zu (%d %d %d) is degenerate (area %g)", t, tr[0], tr[1], tr[2],
                 area);
    }
    for (size_t i = 0; i < used.size(); i++)
        if (!used[i]) fail(m, "vertex %zu is not used by any triangle", i);
    for (auto s : m.seams) {
        // A pair must be two different vertices in the same position, so moving one copy without
        // the other is caught here.
        if (s[0] == s[1] || len(m.pos[s[0]] - m.pos[s[1]]) > 1e-9)
            fail(m, "seam pair (%d, %d) does not join two copies of one place", s[0], s[1]);
    }
}

// Four corners around c, turned by 45 degrees so that the sides lie along `out` and z. The angle
// runs backwards as in torus, and the corners lie at about 0.71 of rOut and rZ.
std::vector<V3> squareSection(V3 c, V3 out, double rOut, double rZ) {
    std::vector<V3> ring;
    for (int j = 0; j < 4; j++) {
        double a = -2 * M_PI * j / 4 + M_PI / 4;
        ring.push_back(c + out * (rOut * std::cos(a)) + v3(0, 0, rZ * std::sin(a)));
    }
    return ring;
}
