// Meshes: the builder (normals, seams, texture seam repair, generated
// coordinates and colours), the three draw kinds, and the model files.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/runstate.h"
#include "engine/mosk.h"
#include "harness.h"
#include "shell/loop.h"
#include "shell/options.h"
#include "shell/run.h"
#include "tools/toolkit/files.h"

namespace {

// ---------------------------------------------------------------- fixtures

// A ring of 4 columns and 2 rows whose seam column (k = 4) duplicates
// column 0, like a lathed model: 10 vertices, 8 triangles, 2 seams.
MeshData seamRing() {
    // Vertex k of row i has index 5 * i + k. Column 4 falls on column 0 only up to rounding, since
    // sin(2 pi) comes out near -2.4e-16, so its pairs with column 0 are listed in seams and cannot
    // be found by comparing coordinates bit for bit.
    MeshData d;
    const int S = 4, R = 1;
    for (int i = 0; i <= R; i++)
        for (int k = 0; k <= S; k++) {
            double theta = 2 * M_PI * k / S;
            d.positions.insert(d.positions.end(),
                               {float(std::sin(theta)), 0.5f - i, float(std::cos(theta))});
            // s runs from 0 at column 0 to 1 at column 4. The two columns share a place but not a
            // coordinate, which is why the ring needs a duplicate column at all.
            d.texCoords.insert(d.texCoords.end(), {float(k) / S, float(i), 0});
        }
    for (int i = 0; i < R; i++)
        for (int k = 0; k < S; k++) {
            // e is the corner of the quad in row i, and f is the corner diagonally across in the
            // next row. For k = 3 they are 3 and 9, giving the triangles (3, 8, 9) and (4, 3, 9),
            // which use the duplicates 4 and 9 and not 0 and 5.
            int e = (S + 1) * i + k, f = (S + 1) * (i + 1) + k + 1;
            d.indices.insert(d.indices.end(), {e, (S + 1) * (i + 1) + k, f, e + 1, e, f});
        }
    // The normal triangles are the same triangles with each duplicate replaced by its source: 4
    // becomes 0 and 9 becomes 5, while other indices stay. This must agree with the pairs in
    // seams, which are stored as duplicate first, source second.
    for (int idx : d.indices) d.normalIndices.push_back(idx % (S + 1) == S ? idx - S : idx);
    d.seams = {4, 0, 9, 5};
    d.vertexCount = 10;
    d.triangleCount = 8;
    d.seamCount = 2;
    // This is the 10 vertices less the 2 duplicates. The ring without seams in the round trip test
    // sets it to 10 for the same reason.
    d.extraCount = 8;
    return d;
}

// Builds a mesh from the fixture without colours. With withSeams false the normal indices and
// seams are null and the seam count is 0, so the builder sees columns 0 and 4 as unrelated
// vertices; comparing both builds shows what the seams contribute.
Mesh *buildFrom(const MeshData *d, RenderFlags flags, bool withSeams) {
    return moskBuildMesh(d->indices.data(), d->positions.data(), d->texCoords.data(), nullptr,
                         withSeams ? d->normalIndices.data() : nullptr,
                         withSeams ? d->seams.data() : nullptr, d->vertexCount, d->triangleCount,
                         withSeams ? d->seamCount : 0, flags);
}

// Leaves the positions alone, so whatever a deformed draw then shows or stores must agree with the
// undeformed mesh.
void identityDeform(float *out, float, const float *p, const float *, float, float) {
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
}

// Pushes a vertex along its normal by 0.3 * user: user 1 takes a unit sphere to radius 1.3, and
// user 0 is the same as identityDeform.
void inflateDeform(float *out, float, const float *p, const float *n, float user, float) {
    for (int k = 0; k < 3; k++) out[k] = p[k] + n[k] * 0.3f * user;
}

// ---------------------------------------------------------------- feedback

struct FbVertex {
    // The fields follow the order in which GL_3D_COLOR_TEXTURE reports a vertex in RGBA mode: 3
    // window coordinates, 4 colour and 4 texture values. The parser copies the 11 floats straight
    // over the struct, so a new or moved field breaks it.
    float x, y, z;
    float colour[4];
    float tex[4];
};
using FbPolygon = std::vector<FbVertex>;

// Runs draw in feedback mode over an orthographic box that holds every test
// mesh whole, with culling off, texturing on (so coordinates are reported)
// and the current lights; returns the polygons in drawing order.
std::vector<FbPolygon> feedback(const std::function<void()> &draw) {
    // Made by the first call and reused by later ones, so those must run in a context where the
    // texture name still exists.
    static GLuint texture;
    if (!texture) {
        const unsigned char white[4] = {255, 255, 255, 255};
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-4, 4, -4, 4, -4, 4);
    // Feedback reports texture coordinates after the texture matrix has been applied, so it has to
    // be the identity for tests to read back the values stored in the list.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);
    // Flat shading would give all corners of a triangle one colour, and listNormals could no
    // longer recover a normal per corner.
    glShadeModel(GL_SMOOTH);
    // Culling works in feedback mode too: with it on, triangles facing away would be missing and
    // the polygon count would not match the triangle count.
    glDisable(GL_CULL_FACE);

    // A triangle takes 35 floats: the token, the vertex count and 3 * 11 values. The buffer
    // therefore holds about 29,900 triangles. It has to be handed over before the mode changes,
    // because entering GL_FEEDBACK without a buffer is a GL error.
    std::vector<GLfloat> buf(1 << 20);
    glFeedbackBuffer(GLsizei(buf.size()), GL_3D_COLOR_TEXTURE, buf.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode returns the number of floats written, or a negative number if the
    // buffer overflowed. In that case the loop below does not run and the caller gets no polygons,
    // which the tests notice by their size checks.
    int n = glRenderMode(GL_RENDER);
    glDisable(GL_TEXTURE_2D);

    std::vector<FbPolygon> out;
    for (int i = 0; i < n;) {
        int token = int(buf[size_t(i++)]);
        // The parser knows only polygons. Any other token has a different length, so it cannot be
        // skipped and parsing stops with a failure.
        if (token != GL_POLYGON_TOKEN) {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
        int count = int(buf[size_t(i++)]);
        FbPolygon poly;
        // The step of 11 must equal the number of floats in FbVertex. The loop advances i itself,
        // leaving it on the next token.
        for (int v = 0; v < count; v++, i += 11) {
            FbVertex fv;
            memcpy(&fv, &buf[size_t(i)], sizeof fv);
            poly.push_back(fv);
        }
        out.push_back(poly);
    }
    return out;
}

// Three coloured directional lights along +x, +y, +z (or the negative axes)
// so that the lit colour of a vertex is (max(±n.x,0), max(±n.y,0), max(±n.z,0)).
void axisLights(float sign) {
    // GL transforms a light position by the modelview matrix in force when glLightfv is called.
    // With the identity loaded, the axes of the lights are those of the mesh, as feedback also
    // draws with an identity modelview.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float zero[4] = {0, 0, 0, 1}, one[4] = {1, 1, 1, 1};
    // Everything but the diffuse term is set to zero. An ambient or specular share would be added
    // to the colour and spoil its reading as a normal component.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, zero);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, zero);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, one);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, zero);
    for (int axis = 0; axis < 3; axis++) {
        // The fourth position component stays 0, which makes the light directional, so the colour
        // depends on the normal alone and not on where the vertex is.
        float pos[4] = {0, 0, 0, 0}, colour[4] = {0, 0, 0, 1};
        pos[axis] = sign;
        colour[axis] = 1;
        glLightfv(GL_LIGHT0 + axis, GL_POSITION, pos);
        glLightfv(GL_LIGHT0 + axis, GL_DIFFUSE, colour);
        glLightfv(GL_LIGHT0 + axis, GL_SPECULAR, zero);
        glLightfv(GL_LIGHT0 + axis, GL_AMBIENT, zero);
        glEnable(GL_LIGHT0 + axis);
    }
    glEnable(GL_LIGHTING);
}

// The normal each vertex of the mesh's display list carries, recovered
// from two lit feedback passes.
std::vector<std::vector<float>> listNormals(const Mesh *m) {
    // Lighting clamps negative components to 0, so one pass sees only half of each axis. A normal
    // of (0.6, 0, -0.8) gives (0.6, 0, 0) with the positive lights and (0, 0, 0.8) with the
    // negative ones; the difference of the two is the normal again.
    std::vector<FbPolygon> pass[2];
    for (int s = 0; s < 2; s++) {
        moskResetState(nullptr);
        axisLights(s == 0 ? 1.0f : -1.0f);
        pass[s] = feedback([&] { glCallList(m->displayList); });
    }
    glDisable(GL_LIGHTING);
    std::vector<std::vector<float>> normals;
    EXPECT_EQ(pass[0].size(), pass[1].size());
    // The result has one entry for each polygon corner in drawing order, so corner c of triangle t
    // is entry 3 * t + c. Vertices shared by several triangles appear several times.
    for (size_t t = 0; t < pass[0].size() && t < pass[1].size(); t++)
        for (size_t v = 0; v < pass[0][t].size(); v++) {
            const float *a = pass[0][t][v].colour, *b = pass[1][t][v].colour;
            normals.push_back({a[0] - b[0], a[1] - b[1], a[2] - b[2]});
        }
    return normals;
}

// ---------------------------------------------------------------- pictures

// Draws a lit, camera-viewed scene and returns the picture area.
std::vector<Rgba> litPicture(const std::function<void()> &draw) {
    // The state is reset before every picture, so two pictures differ only by what draw does. This
    // is what makes the pixel comparisons between draw kinds meaningful.
    moskResetState(opaqueBlack);
    Camera cam = moskDefaultCamera(2);
    cam.eye[0] = 0.6f;
    cam.eye[1] = 0.5f;
    moskSetCamera(&cam);
    const float pos[4] = {0.3f, 0.8f, -1, 0}, white[4] = {1, 1, 1, 1},
                dim[4] = {0.1f, 0.1f, 0.1f, 1};
    // The position is fixed with the modelview matrix current at this call, so its place after the
    // camera call is part of how the scene is lit.
    glLightfv(GL_LIGHT0, GL_POSITION, pos);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, dim);
    glEnable(GL_LIGHT0);
    // axisLights switches on lights 0 to 2 and listNormals turns off only GL_LIGHTING, so the two
    // extra lights are put out here explicitly.
    glDisable(GL_LIGHT1);
    glDisable(GL_LIGHT2);
    glEnable(GL_LIGHTING);
    draw();
    glDisable(GL_LIGHTING);
    return readPixels(0, 60, 640, 360);
}

struct PictureDiff {
    int lit;        // pixels of the first picture that are not black
    int differing;  // pixels differing by more than 3 in some channel
};

// Both pictures must have the same size, since b is indexed by the length of a. A pixel counts as
// lit when its channels add up to more than 30, so (10, 10, 10) is still black. It counts as
// differing at most once, from a channel difference of 4 upwards.
PictureDiff compare(const std::vector<Rgba> &a, const std::vector<Rgba> &b) {
    PictureDiff d{0, 0};
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i].r + a[i].g + a[i].b > 30) d.lit++;
        if (std::abs(a[i].r - b[i].r) > 3 || std::abs(a[i].g - b[i].g) > 3 ||
            std::abs(a[i].b - b[i].b) > 3)
            d.differing++;
    }
    return d;
}

