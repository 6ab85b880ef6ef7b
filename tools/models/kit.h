// Modelling kit of the model generator: a growing indexed triangle list with
// texture coordinates and seam pairs, and the few shape builders every model
// is made from (sweep of rings, lathe, loft along a path, extrusion, boxes,
// tori, mirror, subdivision), plus the detail padding that brings a model to
// its exact vertex and triangle counts.
//
// Winding: triangles are counter-clockwise seen from outside. A sweep's
// outside is (ring direction) x (direction from ring to ring).
#pragma once
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tools/toolkit/random.h"

struct V3 {
    double x = 0, y = 0, z = 0;
};
struct V2 {
    double u = 0, v = 0;
};

inline V3 v3(double x, double y, double z) { return {x, y, z}; }
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline V3 operator*(double s, V3 a) { return a * s; }
inline double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double len(V3 a) { return std::sqrt(dot(a, a)); }
inline V3 unit(V3 a) {
    double l = len(a);
    return l > 0 ? a * (1 / l) : v3(0, 0, 1);
}
inline V3 lerp(V3 a, V3 b, double t) { return a + (b - a) * t; }

// An orthonormal frame: columns x, y, z and an origin.
struct Frame {
    V3 o, x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    V3 at(double a, double b, double c) const { return o + x * a + y * b + z * c; }
    V3 at(V3 p) const { return at(p.x, p.y, p.z); }
    V3 dir(V3 d) const { return x * d.x + y * d.y + z * d.z; }
};
// Frame at `o` whose z axis is `axis` (x and y chosen stably).
Frame frameAlong(V3 o, V3 axis);
// Rotation of a frame about its own z axis by `a` radians.
Frame spun(Frame f, double a);

struct Model {
    std::string name;
    std::vector<V3> pos;
    std::vector<V2> uv;
    std::vector<std::array<int, 3>> tri;
    std::vector<std::array<int, 2>> seams;  // (duplicate, source)
};

// Where a part starts, to transform or mirror it afterwards.
struct Span {
    int v0 = 0, t0 = 0, s0 = 0;
};
Span mark(const Model &m);

int vert(Model &m, V3 p, V2 t);
void face(Model &m, int a, int b, int c);
// a, b, c, d counter-clockwise: triangles (a, b, c) and (a, c, d).
void quad(Model &m, int a, int b, int c, int d);

enum class Cap {
    None,    // open end
    Flat,    // polygon on the ring's own vertices
    Centre,  // fan around one new centre vertex
};

struct SweepOpts {
    bool wrap = true;        // each ring is a closed loop
    bool seam = true;        // closed loops repeat their first vertex with u = 1 (a seam pair)
    bool loopRings = false;  // the last ring joins the first (torus)
    Cap start = Cap::None, end = Cap::None;
    double uRepeat = 1, vRepeat = 1;
    bool flip = false;  // reverse the outside
};
// Connects rings of equal size with quads. A ring whose points coincide
// becomes one pole vertex. Without a seam, closed loops get mirrored u
// (0 -> 1 -> 0 around) so the texture needs no wrap.
Span sweep(Model &m, const std::vector<std::vector<V3>> &rings, const SweepOpts &o);

// Ring of n points around frame f's z axis, counter-clockwise seen from +z,
// starting on +x, in the plane z = h, radii rx, ry.
std::vector<V3> ellipseRing(const Frame &f, double h, double rx, double ry, int n,
                            double phase = 0);
// Square cross-section (a diamond turned 45 degrees) round point c: `out`
// is the outward direction in the xy plane, half-widths rOut along it and rZ
// along z. Sweeping a loop of these gives rails and ribs.
std::vector<V3> squareSection(V3 c, V3 out, double rOut, double rZ);
// Profile point of a lathe: radius and height.
struct RZ {
    double r, z;
};
// Lathe about f's z axis (profile from bottom to top for an outward skin).
Span lathe(Model &m, const Frame &f, const std::vector<RZ> &profile, int n, const SweepOpts &o);
// Rings of a 2-D section (x, y pairs, counter-clockwise) carried along a
// path with parallel-transported frames; scale(i) and twist(i) per station.
std::vector<std::vector<V3>> loftRings(const std::vector<V3> &path, const std::vector<V2> &section,
                                       std::function<double(int)> scale = nullptr,
                                       std::function<double(int)> twist = nullptr,
                                       V3 up = v3(0, 0, 1));
// Straight extrusion of a counter-clockwise polygon from z0 to z1 in f.
Span extrude(Model &m, const Frame &f, const std::vector<V2> &poly, double z0, double z1,
             Cap caps = Cap::Flat, bool seam = false);

// Closed boxes: smooth (8 shared corners) and flat (4 own vertices a face).
Span boxSmooth(Model &m, const Frame &f, V3 half);
Span boxFlat(Model &m, const Frame &f, V3 half);
// Box with bevelled edges: 24 vertices, 44 triangles, smooth yet crisp.
Span boxChamfer(Model &m, const Frame &f, V3 half, double bevel);
// Torus about f's z axis: n around, k around the tube.
Span torus(Model &m, const Frame &f, double major, double minor, int n, int k, bool seam = false,
           double minorScaleZ = 1);

// Moves every vertex of the span.
void transform(Model &m, Span s, const std::function<V3(V3)> &fn);
// Appends a mirrored copy of the span (coordinate `axis` negated), winding
// reversed so that it stays outward.
Span mirror(Model &m, Span s, int axis);
// Splits every triangle of the span (which must have no seams) into four.
void subdivide(Model &m, Span s);
// Gives every triangle of the span its own three vertices (flat shading).
void soupify(Model &m, Span s);
// Splits the longest edges shared by two triangles of the span, n times
// (one vertex and two triangles each).
void splitEdges(Model &m, Span s, int n);

// A spot on a surface for a small detail part.
struct Anchor {
    V3 p, n;
};
// Vertex positions and normals of the span, picked evenly by a seeded
// walk; `keep` filters them.
std::vector<Anchor> anchorsOn(const Model &m, Span s, int count, unsigned seed,
                              const std::function<bool(V3, V3)> &keep = nullptr);

// Small closed studs (any vertex count >= 4), tori and edge splits added at
// the anchors so that the model ends with exactly `vertices` and
// `triangles`. Fails (fatal) when the remainder cannot be made so.
void padTo(Model &m, int vertices, int triangles, const std::vector<Anchor> &anchors, double size);
// Stud of v vertices standing on a surface: pyramid, prism or bullet.
Span stud(Model &m, const Anchor &a, double radius, double height, int v);

// Outward signed volume of the span's triangles (about the origin).
double signedVolume(const Model &m, Span s);
// Axis-aligned bounds of all vertices.
void bounds(const Model &m, V3 &lo, V3 &hi);
// Fails (naming the model) on a degenerate triangle, an index out of range
// or a seam pair whose two vertices are not at the same place.
void checkModel(const Model &m);
// Fails through the tools' kit with "model <name>: <text>".
[[noreturn]] void fail(const Model &m, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
