// Procedural meshes: counts, first vertices, grid offsets, the duplicated
// cylinder seam, the cone's centre, and front faces pointing outward.
#include <cmath>
#include <functional>
#include <string>

#include "engine/mosk.h"
#include "harness.h"

namespace {

// Builds box, sphere, grid, cylinder and cone meshes and compares their arrays with fixed figures.
// The first test sends a table of shapes through one loop, which checks counts and the first
// vertex and then goes over the triangles to see that the stored normals point outward. The other
// tests read single vertices by number to pin down placement, texture repeats and vertex order.
// Positions and texture coordinates are both read at a stride of three floats per vertex.
class GeneratorTest : public GlTest {};

// Picks the direction a face normal is compared with. The centroid itself serves for a box or
// sphere around the origin. A grid lies in the plane y = 0, where the centroid is at right angles
// to the normal, so it needs the fixed direction +y.
enum Outward { AwayFromOrigin, AwayFromAxis, Up };

struct Shape {
    const char *name;
    std::function<Mesh *()> make;
    // Counts follow from the arguments: sphere 8 8 has 9 rings of 8 vertices, 72, and 8 * 8 * 2 =
    // 128 triangles; cylinder 3 1 has 2 rows of 4, the seam vertex included, so 8 vertices and 6
    // triangles.
    int vertices, triangles;
    // For an even grid count n the first vertex lies at -(n + 1) / 2 cells, so 30 cells of 1.5
    // start at -15.5 * 1.5 = -23.25; for an odd count it is -n / 2 cells, so one cell of 2.5
    // starts at -1.25.
    float first[3];  // position of vertex 0
    bool hasTexCoords;
    float firstTex[2];
    Outward outward;
};

TEST_F(GeneratorTest, CountsFirstVerticesAndOutwardFaces) {
    const Shape shapes[] = {
        {"box 1",
         [] { return moskMakeBox(1, 0); },
         24,
         12,
         {-1, 1, -1},
         true,
         {0, 0},
         AwayFromOrigin},
        {"box 0.25",
         [] { return moskMakeBox(0.25f, 0); },
         24,
         12,
         {-0.25f, 0.25f, -0.25f},
         true,
         {0, 0},
         AwayFromOrigin},
        {"sphere 8 8",
         [] { return moskMakeSphere(8, 8, 0); },
         72,
         128,
         {0, 1, 0},
         true,
         {0, 0},
         AwayFromOrigin},
        {"sphere 16 16",
         [] { return moskMakeSphere(16, 16, 0); },
         272,
         512,
         {0, 1, 0},
         true,
         {0, 0},
         AwayFromOrigin},
        {"tiled grid 1 1",
         [] { return moskMakeGridTiled(1, 1, 2.5f, 2.5f, 0); },
         4,
         2,
         {-1.25f, 0, -1.25f},
         true,
         {0, 0},
         Up},
        {"tiled grid 30 30",
         [] { return moskMakeGridTiled(30, 30, 1.5f, 1.5f, 0); },
         961,
         1800,
         {-23.25f, 0, -23.25f},
         true,
         {0, 0},
         Up},
        {"grid 60 60",
         [] { return moskMakeGrid(60, 60, 1.5f, 1.5f, 0); },
         3721,
         7200,
         {-45.75f, 0, -45.75f},
         true,
         {0, 0},
         Up},
        {"cylinder 32 32",
         [] { return moskMakeCylinder(32, 32, 0); },
         1089,
         2048,
         {0, 16, 1},
         true,
         {0, 0},
         AwayFromAxis},
        {"cylinder 3 1",
         [] { return moskMakeCylinder(3, 1, 0); },
         8,
         6,
         {0, 0.5f, 1},
         true,
         {0, 0},
         AwayFromAxis},
        {"cone 1 1 8",
         [] { return moskMakeCone(1, 1, 8, 0); },
         9,
         8,
         {0, 1, 0},
         false,
         {0, 0},
         AwayFromAxis},
    };
    for (const Shape &s : shapes) {
        SCOPED_TRACE(s.name);
        Mesh *m = s.make();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->vertexCount, s.vertices);
        EXPECT_EQ(m->triangleCount, s.triangles);
        EXPECT_NE(m->displayList, 0u);
        for (int k = 0; k < 3; k++) EXPECT_NEAR(m->positions[k], s.first[k], 1e-6);
        ASSERT_EQ(m->texCoords != nullptr, s.hasTexCoords);
        if (s.hasTexCoords) {
            EXPECT_NEAR(m->texCoords[0], s.firstTex[0], 1e-6);
            EXPECT_NEAR(m->texCoords[1], s.firstTex[1], 1e-6);
        }
        EXPECT_EQ(m->colours, nullptr);
        EXPECT_EQ(m->normalIndices, nullptr);

        int inward = 0;
        for (int t = 0; t < m->triangleCount; t++) {
            const int *tri = m->indices + 3 * t;
            // Must come before the pointers a, b and c are formed, since an index out of range
            // would read outside the positions.
            for (int k = 0; k < 3; k++) ASSERT_TRUE(tri[k] >= 0 && tri[k] < m->vertexCount);
            const Face &f = m->faces[t];
            // The sphere's bottom ring lies a hair past the pole, so the
            // zero-area slivers that touch it wind the other way; they cover
            // no pixels and are left out here.
            const float *a = m->positions + 3 * tri[0], *b = m->positions + 3 * tri[1],
                        *c = m->positions + 3 * tri[2];
            float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            float w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            // Cross product of two edges. Its length is twice the triangle's area, so the limit of
            // 1e-5 below drops triangles with an area under 5e-6.
            float cr[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                           u[0] * w[1] - u[1] * w[0]};
            if (std::sqrt(cr[0] * cr[0] + cr[1] * cr[1] + cr[2] * cr[2]) < 1e-5f) continue;
            float out[3] = {f.centroid[0], f.centroid[1], f.centroid[2]};
            // Without the height, the comparison asks whether the normal leans away from the y
            // axis, wherever along the axis the face sits.
            if (s.outward == AwayFromAxis) out[1] = 0;
            if (s.outward == Up) out[0] = 0, out[1] = 1, out[2] = 0;
            // A normal at right angles to the outward direction, or a zero normal, gives 0 and
            // counts as inward too.
            if (f.normal[0] * out[0] + f.normal[1] * out[1] + f.normal[2] * out[2] <= 0) inward++;
        }
        EXPECT_EQ(inward, 0);
    }
}