class MeshTest : public GlTest {};

// ---------------------------------------------------------------- builder

TEST_F(MeshTest, WrapFixRepairsOnlyTrianglesThatStraddleTheSeam) {
    // The coordinates go in as s and t of a single triangle, and wantS and wantT are what its
    // display list must carry. The rows show that a repair adds 1 to the low corners, handling s
    // and t separately: t = 0.9, 0.02, 0.15 becomes 0.9, 1.02, 1.15 while s stays.
    struct Row {
        const char *name;
        float s[3], t[3];
        RenderFlags flags;
        float wantS[3], wantT[3];
    };
    // 0.2f is stored as about 0.200000003, and this is the float one step below. In the threshold
    // row a corner with exactly this value stays, while the next smaller float is raised by 1, so
    // the comparison is strict.
    const float low = 0.19999998807907104f;
    const Row rows[] = {
        {"s wraps 0.95 -> 0.05",
         {0.95f, 0.05f, 0.95f},
         {0.1f, 0.2f, 0.3f},
         MeshWrapFix,
         {0.95f, 1.05f, 0.95f},
         {0.1f, 0.2f, 0.3f}},
        {"0.3 .. 0.9 is no wrap",
         {0.3f, 0.9f, 0.3f},
         {0, 0, 0},
         MeshWrapFix,
         {0.3f, 0.9f, 0.3f},
         {0, 0, 0}},
        {"t repaired independently of s",
         {0.4f, 0.5f, 0.6f},
         {0.9f, 0.02f, 0.15f},
         MeshWrapFix,
         {0.4f, 0.5f, 0.6f},
         {0.9f, 1.02f, 1.15f}},
        {"threshold is the float just below 0.2",
         {1.01f, std::nextafter(low, 0.0f), low},
         {0, 0, 0},
         MeshWrapFix,
         {1.01f, std::nextafter(low, 0.0f) + 1, low},
         {0, 0, 0}},
        {"without the flag nothing moves",
         {0.95f, 0.05f, 0.95f},
         {0, 0, 0},
         0,
         {0.95f, 0.05f, 0.95f},
         {0, 0, 0}},
        {"flat shading alone does not repair",
         {0.95f, 0.05f, 0.95f},
         {0, 0, 0},
         FlatShade,
         {0.95f, 0.05f, 0.95f},
         {0, 0, 0}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        float *p = new float[9]{0, 0, 0, 1, 0, 0, 0, 1, 0};
        float *tc = new float[9];
        for (int v = 0; v < 3; v++) {
            tc[3 * v] = row.s[v];
            tc[3 * v + 1] = row.t[v];
            tc[3 * v + 2] = 0;
        }
        int *tri = new int[3]{0, 1, 2};
        Mesh *m = moskBuildMesh(tri, p, tc, nullptr, nullptr, nullptr, 3, 1, 0, row.flags);
        moskResetState(nullptr);
        std::vector<FbPolygon> polys = feedback([&] { glCallList(m->displayList); });
        // One triangle inside the feedback box must come back as one polygon with 3 corners. The
        // assertions also guard the indexing below.
        ASSERT_EQ(polys.size(), 1u);
        ASSERT_EQ(polys[0].size(), 3u);
        for (int v = 0; v < 3; v++) {
            EXPECT_NEAR(polys[0][v].tex[0], row.wantS[v], 1e-6) << "vertex " << v;
            EXPECT_NEAR(polys[0][v].tex[1], row.wantT[v], 1e-6) << "vertex " << v;
        }
    }
}

TEST_F(MeshTest, FlatShadeGivesFaceNormalsAndSmoothGivesAveragedNormals) {
    Mesh *smooth = moskMakeSphere(8, 8, 0);
    Mesh *flat = moskMakeSphere(8, 8, FlatShade);

    // The builder's own arrays: unit vertex normals that are the normalised
    // sum of the adjacent face normals.
    for (int v = 0; v < smooth->vertexCount; v++) {
        // The expected normal is rebuilt the slow way, by scanning all triangles for each vertex.
        // Each adjacent face adds its normal once whatever its area, so weighting the faces by
        // size in the builder would break this test.
        const float *n = smooth->normals + 3 * v;
        EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0, 1e-5);
        float sum[3] = {0, 0, 0};
        for (int t = 0; t < smooth->triangleCount; t++) {
            const Face &f = smooth->faces[t];
            if (f.i0 == v || f.i1 == v || f.i2 == v)
                for (int k = 0; k < 3; k++) sum[k] += f.normal[k];
        }
        float len = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        for (int k = 0; k < 3; k++) EXPECT_NEAR(n[k], sum[k] / len, 1e-5) << "vertex " << v;
    }

    // What the display lists actually carry.
    std::vector<std::vector<float>> flatNormals = listNormals(flat);
    std::vector<std::vector<float>> smoothNormals = listNormals(smooth);
    // The corners are matched by position in the list, which requires the display list to draw
    // separate triangles in index order. The tolerance of 2e-3 is wider than the 1e-5 above
    // because these normals have gone through the GL lighting calculation.
    ASSERT_EQ(flatNormals.size(), size_t(3 * flat->triangleCount));
    ASSERT_EQ(smoothNormals.size(), size_t(3 * smooth->triangleCount));
    int smoothDiffersFromFace = 0;
    for (int t = 0; t < flat->triangleCount; t++) {
        const Face &f = flat->faces[t];
        const int corner[3] = {f.i0, f.i1, f.i2};
        for (int c = 0; c < 3; c++) {
            for (int k = 0; k < 3; k++) {
                EXPECT_NEAR(flatNormals[size_t(3 * t + c)][k], f.normal[k], 2e-3)
                    << "triangle " << t;
                EXPECT_NEAR(smoothNormals[size_t(3 * t + c)][k], smooth->normals[3 * corner[c] + k],
                            2e-3)
                    << "triangle " << t;
            }
            // Counts corners whose vertex normal is clearly off the face normal. Without at least
            // one, the flat and smooth checks would expect the same values and could not tell the
            // two modes apart.
            if (std::fabs(smooth->normals[3 * corner[c]] - f.normal[0]) > 0.05f)
                smoothDiffersFromFace++;
        }
    }
    EXPECT_GT(smoothDiffersFromFace, 0);
}

