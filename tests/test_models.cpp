// The generated models: counts against the model table, clean triangles and
// seams, outward winding, the sizes and placements the scenes rely on, and a
// generator that always writes the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/mesh.h"
#include "engine/meshfile.h"
#include "engine/mosk.h"
#include "harness.h"
#include "production/model_list.h"

namespace {

// The files hold floats, but the geometry here is worked out in double, so that the sums and
// products behind areas and volumes lose little.
struct P3 {
    double x, y, z;
};
P3 sub(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// The order of the arguments decides the sign: x cross y is +z. The winding tests depend on it.
P3 crossP(P3 a, P3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dotP(P3 a, P3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double lenP(P3 a) { return std::sqrt(dotP(a, a)); }

std::string nameOf(const ModelFile &f) {
    std::string p = f.path;
    // Cuts the folder and the 5 characters of ".mesh", so a path ending in ring.mesh gives "ring".
    // A path without a slash also works, because npos + 1 wraps to 0.
    p = p.substr(p.rfind('/') + 1);
    return p.substr(0, p.size() - 5);
}

const MeshData *model(const std::string &name) {
    // Each model is loaded once and then shared by all tests, so the data must be treated as
    // read-only. The path below is relative, which means the tests have to run from the folder
    // that contains data/models.
    static std::map<std::string, const MeshData *> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    std::string path = "data/models/" + name + ".mesh";
    const MeshData *d = moskLoadMeshFile(path.c_str());
    cache[name] = d;
    return d;
}

P3 pos(const MeshData *d, int i) {
    return {d->positions[i * 3], d->positions[i * 3 + 1], d->positions[i * 3 + 2]};
}

struct Box {
    // Starts inside out, so that the first point sets both corners. If no point is added, the size
    // stays hugely negative, and range checks on it fail instead of passing unnoticed.
    P3 lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
    P3 size() const { return sub(hi, lo); }
};
Box boundsOf(const MeshData *d, const std::function<bool(P3)> &keep = nullptr) {
    Box b;
    for (int i = 0; i < d->vertexCount; i++) {
        P3 p = pos(d, i);
        // An empty keep accepts all vertices. With a filter, the box covers only the chosen
        // vertices and not the places where triangles cross the filter's border.
        if (keep && !keep(p)) continue;
        b.lo = {std::min(b.lo.x, p.x), std::min(b.lo.y, p.y), std::min(b.lo.z, p.z)};
        b.hi = {std::max(b.hi.x, p.x), std::max(b.hi.y, p.y), std::max(b.hi.z, p.z)};
    }
    return b;
}

// Within 20 % of the figure the scenes give.
void expectAbout(double actual, double figure, const char *what, const std::string &name) {
    // The limits are inclusive, so a figure of 10 allows 8 to 12. The figure must be positive,
    // since a negative one would swap the two limits.
    EXPECT_GE(actual, figure * 0.8) << name << ": " << what;
    EXPECT_LE(actual, figure * 1.2) << name << ": " << what;
}

std::vector<unsigned char> fileBytes(const std::string &path) {
    // A file that cannot be opened gives an empty vector. Callers have to check for that, because
    // two missing files would compare as equal.
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

// Components of the surface with vertices welded by position; for each,
// whether every edge has its opposite and its outward signed volume.
struct Component {
    // True if each directed edge of the part occurs exactly once and so does its reverse, meaning
    // that neighbouring triangles meet in pairs with the same winding.
    bool closed;
    // Positive when the triangles are wound outward. It means something only for a closed part:
    // with a gap in the surface the sum depends on where the origin lies.
    double volume;
};
std::vector<Component> components(const MeshData *d) {
    std::map<std::tuple<float, float, float>, int> weld;
    std::vector<int> id(d->vertexCount);
    for (int i = 0; i < d->vertexCount; i++) {
        auto key =
            std::make_tuple(d->positions[i * 3], d->positions[i * 3 + 1], d->positions[i * 3 + 2]);
        // emplace keeps an existing entry, so a repeated position gets the number of its first
        // copy and new ones are numbered without gaps. The match is exact, so seam copies must
        // have identical coordinates or the surface seems torn there.
        auto it = weld.emplace(key, int(weld.size())).first;
        id[i] = it->second;
    }
    std::vector<int> parent(weld.size());
    for (size_t i = 0; i < parent.size(); i++) parent[i] = int(i);
    // Finds the representative of a part and shortens the chain on the way back, so that later
    // lookups are quick. It is a std::function because a plain lambda cannot call itself by name.
    std::function<int(int)> root = [&](int a) {
        return parent[a] == a ? a : parent[a] = root(parent[a]);
    };
    std::map<std::pair<int, int>, int> edges;
    for (int t = 0; t < d->triangleCount; t++) {
        int w[3];
        for (int k = 0; k < 3; k++) w[k] = id[d->indices[t * 3 + k]];
        for (int k = 0; k < 3; k++) {
            // Edges are stored with their direction. Two neighbours wound alike cross their common
            // edge in opposite directions, one as (1, 2) and the other as (2, 1).
            edges[{w[k], w[(k + 1) % 3]}]++;
            parent[root(w[k])] = root(w[(k + 1) % 3]);
        }
    }
    std::map<int, Component> byRoot;
    // A second pass is needed because the parts and edge counts are final only after all triangles
    // have been joined.
    for (int t = 0; t < d->triangleCount; t++) {
        int w[3];
        for (int k = 0; k < 3; k++) w[k] = id[d->indices[t * 3 + k]];
        Component &c = byRoot.emplace(root(w[0]), Component{true, 0}).first->second;
        P3 a = pos(d, d->indices[t * 3]), b = pos(d, d->indices[t * 3 + 1]),
           cc = pos(d, d->indices[t * 3 + 2]);
        // Adds the signed volume of the tetrahedron between the triangle and the origin. For
        // (1,0,0), (0,1,0), (0,0,1) it is 1/6. Over a closed surface the parts outside the body
        // cancel, wherever the origin is.
        c.volume += dotP(a, crossP(b, cc)) / 6;
        for (int k = 0; k < 3; k++) {
            auto e = edges.find({w[(k + 1) % 3], w[k]});
            // A count other than 1 in either direction means a border, a reversed neighbour or
            // more than two triangles on one edge; each of these marks the part as open.
            if (e == edges.end() || e->second != 1 || edges[{w[k], w[(k + 1) % 3]}] != 1)
                c.closed = false;
        }
    }
    std::vector<Component> out;
    for (auto &kv : byRoot) out.push_back(kv.second);
    return out;
}

// Point count of the production's surface sampler at density 1000 (jitter
// left out: it moves the density by a hundred-thousandth).
long samplePoints(const MeshData *d) {
    long count = 0;
    // The calculation stays in float like the rest of the function: the steps are added up one by
    // one, and another precision could change how many fit below 1.
    const float a = 1000.0f;
    for (int t = 0; t < d->triangleCount; t++) {
        const float *v[3];
        for (int k = 0; k < 3; k++) v[k] = &d->positions[d->indices[t * 3 + k] * 3];
        auto dist = [](const float *p, const float *q) {
            float x = p[0] - q[0], y = p[1] - q[1], z = p[2] - q[2];
            return std::sqrt(x * x + y * y + z * z);
        };
        float A = dist(v[0], v[1]), B = dist(v[1], v[2]), C = dist(v[0], v[2]);
        // Written as a negated test so that a NaN length is skipped along with a zero one.
        if (!(A > 0 && B > 0 && C > 0)) continue;
        // The casts cut off the fraction before the comparison, so differences below 1 count as 0.
        // A triangle with short edges thus has three zeros and takes the last branch. Dropping the
        // casts would pick other edges and change the count.
        int dAB = std::abs(int(A - B)), dBC = std::abs(int(B - C)), dAC = std::abs(int(A - C));
        const float *s1a, *s1b, *s2a, *s2b;
        float N;
        if (dAC > dAB && dAC > dBC) {
            // Lines are drawn between matching points on two edges that meet in a corner. For A =
            // 3, B = 4, C = 5 the differences are 1, 1 and 2, so this branch runs with N = 7 * 10
            // = 70 lines parallel to C. They shrink from 5 to 0 and hold 20 points per unit, about
            // 3500 points in all.
            s1a = v[0], s1b = v[1], s2a = v[2], s2b = v[1], N = (A + B) * a / 100;
        } else if (dBC > dAB && dBC > dAC) {
            s1a = v[0], s1b = v[1], s2a = v[0], s2b = v[2], N = (A + C) * a / 100;
        } else {
            s1a = v[0], s1b = v[2], s2a = v[1], s2b = v[2], N = (B + C) * a / 100;
        }
        if (N <= 0) continue;
        float ds = 1 / N;
        // Starting half a step in centres the samples: with N = 10 they lie at 0.05, 0.15 and so
        // on up to 0.95.
        for (float s = ds / 2; s < 1; s += ds) {
            float P[3], Q[3];
            for (int k = 0; k < 3; k++)
                P[k] = s1a[k] + (s1b[k] - s1a[k]) * s, Q[k] = s2a[k] + (s2b[k] - s2a[k]) * s;
            float M = dist(P, Q) * a / 50;
            // The lines shrink towards the shared corner; one of zero length has no points and
            // must not reach the division.
            if (M <= 0) continue;
            float du = 1 / M;
            for (float u = du / 2; u < 1; u += du) count++;
        }
    }
    return count;
}

TEST(Models, EveryModelLoadsWithItsTableCountsAndCleanGeometry) {
    // The number is fixed on purpose of this check alone: adding or removing a model in the table
    // means changing it here too.
    ASSERT_EQ(modelFileCount, 29);
    for (int m = 0; m < modelFileCount; m++) {
        const ModelFile &f = modelFiles[m];
        std::string name = nameOf(f);
        SCOPED_TRACE(name);
        const MeshData *d = model(name);
        EXPECT_EQ(d->vertexCount, f.vertexCount);
        EXPECT_EQ(d->triangleCount, f.triangleCount);
        EXPECT_EQ(d->seamCount, f.seamCount);
        EXPECT_EQ(d->extraCount, f.extraCount);

        Box b = boundsOf(d);
        double ext = lenP(b.size());
        std::vector<bool> used(d->vertexCount, false);
        int degenerate = 0;
        for (int t = 0; t < d->triangleCount; t++) {
            int i0 = d->indices[t * 3], i1 = d->indices[t * 3 + 1], i2 = d->indices[t * 3 + 2];
            used[i0] = used[i1] = used[i2] = true;
            double area =
                lenP(crossP(sub(pos(d, i1), pos(d, i0)), sub(pos(d, i2), pos(d, i0)))) / 2;
            // The limit grows with the square of the model's extent, as an area does: at a
            // diagonal of 100 it is 1e-5. The negated comparison also counts a NaN area as
            // degenerate.
            if (!(area > 1e-9 * ext * ext)) degenerate++;
        }
        EXPECT_EQ(degenerate, 0);
        EXPECT_EQ(std::count(used.begin(), used.end(), false), 0) << "unused vertices";

        // seams join two copies of one place; normal triangles use the sources
        std::vector<int> source(d->vertexCount);
        // Vertices start as their own source and only duplicates are redirected. The lookup goes
        // one step, so a seam's source must not itself be a duplicate of a third vertex.
        for (int i = 0; i < d->vertexCount; i++) source[i] = i;
        for (int s = 0; s < d->seamCount; s++) {
            int dup = d->seams[s * 2], src = d->seams[s * 2 + 1];
            EXPECT_NE(dup, src);
            EXPECT_EQ(lenP(sub(pos(d, dup), pos(d, src))), 0.0) << "seam " << s;
            source[dup] = src;
        }
        // A model without seams has no normal indices and passes this loop untouched.
        for (int k = 0; k < int(d->normalIndices.size()); k++)
            ASSERT_EQ(d->normalIndices[k], source[d->indices[k]]) << "normal triangle corner " << k;
        for (float t : d->texCoords) EXPECT_TRUE(std::isfinite(t) && std::fabs(t) <= 64);
    }
}

TEST(Models, ClosedPartsAreWoundOutward) {
    // models made only of closed skins; the others may have open parts
    const std::set<std::string> allClosed = {
        "craft_hull",     "craft_fin", "machine_core", "ship_hull", "sky_shell", "ring",
        "shrine_pillars", "debris_a",  "debris_b",     "debris_c",  "rig"};
    for (int m = 0; m < modelFileCount; m++) {
        std::string name = nameOf(modelFiles[m]);
        SCOPED_TRACE(name);
        int closed = 0, inward = 0, open = 0;
        // Closed parts must face outward in all models, while open parts are merely counted and
        // forbidden only for the names in allClosed. A volume of exactly 0 counts as inward.
        for (const Component &c : components(model(name))) {
            if (!c.closed) {
                open++;
                continue;
            }
            closed++;
            if (!(c.volume > 0)) inward++;
        }
        EXPECT_EQ(inward, 0) << closed << " closed parts";
        if (allClosed.count(name)) {
            EXPECT_EQ(open, 0);
        }
    }
    // the walker's tunnel is seen from inside: its wall faces the axis
    const MeshData *w = model("walker_floor");
    // Sums, over the wall, the face normal times the direction from the z axis to the triangle.
    // The normal is not normalised, so large triangles weigh more. Only the sign is used, so the
    // corner sum can stand in for the centroid.
    double facing = 0;
    for (int t = 0; t < w->triangleCount; t++) {
        P3 a = pos(w, w->indices[t * 3]), b = pos(w, w->indices[t * 3 + 1]),
           c = pos(w, w->indices[t * 3 + 2]);
        P3 n = crossP(sub(b, a), sub(c, a));
        facing += n.x * (a.x + b.x + c.x) + n.y * (a.y + b.y + c.y);
    }
    EXPECT_LT(facing, 0);
}

TEST(Models, SizesMatchWhatTheScenesDraw) {
    Box craft = boundsOf(model("craft_hull"));
    expectAbout(craft.size().x, 10.7, "craft width", "craft_hull");
    expectAbout(craft.size().z, 117, "craft length", "craft_hull");
    // The hull does not start at the origin: its lowest z must lie between 3.28 and 4.92.
    expectAbout(craft.lo.z, 4.1, "craft tail", "craft_hull");
    Box fin = boundsOf(model("craft_fin"));
    expectAbout(fin.size().x, 12.7, "x", "craft_fin");
    expectAbout(fin.size().y, 13.6, "y", "craft_fin");
    expectAbout(fin.size().z, 8.5, "z", "craft_fin");
    Box ring = boundsOf(model("ring"));
    expectAbout(std::max(ring.size().x, ring.size().y), 1.8, "across", "ring");
    for (const char *name : {"ship_hull", "machine_core"}) {
        Box b = boundsOf(model(name));
        expectAbout(b.size().x, 20, "across x", name);
        expectAbout(b.size().y, 20, "across y", name);
        expectAbout(b.size().z, 23, "length", name);
        // Together with the next check this fixes the placement: one end lies within 2 of z = 0
        // and the body extends in the positive direction.
        EXPECT_GT(b.hi.z, 0) << name << " runs along +z";
        EXPECT_LT(std::fabs(b.lo.z), 2.0) << name;
    }
    // the machine's pieces make up the ship's shape (hull and fittings)
    Box hull = boundsOf(model("ship_hull")), fitting = boundsOf(model("ship_fitting"));
    // Extends the hull's box by the fitting's. The union of the eight pieces is compared with this
    // box, so a changed hull or fitting may require new pieces.
    hull.lo = {std::min(hull.lo.x, fitting.lo.x), std::min(hull.lo.y, fitting.lo.y),
               std::min(hull.lo.z, fitting.lo.z)};
    hull.hi = {std::max(hull.hi.x, fitting.hi.x), std::max(hull.hi.y, fitting.hi.y),
               std::max(hull.hi.z, fitting.hi.z)};
    Box all;
    for (int p = 0; p < 8; p++) {
        Box b = boundsOf(model("machine_piece" + std::to_string(p)));
        all.lo = {std::min(all.lo.x, b.lo.x), std::min(all.lo.y, b.lo.y),
                  std::min(all.lo.z, b.lo.z)};
        all.hi = {std::max(all.hi.x, b.hi.x), std::max(all.hi.y, b.hi.y),
                  std::max(all.hi.z, b.hi.z)};
    }
    expectAbout(all.size().x, hull.size().x, "pieces across x", "machine");
    expectAbout(all.size().y, hull.size().y, "pieces across y", "machine");
    expectAbout(all.size().z, hull.size().z, "pieces length", "machine");
    // sky shell: the unit sphere
    const MeshData *sky = model("sky_shell");
    for (int i = 0; i < sky->vertexCount; i++) EXPECT_NEAR(lenP(pos(sky, i)), 1.0, 1e-5);
    for (const char *name : {"panel_a", "panel_b", "panel_c", "panel_d"}) {
        Box b = boundsOf(model(name));
        // The panels start near the origin in all three axes and are not centred. They must be at
        // least 41 wide and high and must not reach beyond 51.
        EXPECT_NEAR(b.lo.x, 0, 1.0) << name;
        EXPECT_NEAR(b.lo.y, 0, 1.0) << name;
        EXPECT_NEAR(b.lo.z, 0, 0.05) << name;
        EXPECT_GE(b.size().x, 41) << name;
        EXPECT_LE(b.hi.x, 51) << name;
        EXPECT_GE(b.size().y, 41) << name;
        EXPECT_LE(b.hi.y, 51) << name;
        expectAbout(b.size().z, 1, "thickness", name);
    }
    Box rig = boundsOf(model("rig"));
    expectAbout(rig.size().x, 40, "x", "rig");
    expectAbout(rig.size().y, 37, "y", "rig");
    expectAbout(rig.size().z, 16, "z", "rig");
    for (const char *name : {"debris_a", "debris_b", "debris_c"}) {
        Box b = boundsOf(model(name));
        EXPECT_LT(lenP(b.size()), 2.5) << name;
        EXPECT_GT(lenP(b.size()), 0.5) << name;
    }
}

TEST(Models, SentinelIsASymmetricFigureWithFiveEyeSockets) {
    const MeshData *s = model("sentinel");
    Box b = boundsOf(s);
    expectAbout(b.size().x, 3.1, "width", "sentinel");
    expectAbout(b.size().y, 4.4, "height", "sentinel");
    expectAbout(b.size().z, 2.7, "depth", "sentinel");
    // For limits mirrored about 0 the sum is 0. At a width of 3.1 the allowed shift is 0.155.
    EXPECT_LT(std::fabs(b.lo.x + b.hi.x), 0.05 * b.size().x) << "symmetric about x = 0";
    // the head is at the -y end: it is narrower than the shoulders
    Box head = boundsOf(s, [&](P3 p) { return p.y < b.lo.y + 0.6; });
    // Both slabs are measured from the -y end: the first 0.6 for the head, 1.3 to 1.9 for the
    // chest.
    Box chest = boundsOf(s, [&](P3 p) { return p.y > b.lo.y + 1.3 && p.y < b.lo.y + 1.9; });
    EXPECT_LT(head.size().x, 0.6 * chest.size().x);
    struct Eye {
        P3 c;
        double size;
    } eyes[5] = {{{0, -1.97, 0.22}, 0.15},
                 {{-0.415, -1.8, 0.44}, 0.095},
                 {{0.415, -1.8, 0.44}, 0.095},
                 {{-0.325, -2.005, 0.06}, 0.095},
                 {{0.325, -2.005, 0.06}, 0.095}};
    for (const Eye &e : eyes) {
        int rim = 0, inside = 0;
        for (int i = 0; i < s->vertexCount; i++) {
            // The distance is in units of the eye's size, so one pair of limits serves all
            // sockets. For size 0.15 no vertex may lie within 0.09 of the centre, and at least 8
            // must lie between 0.1125 and 0.27.
            double r = lenP(sub(pos(s, i), e.c)) / e.size;
            if (r < 0.6) inside++;
            if (r >= 0.75 && r <= 1.8) rim++;
        }
        EXPECT_EQ(inside, 0) << "eye at " << e.c.x << " " << e.c.y << " is covered";
        EXPECT_GE(rim, 8) << "no socket round the eye at " << e.c.x << " " << e.c.y;
    }
    // the final version samples flowers over the surface source, the compo
    // version over the figure: both must stay below the 50,000-point store
    EXPECT_LT(samplePoints(s), 50000);
    const MeshData *src = model("surface_source");
    EXPECT_LT(samplePoints(src), 50000);
    // The lower limit keeps a nearly empty source from passing the test above it.
    EXPECT_GT(samplePoints(src), 2000);
    Box sb = boundsOf(src);
    EXPECT_GT(sb.lo.x, b.lo.x - 1.5);
    EXPECT_LT(sb.hi.x, b.hi.x + 1.5);
    EXPECT_GT(sb.lo.y, b.lo.y - 1.0);
    EXPECT_LT(sb.hi.y, b.hi.y + 1.0);
}

TEST(Models, WalkerFloorTileJoinsItsCopiesEvery30) {
    const MeshData *w = model("walker_floor");
    Box b = boundsOf(w);
    expectAbout(b.size().x, 7.6, "x", "walker_floor");
    expectAbout(b.size().y, 7.4, "y", "walker_floor");
    EXPECT_NEAR(b.size().z, 30.0, 1e-4);
    // the ring of vertices at one end matches the ring at the other, in
    // place and in texture (modulo whole repeats)
    std::multiset<std::tuple<long, long, long>> front, back;
    for (int i = 0; i < w->vertexCount; i++) {
        P3 p = pos(w, i);
        // Reduces a texture coordinate to its fraction in thousandths, so 2.75 and -0.25 both give
        // 750. fmod keeps the sign, hence the added 1. The last remainder turns a rounded 1000
        // into 0, so 0.9996 matches 0.
        auto key = [&](double v) {
            double m = std::fmod(v, 1.0);
            if (m < 0) m += 1;
            return std::lround(m * 1000) % 1000;
        };
        auto k = std::make_tuple(std::lround(p.x * 1000), std::lround(p.y * 1000),
                                 key(w->texCoords[i * 3 + 1]));
        // The sets keep repeated entries, so both ends need the same number of vertices at each
        // place, seam copies included. z is left out of the key because it is what differs between
        // the ends.
        if (p.z < b.lo.z + 1e-4) front.insert(k);
        if (p.z > b.hi.z - 1e-4) back.insert(k);
    }
    EXPECT_GE(front.size(), 8u);
    EXPECT_EQ(front, back);
}

TEST(Models, ShrinePillarsStandWhereTheirShadowsFall) {
    const MeshData *p = model("shrine_pillars");
    std::vector<int> counted(7, 0);
    for (int l = 0; l < 7; l++) {
        // Places pillar l on a circle of radius 41.4; pillar 0 stands near (-17.2, -37.7).
        // Neighbours are about 35.9 apart, so the filter radius of 8 cannot catch a vertex of the
        // next pillar.
        double a = (l / 7.0) * 2 * M_PI - 0.42857142857142855;
        P3 c = {41.4 * std::sin(a), -41.4 * std::cos(a), 0};
        Box b = boundsOf(p, [&](P3 q) { return std::hypot(q.x - c.x, q.y - c.y) < 8; });
        SCOPED_TRACE(l);
        expectAbout(b.hi.z, 43, "top", "shrine_pillars");
        EXPECT_LT(b.lo.z, 0.0) << "pillar reaches the ground";
        EXPECT_NEAR((b.lo.x + b.hi.x) / 2, c.x, 1.5);
        EXPECT_NEAR((b.lo.y + b.hi.y) / 2, c.y, 1.5);
    }
    // nothing but the seven pillars: every vertex is near one of them
    int stray = 0;
    for (int i = 0; i < p->vertexCount; i++) {
        P3 q = pos(p, i);
        bool near = false;
        for (int l = 0; l < 7; l++) {
            // Must stay the same formula as above, or vertices of a correct pillar would be
            // counted as stray.
            double a = (l / 7.0) * 2 * M_PI - 0.42857142857142855;
            if (std::hypot(q.x - 41.4 * std::sin(a), q.y + 41.4 * std::cos(a)) < 8) near = true;
        }
        if (!near) stray++;
    }
    EXPECT_EQ(stray, 0);
    // the centre object stands on the floor (y = -0.11, drawn without a turn)
    // well inside the circle of pillars (radius 41.4 x 0.035 / 0.25)
    Box c = boundsOf(model("shrine_centre"));
    EXPECT_NEAR(c.lo.y, -0.11, 0.02);
    // The circle shrinks to a radius of 5.796 at the centre's scale, and 0.6 of that allows the
    // object to reach 3.48 from the axis.
    EXPECT_LT(std::max(std::fabs(c.lo.x), std::fabs(c.hi.x)), 41.4 * 0.035 / 0.25 * 0.6);
    EXPECT_LT(std::max(std::fabs(c.lo.z), std::fabs(c.hi.z)), 41.4 * 0.035 / 0.25 * 0.6);
}

TEST(Models, GeneratorWritesTheSameBytesEveryRun) {
    std::string a = makeTempDir(), b = makeTempDir();
    // The two runs write to separate new folders, so the second cannot profit from files left by
    // the first.
    ChildResult ra = runProgram(MODELGEN_EXE, {a}, 120), rb = runProgram(MODELGEN_EXE, {b}, 120);
    ASSERT_EQ(ra.exitCode, 0) << ra.err;
    ASSERT_EQ(rb.exitCode, 0) << rb.err;
    for (int m = 0; m < modelFileCount; m++) {
        std::string name = nameOf(modelFiles[m]) + ".mesh";
        std::vector<unsigned char> x = fileBytes(a + "/" + name), y = fileBytes(b + "/" + name);
        EXPECT_FALSE(x.empty()) << name;
        EXPECT_TRUE(x == y) << name << " differs between runs";
        // The stored models must match as well, so a change to the generator has to come with
        // newly written files in data/models.
        EXPECT_TRUE(x == fileBytes("data/models/" + name)) << name << " differs from data/models";
    }
}

// Building a mesh needs the GL fixture, which the plain file checks under Models do without.
class ModelMeshes : public GlTest {};

TEST_F(ModelMeshes, EngineBuildsEveryModelWithJoinedSeams) {
    for (int m = 0; m < modelFileCount; m++) {
        std::string name = nameOf(modelFiles[m]);
        SCOPED_TRACE(name);
        const MeshData *d = model(name);
        Mesh *mesh = moskBuildMeshData(d, 0);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->seamCount, d->seamCount);
        for (int i = 0; i < d->vertexCount * 3; i++) ASSERT_TRUE(std::isfinite(mesh->normals[i]));
        for (int s = 0; s < d->seamCount; s++) {
            int dup = d->seams[s * 2], src = d->seams[s * 2 + 1];
            // The equality is exact: a duplicate has to receive its source's normal, since two
            // separately computed values could differ in the last bit and show as an edge.
            for (int k = 0; k < 3; k++)
                EXPECT_EQ(mesh->normals[dup * 3 + k], mesh->normals[src * 3 + k]);
        }
    }
    // GL keeps an error flag until it is read, so one check after the loop covers the builds of
    // all models.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