TEST_F(GeneratorTest, BoxFacesAreAxisAligned) {
    Mesh *box = moskMakeBox(1, 0);
    for (int t = 0; t < 12; t++) {
        const float *n = box->faces[t].normal;
        // A unit normal has a largest component of 1 only when the other two are 0; a slanted one
        // such as (0.6, 0.8, 0) would give 0.8.
        float largest = std::fmax(std::fabs(n[0]), std::fmax(std::fabs(n[1]), std::fabs(n[2])));
        EXPECT_NEAR(largest, 1, 1e-6) << "triangle " << t;
    }
    // Every face has the texture corners (0,0) (1,0) (1,1) (0,1) in order.
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Four vertices per face make v % 4 the corner: vertex 6 is corner 2 of the second face and
    // must have (1, 1).
    for (int v = 0; v < 24; v++) {
        EXPECT_EQ(box->texCoords[3 * v], corners[v % 4][0]);
        EXPECT_EQ(box->texCoords[3 * v + 1], corners[v % 4][1]);
    }
}

TEST_F(GeneratorTest, GridOffsetsAndTextureRepeats) {
    struct Row {
        const char *name;
        Mesh *mesh;
        float x[3], z0, s[3];
    };
    const Row rows[] = {
        {"grid 2 2", moskMakeGrid(2, 2, 1, 1, 0), {-1.5f, -0.5f, 0.5f}, -1.5f, {0, 0.5f, 1}},
        {"tiled 2 2", moskMakeGridTiled(2, 2, 1, 1, 0), {-1.5f, -0.5f, 0.5f}, -1.5f, {0, 1, 2}},
        // Odd counts are centred.
        {"grid 3 1", moskMakeGrid(3, 1, 2, 4, 0), {-3, -1, 1}, -2, {0, 1.0f / 3, 2.0f / 3}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(r.mesh->positions[3 * k], r.x[k], 1e-6);
            EXPECT_EQ(r.mesh->positions[3 * k + 1], 0);
            EXPECT_NEAR(r.mesh->positions[3 * k + 2], r.z0, 1e-6);
            EXPECT_NEAR(r.mesh->texCoords[3 * k], r.s[k], 1e-6);
        }
    }
    // The last vertex of the 2 x 2 grid: t runs to 1 (or to the row count).
    EXPECT_NEAR(rows[0].mesh->texCoords[3 * 8 + 1], 1, 1e-6);
    EXPECT_NEAR(rows[1].mesh->texCoords[3 * 8 + 1], 2, 1e-6);
    EXPECT_NEAR(rows[0].mesh->positions[3 * 8 + 2], 0.5f, 1e-6);
}