TEST_F(MeshTest, SeamDuplicatesShareTheirSourceNormal) {
    // The ring is static so that it outlives the meshes built from it. The builder stores the
    // texture coordinate pointer it is given, as the last check of
    // CentreRadiusAndGeneratedCoordinatesAndColours shows.
    static const MeshData ring = seamRing();
    Mesh *seamed = buildFrom(&ring, 0, true);
    Mesh *plain = buildFrom(&ring, 0, false);
    for (int pair = 0; pair < 2; pair++) {
        // The pairs are (4, 0) in the upper row and (9, 5) in the lower one. At vertex 0 two
        // triangles lean to +x and one to -x, giving (1, 0, 3). At vertex 5 it is the other way
        // round, giving (-1, 0, 3). So x is compared by magnitude and z with its sign.
        int dup = ring.seams[size_t(2 * pair)], src = ring.seams[size_t(2 * pair + 1)];
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(seamed->normals[3 * dup + k], seamed->normals[3 * src + k]);
        // Column 0 faces +z. Once the seam is closed the quads on both sides
        // count (two triangles of one, one of the other): (1, 0, 3) / sqrt(10)
        // in the quads' frame, i.e. z = 0.9487; one side alone gives 0.7071.
        EXPECT_NEAR(std::fabs(seamed->normals[3 * src + 0]), 0.31623, 1e-4);
        EXPECT_NEAR(seamed->normals[3 * src + 2], 0.94868, 1e-4);
        EXPECT_NEAR(plain->normals[3 * src + 2], 0.70711, 1e-4);
        // Without seams each copy only sees its own side.
        EXPECT_GT(std::fabs(plain->normals[3 * dup] - plain->normals[3 * src]), 0.5f);
    }

    // The deformed draw recomputes the working normals the same way: the
    // duplicates must not be left without a normal.
    moskResetState(opaqueBlack);
    // The draw fills workNormals. Because the deform changes nothing, they must equal the
    // builder's normals, seams included. A duplicate left out of the summing would be a zero
    // vector, and normalising that divides 0 by 0, hence the test for finite values.
    moskDrawMeshDeformed(seamed, 0, identityDeform, 1, 0, 0);
    for (int pair = 0; pair < 2; pair++) {
        int dup = ring.seams[size_t(2 * pair)], src = ring.seams[size_t(2 * pair + 1)];
        for (int k = 0; k < 3; k++) {
            EXPECT_TRUE(std::isfinite(seamed->workNormals[3 * dup + k]));
            EXPECT_EQ(seamed->workNormals[3 * dup + k], seamed->workNormals[3 * src + k]);
            EXPECT_NEAR(seamed->workNormals[3 * src + k], seamed->normals[3 * src + k], 1e-6);
        }
    }
}

TEST_F(MeshTest, BuilderIgnoresNonMeshBitsAndLeavesBlendingAlone) {
    Mesh *reference = moskMakeSphere(6, 4, 0);
    // These four bits do not concern the builder, so both spheres must come out the same. Blending
    // is checked right after the build, before the reset below could hide a change of state.
    Mesh *noisy = moskMakeSphere(6, 4, BlendAdd | NoCull | TexSphereMap | BlendAlpha);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    moskResetState(nullptr);
    std::vector<FbPolygon> a = feedback([&] { glCallList(reference->displayList); });
    std::vector<FbPolygon> b = feedback([&] { glCallList(noisy->displayList); });
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), size_t(reference->triangleCount));
    for (size_t t = 0; t < a.size(); t++)
        for (size_t v = 0; v < 3; v++) {
            // Exact equality is right here: both lists come from the same input by the same steps,
            // so even the last bit has no reason to differ.
            EXPECT_EQ(a[t][v].x, b[t][v].x);
            EXPECT_EQ(a[t][v].tex[0], b[t][v].tex[0]);
        }
    // The list must not switch blending on when it is drawn either.
    moskResetState(nullptr);
    glCallList(noisy->displayList);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(MeshTest, CentreRadiusAndGeneratedCoordinatesAndColours) {
    Mesh *box = moskMakeBox(1, 0);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(box->centre[k], 0, 1e-6);
    // The box reaches from -1 to 1 on each axis, so a corner lies sqrt(1 + 1 + 1) from the origin.
    EXPECT_NEAR(box->radius, std::sqrt(3.0f), 1e-6);

    // Radius is measured from the origin, not from the centre.
    float *p = new float[9]{2, 0, 0, 3, 0, 0, 2, 1, 0};
    int *tri = new int[3]{0, 1, 2};
    Mesh *off = moskBuildMesh(tri, p, nullptr, nullptr, nullptr, nullptr, 3, 1, 0, 0);
    // The vertices lie 2, 3 and sqrt(5) from the origin, so the radius is 3. Measured from the
    // centre (7/3, 1/3, 0) it would be only about 0.745.
    EXPECT_NEAR(off->radius, 3, 1e-6);
    EXPECT_NEAR(off->centre[0], 7.0f / 3, 1e-6);
    EXPECT_NEAR(off->faces[0].centroid[1], 1.0f / 3, 1e-6);
    // Without given arrays and without flags asking for them, the builder leaves both pointers
    // null, so users of a mesh must expect that.
    EXPECT_EQ(off->texCoords, nullptr);
    EXPECT_EQ(off->colours, nullptr);

    // Cylinder map and normal colours follow the normal direction. A box
    // without its texture coordinates has one normal per face.
    Mesh *src = moskMakeBox(1, 0);
    // The box has 24 vertices, 4 for each side, and 12 triangles. Corners are not shared between
    // sides, so a vertex normal is the plain direction of its side and the expected values can be
    // worked out by hand.
    Mesh *mapped = moskBuildMesh(src->indices, src->positions, nullptr, nullptr, nullptr, nullptr,
                                 24, 12, 0, MeshCylinderMap | MeshNormalColours);
    struct Row {
        int vertex;
        float s, t;
        float colour[3];
    };
    // The rows fit s = atan2(nx, nz) / (2 pi) + 0.5, t = ny / 2 + 0.5 and colour = n / 2 + 0.5.
    // For +x, atan2(1, 0) is pi/2, so s = 0.75. Top and bottom have nx = nz = 0, where atan2 gives
    // 0 and s = 0.5. The -z row needs nx to be +0, as atan2(-0, -1) is -pi and would give s = 0.
    const Row rows[] = {
        {0, 0.5f, 1.0f, {0.5f, 1.0f, 0.5f}},    // top: normal +y
        {4, 0.5f, 0.0f, {0.5f, 0.0f, 0.5f}},    // bottom: -y
        {12, 0.5f, 0.5f, {0.5f, 0.5f, 1.0f}},   // +z
        {16, 0.75f, 0.5f, {1.0f, 0.5f, 0.5f}},  // +x
        {20, 0.25f, 0.5f, {0.0f, 0.5f, 0.5f}},  // -x
        {8, 1.0f, 0.5f, {0.5f, 0.5f, 0.0f}},    // -z: atan2(0, -1) = pi
    };
    ASSERT_NE(mapped->texCoords, nullptr);
    ASSERT_NE(mapped->colours, nullptr);
    ASSERT_NE(mapped->workColours, nullptr);
    for (const Row &r : rows) {
        EXPECT_NEAR(mapped->texCoords[3 * r.vertex], r.s, 1e-6) << "vertex " << r.vertex;
        EXPECT_NEAR(mapped->texCoords[3 * r.vertex + 1], r.t, 1e-6) << "vertex " << r.vertex;
        EXPECT_EQ(mapped->texCoords[3 * r.vertex + 2], 0);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(mapped->colours[3 * r.vertex + k], r.colour[k], 1e-6);
    }
    // Given coordinates win over the cylinder map.
    Mesh *given = moskBuildMesh(src->indices, src->positions, src->texCoords, nullptr, nullptr,
                                nullptr, 24, 12, 0, MeshCylinderMap);
    // This compares pointers, not contents: the mesh uses the caller's array itself.
    EXPECT_EQ(given->texCoords, src->texCoords);
}