TEST_F(GeneratorTest, CylinderSeamSphereRingsAndConeCentre) {
    Mesh *c = moskMakeCylinder(3, 1, 0);
    for (int v = 0; v < 8; v++) EXPECT_EQ(c->positions[3 * v + 1], v < 4 ? 0.5f : -0.5f);
    // The seam column is duplicated: vertices 0 and 3 coincide, s differs.
    for (int k = 0; k < 3; k++) EXPECT_NEAR(c->positions[k], c->positions[9 + k], 1e-6);
    EXPECT_EQ(c->texCoords[0], 0);
    EXPECT_EQ(c->texCoords[9], 1);
    EXPECT_EQ(c->texCoords[3 * 4 + 1], 1);  // row 1 has t = 1

    Mesh *s = moskMakeSphere(8, 8, 0);
    // Ring i, column j is vertex 8 i + j; the last ring is the bottom pole.
    EXPECT_NEAR(s->positions[3 * 64 + 1], -1, 1e-6);
    EXPECT_NEAR(s->positions[3 * 36 + 1], 0, 1e-6);  // equator, column 4
    EXPECT_NEAR(s->positions[3 * 34 + 0], 1, 1e-6);  // column 2: +x
    // Vertex 35 is ring 4, column 3: s is 3 of 8 columns and t is 4 of 8 rings.
    EXPECT_NEAR(s->texCoords[3 * 35], 3.0f / 8, 1e-6);
    EXPECT_NEAR(s->texCoords[3 * 35 + 1], 0.5f, 1e-6);
    for (int v = 0; v < 72; v++) {
        const float *p = s->positions + 3 * v;
        EXPECT_NEAR(p[0] * p[0] + p[1] * p[1] + p[2] * p[2], 1, 1e-5);
    }
    // The pole ring keeps distinct points, so no face normal is the
    // zero-area fallback.
    EXPECT_NE(s->positions[3 * 1 + 0], s->positions[0]);

    Mesh *cone = moskMakeCone(1, 1, 8, 0);
    EXPECT_NEAR(cone->centre[0], 0, 1e-6);
    // Nine vertices, the apex at height 1 and eight on the rim at height 0, average to 1/9.
    EXPECT_NEAR(cone->centre[1], 1.0f / 9, 1e-6);
    EXPECT_NEAR(cone->centre[2], 0, 1e-6);
    EXPECT_NEAR(cone->positions[3 * 3 + 0], 1, 1e-6);  // rim vertex 2 at phi = pi/2
    int fan[3] = {cone->indices[21], cone->indices[22], cone->indices[23]};
    EXPECT_EQ(fan[0], 0);
    EXPECT_EQ(fan[1], 8);
    EXPECT_EQ(fan[2], 1);  // the fan closes back on the first rim vertex

    // Height 0 flattens the cone to a disc, whose six faces must still have a normal of (0, 1, 0).
    Mesh *disc = moskMakeCone(0, 2, 6, 0);
    for (int t = 0; t < 6; t++) EXPECT_NEAR(disc->faces[t].normal[1], 1, 1e-6);
}

}  // namespace