// ---------------------------------------------------------------- drawing

TEST_F(MeshTest, FrameCountersGrowByTheMeshCountsForEveryDrawKind) {
    Mesh *sphere = moskMakeSphere(8, 8, 0);
    // The sphere has 72 vertices and 128 triangles, and the array holds one RGB triple per vertex.
    // A grey of 0.5 could stand for a normal component of 0 only, so the final loop of this test
    // shows that the deformed draw computed its colours from the normals instead of keeping these.
    float *colours = new float[3 * 72];
    for (int i = 0; i < 3 * 72; i++) colours[i] = 0.5f;
    Mesh *coloured = moskBuildMesh(sphere->indices, sphere->positions, sphere->texCoords, colours,
                                   nullptr, nullptr, 72, 128, 0, 0);
    Mesh *flat = moskMakeSphere(8, 8, FlatShade | MeshNormalColours);
    struct Row {
        const char *name;
        const Mesh *mesh;
        std::function<void()> draw;
    };
    // The lambdas capture the mesh pointers by reference, so the table may be used only while
    // those locals are alive.
    const Row rows[] = {
        {"display list", sphere, [&] { moskDrawMesh(sphere, 0); }},
        {"deformed", sphere, [&] { moskDrawMeshDeformed(sphere, 1, inflateDeform, 1, 0, 0); }},
        {"deformed with caller colours", coloured,
         [&] { moskDrawMeshDeformed(coloured, 1, inflateDeform, 2, 0, 0); }},
        {"deformed flat", flat,
         [&] { moskDrawMeshDeformed(flat, 1, inflateDeform, 1, 0, FlatShade); }},
        {"exploded", sphere, [&] { moskDrawMeshExploded(sphere, 0.5f, 1, 2, 0); }},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        moskResetState(opaqueBlack);
        // The reset has to bring the counters back to 0; otherwise the sums expected below would
        // include the draws of the previous row.
        ASSERT_EQ(vertexCount, 0);
        r.draw();
        EXPECT_EQ(vertexCount, r.mesh->vertexCount);
        EXPECT_EQ(triangleCount, r.mesh->triangleCount);
        // A second draw tells adding from assigning: a counter that was merely set would still
        // show one mesh here.
        r.draw();
        EXPECT_EQ(vertexCount, 2 * r.mesh->vertexCount);
        EXPECT_EQ(triangleCount, 2 * r.mesh->triangleCount);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    // Deformed colours follow the deformed normals.
    for (int i = 0; i < 3 * 72; i++)
        ASSERT_NEAR(coloured->workColours[i], coloured->workNormals[i] * 0.5f + 0.5f, 1e-6);
}

TEST_F(MeshTest, IdentityDeformAndZeroExplosionMatchTheDisplayList) {
    Mesh *sphere = moskMakeSphere(8, 8, 0);
    std::vector<Rgba> listed = litPicture([&] { moskDrawMesh(sphere, 0); });
    std::vector<Rgba> deformed =
        litPicture([&] { moskDrawMeshDeformed(sphere, 0, identityDeform, 2, 0.5f, 0); });
    std::vector<Rgba> exploded = litPicture([&] { moskDrawMeshExploded(sphere, 1, 0, 3, 0); });
    std::vector<Rgba> inflated =
        litPicture([&] { moskDrawMeshDeformed(sphere, 0, inflateDeform, 1, 0, 0); });
    std::vector<Rgba> blown = litPicture([&] { moskDrawMeshExploded(sphere, 0.5f, 1, 1, 0); });

    // The count of lit pixels is taken from the display list picture and scales all limits below.
    // If the sphere were off screen, two black pictures would match perfectly, so more than 11,520
    // lit pixels are required first.
    PictureDiff d = compare(listed, deformed);
    EXPECT_GT(d.lit, 640 * 360 / 20);  // the sphere really is on screen
    // Half a percent of the lit pixels may differ, because vertices that take another path to the
    // screen can round differently at edges.
    EXPECT_LE(d.differing, d.lit / 200);
    EXPECT_LE(compare(listed, exploded).differing, d.lit / 200);
    // And the other settings really change the picture.
    EXPECT_GT(compare(listed, inflated).differing, d.lit / 10);
    EXPECT_GT(compare(listed, blown).differing, d.lit / 10);
}

TEST_F(MeshTest, DisableArraysTurnsOffEveryClientArray) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // The texture coordinate array is switched per texture unit, and the unit is chosen by
    // glClientActiveTexture. All four have to be enabled one after the other to show that
    // moskDisableArrays visits each of them.
    for (int unit = 0; unit < 4; unit++) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    moskDisableArrays();
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    // The active unit must be read before the loop below, which selects units itself and would
    // overwrite what moskDisableArrays left behind.
    GLint active = 0;
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    for (int unit = 0; unit < 4; unit++) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY)) << "unit " << unit;
    }
    glClientActiveTexture(GL_TEXTURE0);
}

// ---------------------------------------------------------------- model files

void setU32(std::vector<unsigned char> &b, size_t at, uint32_t v) {
    // Writes the lowest byte first, as the file format does. The tests use it to damage header
    // words: the vertex count at 0, the triangle count at 4, the reserved word at 8 and the seam
    // count at 12.
    for (int i = 0; i < 4; i++) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST(MeshFile, LayoutPlacesEveryArrayOnA16ByteBoundary) {
    // Worked by hand: header 20 -> 32; each array rounded up to 16.
    EXPECT_EQ(moskMeshBlockSize(1, 1, 0), 76);
    // Positions start at 32 and end at 44, texture coordinates run from 48 to 60, indices from 64
    // to 76, normal indices from 80 to 92, and the seam pair from 96 to 104. Without seams the
    // last two arrays are absent and the block ends at 76, as the final array is not padded.
    EXPECT_EQ(moskMeshBlockSize(1, 1, 1), 104);
    // Here each array happens to end on a multiple of 16: 32 + 1968 = 2000, then 3968, 7664, 11360
    // and finally 11392 after 4 seam pairs of 8 bytes.
    EXPECT_EQ(moskMeshBlockSize(164, 308, 4), 11392);
    EXPECT_EQ(moskMeshBlockSize(-1, 1, 0), -1);

    MeshData d = seamRing();
    std::vector<unsigned char> b = moskEncodeMeshBlock(d);
    ASSERT_EQ(int64_t(b.size()), moskMeshBlockSize(10, 8, 2));
    const unsigned char header[20] = {10, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 8, 0, 0, 0};
    EXPECT_EQ(memcmp(b.data(), header, 20), 0);
    float firstPosition[3];
    memcpy(firstPosition, &b[32], 12);  // little-endian host
    EXPECT_EQ(firstPosition[2], d.positions[2]);
    int firstSeam[2];
    // The block is 496 bytes long and its 2 pairs take the last 16, so the seams start at 480.
    size_t seamsAt = b.size() - 16;
    memcpy(firstSeam, &b[seamsAt], 8);
    EXPECT_EQ(seamsAt % 16, 0u);
    EXPECT_EQ(firstSeam[0], 4);
    EXPECT_EQ(firstSeam[1], 0);
}

TEST(MeshFile, RoundTripsThroughWriterAndLoader) {
    std::string dir = makeTempDir();
    MeshData seamed = seamRing();
    MeshData plain = seamRing();
    // Without seams the two optional arrays must be empty as well, and they have to come back
    // empty from the loader.
    plain.seamCount = 0;
    plain.normalIndices.clear();
    plain.seams.clear();
    plain.extraCount = 10;
    for (const MeshData *in : {&seamed, &plain}) {
        std::string path = dir + "/ring" + std::to_string(in->seamCount) + ".mesh";
        moskWriteMeshFile(path.c_str(), *in);
        const MeshData *out = moskLoadMeshFile(path.c_str());
        EXPECT_EQ(out->vertexCount, in->vertexCount);
        EXPECT_EQ(out->triangleCount, in->triangleCount);
        EXPECT_EQ(out->seamCount, in->seamCount);
        EXPECT_EQ(out->extraCount, in->extraCount);
        // The coordinates are compared exactly, since the file stores the floats themselves and
        // nothing may be lost on the way.
        EXPECT_EQ(out->positions, in->positions);
        EXPECT_EQ(out->texCoords, in->texCoords);
        EXPECT_EQ(out->indices, in->indices);
        EXPECT_EQ(out->normalIndices, in->normalIndices);
        EXPECT_EQ(out->seams, in->seams);
    }
}

TEST(MeshFile, ParserRejectsEachKindOfDamage) {
    // A row can do damage at two stages: editData changes the mesh before it is encoded, editBytes
    // changes the finished block. Sizes and header words are damaged in the bytes, so that the
    // block no longer agrees with itself. The message needs to be only a part of the parser's
    // text.
    struct Row {
        const char *name;
        std::function<void(MeshData &)> editData;
        std::function<void(std::vector<unsigned char> &)> editBytes;
        const char *message;
    };
    // Fill the stage that a row does not use. The array positions in the table give the numbers in
    // the messages: indices[4] is in triangle 4 / 3 = 1, normalIndices[23] in triangle 7, seams[3]
    // in pair 1 and texCoords[29] at vertex 9.
    auto none = [](MeshData &) {};
    auto same = [](std::vector<unsigned char> &) {};
    const Row rows[] = {
        {"truncated", none, [](auto &b) { b.pop_back(); }, "need"},
        {"trailing byte", none, [](auto &b) { b.push_back(0); }, "need"},
        {"short header", none, [](auto &b) { b.resize(12); }, "too short"},
        {"empty file", none, [](auto &b) { b.clear(); }, "too short"},
        {"triangle index too big", [](MeshData &d) { d.indices[4] = 10; }, same,
         "triangle 1 refers to vertex 10"},
        {"negative triangle index", [](MeshData &d) { d.indices[0] = -1; }, same,
         "triangle 0 refers to vertex -1"},
        {"normal index out of range", [](MeshData &d) { d.normalIndices[23] = 12; }, same,
         "normal triangle 7"},
        {"seam out of range", [](MeshData &d) { d.seams[3] = 10; }, same, "seam pair 1"},
        {"reserved word", none, [](auto &b) { setU32(b, 8, 7); }, "reserved"},
        // 0x15555556 x 12 bytes wraps to 8 in 32-bit arithmetic.
        {"counts overflowing 32 bits", none, [](auto &b) { setU32(b, 0, 0x15555556u); }, "need"},
        {"counts too large", none, [](auto &b) { setU32(b, 4, 0x7fffffffu); }, "too large"},
        {"negative seam count", none, [](auto &b) { setU32(b, 12, 0xffffffffu); }, "bad counts"},
        {"zero vertices", none, [](auto &b) { setU32(b, 0, 0); }, "bad counts"},
        {"NaN position", [](MeshData &d) { d.positions[4] = NAN; }, same, "position of vertex 1"},
        {"infinite texture coordinate", [](MeshData &d) { d.texCoords[29] = INFINITY; }, same,
         "texture coordinate of vertex 9"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        MeshData d = seamRing();
        r.editData(d);
        std::vector<unsigned char> b = moskEncodeMeshBlock(d);
        r.editBytes(b);
        MeshData out;
        // An empty string means the block was accepted. No message can be found in it, so wrongly
        // accepted damage fails the next check.
        std::string e = moskParseMeshBlock(b.data(), b.size(), &out);
        EXPECT_NE(e.find(r.message), std::string::npos) << "got: \"" << e << "\"";
    }

    // Every proper prefix is refused, read from a buffer of exactly its size.
    std::vector<unsigned char> full = moskEncodeMeshBlock(seamRing());
    // At n = 0 the vector's data pointer may be null, so the parser has to judge the size before
    // it reads a byte.
    for (size_t n = 0; n < full.size(); n++) {
        std::vector<unsigned char> prefix(full.begin(), full.begin() + long(n));
        MeshData out;
        ASSERT_FALSE(moskParseMeshBlock(prefix.data(), n, &out).empty()) << n << " bytes";
    }
}

TEST(MeshFile, DamagedFilesEndWithAFatalReportNamingTheFile) {
    std::string dir = makeTempDir();
    auto write = [&](const char *name, const std::vector<unsigned char> &b) {
        std::string path = dir + "/" + name;
        EXPECT_TRUE(writeFileAtomic(path, b)) << path;
        return path;
    };
    MeshData good = seamRing();
    std::vector<unsigned char> valid = moskEncodeMeshBlock(good);

    // The loader ends the process on a bad file, so loading is done in a child program. The intact
    // file goes first: once it passes, a failure below can be put down to the damage.
    ChildResult ok = runProgram(LOAD_PROBE_EXE, {"model", write("good.mesh", valid)}, 30);
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_NE(ok.out.find("model: 10 vertices, 8 triangles, 2 seams"), std::string::npos);

    std::vector<unsigned char> truncated(valid.begin(), valid.end() - 5);
    MeshData badIndex = seamRing();
    badIndex.indices[7] = 99;
    MeshData badSeam = seamRing();
    badSeam.seams[0] = -3;
    std::vector<unsigned char> overflow = valid;
    // As a triangle count, 0x15555556 * 12 bytes is 2^32 + 8, which would shrink to 8 in 32-bit
    // arithmetic and make the file look long enough.
    setU32(overflow, 4, 0x15555556u);
    struct Row {
        const char *file;
        std::vector<unsigned char> bytes;
        const char *message;
    };
    const Row rows[] = {
        {"truncated.mesh", truncated, "size is"},
        {"index.mesh", moskEncodeMeshBlock(badIndex), "triangle 2 refers to vertex 99"},
        {"seam.mesh", moskEncodeMeshBlock(badSeam), "seam pair 0 refers to vertex -3"},
        {"overflow.mesh", overflow, "need"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.file);
        std::string path = write(r.file, r.bytes);
        ChildResult c = runProgram(LOAD_PROBE_EXE, {"model", path}, 30);
        EXPECT_EQ(c.exitCode, 1);
        EXPECT_FALSE(c.timedOut);
        // The report must begin with the program's prefix and the full path, so the user can tell
        // which file is damaged.
        EXPECT_NE(c.err.find("MOSK: " + path + ": "), std::string::npos) << c.err;
        EXPECT_NE(c.err.find(r.message), std::string::npos) << c.err;
    }
    std::string missing = dir + "/missing.mesh";
    ChildResult c = runProgram(LOAD_PROBE_EXE, {"model", missing}, 30);
    EXPECT_EQ(c.exitCode, 1);
    EXPECT_NE(c.err.find("MOSK: " + missing + " not found"), std::string::npos) << c.err;
}

// What is no model file at all: read no further than a model can be long,
// and say why, in a child whose memory stays small.
TEST(MeshFile, DirectoriesAndEndlessOrOversizedFilesAreRefusedEarly) {
    std::string dir = makeTempDir();
    std::string oversized = dir + "/oversized.mesh";
    // A valid header and zeros beyond the cap (sparse: no disk is used).
    std::vector<unsigned char> valid = moskEncodeMeshBlock(seamRing());
    ASSERT_TRUE(writeFileAtomic(oversized, valid.data(), 20));
    // One byte over the cap is the smallest size that must be refused. truncate extends the file
    // beyond its 20 header bytes, and the added part reads as zeros.
    ASSERT_EQ(truncate(oversized.c_str(), (off_t)meshFileMaxBytes + 1), 0);
    const std::string cap = std::to_string(meshFileMaxBytes);
    struct Row {
        std::string path, message;
    };
    // A directory can be opened but not read. /dev/zero has no end and tells no useful size, so
    // only counting the bytes while reading can stop the loader there.
    const Row rows[] = {
        {dir, dir + ": read error (Is a directory)"},
        {"/dev/zero", "/dev/zero: larger than " + cap + " bytes, too large for a model file"},
        {oversized, oversized + ": larger than " + cap + " bytes, too large for a model file"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.path);
        ChildResult c = runProgram(LOAD_PROBE_EXE, {"model", r.path}, 30, VESSELS_SOURCE_DIR, 1024);
        EXPECT_EQ(c.exitCode, 1);
        EXPECT_FALSE(c.timedOut);
        EXPECT_NE(c.err.find("MOSK: " + r.message), std::string::npos) << c.err;
        EXPECT_LT(c.peakRssMb, 100);
    }
    // At the cap exactly the file is read (and then checked as a model).
    ASSERT_EQ(truncate(oversized.c_str(), (off_t)meshFileMaxBytes), 0);
    // The header still describes the ring of 496 bytes, so the complaint is now about a size that
    // does not fit the counts and no longer about the cap.
    ChildResult c = runProgram(LOAD_PROBE_EXE, {"model", oversized}, 30);
    EXPECT_EQ(c.exitCode, 1);
    EXPECT_NE(c.err.find("MOSK: " + oversized + ": size is " + cap + " bytes"), std::string::npos)
        << c.err;
}

}  // namespace
