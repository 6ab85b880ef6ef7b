/*
 * Builds simple meshes: box, sphere, grids, cylinder and cone. Each generator allocates its arrays
 * with new[], fills in positions, triangles and, except for the cone, texture coordinates, and
 * hands them to moskBuildMesh without freeing them afterwards. With positive sizes the triangles
 * run counter-clockwise seen from outside, or from above for the grids, and changes to the index
 * order must keep that.
 */
#include "engine/generators.h"

#include <cmath>

namespace {

const double PI = M_PI;

// i counts vertices, or triangles in the int version, not array elements. Texture coordinates take
// three floats as well, the third being 0 here.
void put3(float *a, int i, float x, float y, float z) {
    a[3 * i] = x;
    a[3 * i + 1] = y;
    a[3 * i + 2] = z;
}

void put3(int *a, int i, int x, int y, int z) {
    a[3 * i] = x;
    a[3 * i + 1] = y;
    a[3 * i + 2] = z;
}

Mesh *makeGrid(int C, int R, float a, float b, bool tiled, RenderFlags flags) {
    // C cells need C + 1 points along a side, so rows of vertices lie C + 1 apart in the array.
    int n = (C + 1) * (R + 1);
    float *p = new float[3 * n];
    float *tc = new float[3 * n];
    int *tri = new int[3 * 2 * C * R];
    // Integer halving: even counts are off centre by half a cell.
    float offX = C / 2 + 0.5f, offZ = R / 2 + 0.5f;
    for (int i = 0; i <= R; i++) {
        for (int k = 0; k <= C; k++) {
            int v = (C + 1) * i + k;
            // With three columns offX is 1.5 and x runs from -1.5 to 1.5 cells; with four it is
            // 2.5 and x runs from -2.5 to 1.5.
            put3(p, v, a * (k - offX), 0, b * (i - offZ));
            // Tiled coordinates grow by 1 per cell, so a repeating texture shows once in each;
            // otherwise it is stretched once over the whole grid.
            if (tiled)
                put3(tc, v, float(k), float(i), 0);
            else
                put3(tc, v, float(k) / C, float(i) / R, 0);
        }
    }
    int t = 0;
    for (int i = 0; i < R; i++) {
        for (int k = 0; k < C; k++) {
            // f and g are the same column in neighbouring rows; the two triangles share the
            // diagonal from f to g + 1.
            int f = (C + 1) * i + k, g = (C + 1) * (i + 1) + k;
            put3(tri, t++, f, g, g + 1);
            put3(tri, t++, f, g + 1, f + 1);
        }
    }
    return moskBuildMesh(tri, p, tc, nullptr, nullptr, nullptr, n, 2 * C * R, 0, flags);
}

}  // namespace

Mesh *moskMakeBox(float h, RenderFlags flags) {
    // Each face has four vertices of its own, 24 instead of 8, because a corner needs different
    // texture coordinates on each of its three faces.
    static const float corner[24][3] = {
        {-1, 1, -1},  {1, 1, -1},  {1, 1, 1},  {-1, 1, 1},   // top
        {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1},  // bottom
        {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},  // z = -h
        {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1},   // z = +h
        {1, -1, -1},  {1, -1, 1},  {1, 1, 1},  {1, 1, -1},   // x = +h
        {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1},  // x = -h
    };
    static const int faces[12][3] = {
        {0, 2, 1},    {0, 3, 2},    {4, 5, 6},    {4, 6, 7},    {8, 10, 9},   {8, 11, 10},
        {12, 13, 14}, {12, 14, 15}, {16, 18, 17}, {16, 19, 18}, {20, 21, 22}, {20, 22, 23},
    };
    static const float square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    float *p = new float[3 * 24];
    float *tc = new float[3 * 24];
    int *tri = new int[3 * 12];
    for (int v = 0; v < 24; v++) {
        put3(p, v, corner[v][0] * h, corner[v][1] * h, corner[v][2] * h);
        // Vertices come in fours per face, so v % 4 gives every face the full 0..1 square.
        put3(tc, v, square[v % 4][0], square[v % 4][1], 0);
    }
    for (int t = 0; t < 12; t++) put3(tri, t, faces[t][0], faces[t][1], faces[t][2]);
    return moskBuildMesh(tri, p, tc, nullptr, nullptr, nullptr, 24, 12, 0, flags);
}

Mesh *moskMakeSphere(int S, int T, RenderFlags flags) {
    // A ring has S vertices with no extra one at the seam; the last cell wraps to column 0 through
    // the modulo below. S = 8 and T = 4 make 40 vertices and 64 triangles.
    int n = S * (T + 1);
    float *p = new float[3 * n];
    float *tc = new float[3 * n];
    int *tri = new int[3 * 2 * S * T];
    for (int i = 0; i <= T; i++) {
        // The 1e-7 keeps the pole ring from collapsing to one exact point.
        float phi = float((i + 1e-7) * PI / T);
        for (int j = 0; j < S; j++) {
            float theta = float(2 * j * PI / S);
            int v = S * i + j;
            put3(p, v, float(std::sin(theta) * std::sin(phi)), float(std::cos(phi)),
                 float(std::sin(phi) * std::cos(theta)));
            put3(tc, v, float(j) / S, float(i) / T, 0);
        }
    }
    int t = 0;
    for (int i = 0; i < T; i++) {
        for (int j = 0; j < S; j++) {
            // d is the cell's upper vertex and e the one diagonally below it, in the next column.
            // The modulo turns column S back into 0, where a plain j + 1 would land in the next
            // ring.
            int d = S * i + j, e = S * (i + 1) + (j + 1) % S;
            put3(tri, t++, d, S * (i + 1) + j, e);
            put3(tri, t++, d, e, S * i + (j + 1) % S);
        }
    }
    return moskBuildMesh(tri, p, tc, nullptr, nullptr, nullptr, n, 2 * S * T, 0, flags);
}

Mesh *moskMakeGridTiled(int columns, int rows, float cellWidth, float cellDepth,
                        RenderFlags flags) {
    return makeGrid(columns, rows, cellWidth, cellDepth, true, flags);
}

Mesh *moskMakeGrid(int columns, int rows, float cellWidth, float cellDepth, RenderFlags flags) {
    return makeGrid(columns, rows, cellWidth, cellDepth, false, flags);
}

Mesh *moskMakeCylinder(int S, int R, RenderFlags flags) {
    // Unlike the sphere, the seam column is stored twice, at k = 0 and k = S, so that the texture
    // runs on to 1 there instead of back to 0.
    int n = (S + 1) * (R + 1);
    float *p = new float[3 * n];
    float *tc = new float[3 * n];
    int *tri = new int[3 * 2 * S * R];
    for (int i = 0; i <= R; i++) {
        for (int k = 0; k <= S; k++) {
            float theta = float(2 * k * PI / S);
            int v = (S + 1) * i + k;
            // The radius is 1 and rings are one unit apart, so R also sets the height: R = 4 runs
            // from y = 2 down to -2. The ends stay open.
            put3(p, v, float(std::sin(theta)), R * 0.5f - i, float(std::cos(theta)));
            put3(tc, v, float(k) / S, float(i) / R, 0);
        }
    }
    int t = 0;
    for (int i = 0; i < R; i++) {
        for (int k = 0; k < S; k++) {
            // No modulo is needed, since k + 1 reaches at most S, the doubled seam column.
            int e = (S + 1) * i + k, f = (S + 1) * (i + 1) + k + 1;
            put3(tri, t++, e, (S + 1) * (i + 1) + k, f);
            put3(tri, t++, e + 1, e, f);
        }
    }
    return moskBuildMesh(tri, p, tc, nullptr, nullptr, nullptr, n, 2 * S * R, 0, flags);
}

Mesh *moskMakeCone(float y, float r, int N, RenderFlags flags) {
    float *p = new float[3 * (N + 1)];
    int *tri = new int[3 * N];
    put3(p, 0, 0, y, 0);
    for (int j = 0; j < N; j++) {
        float phi = float(j / float(N) * 2 * PI);
        put3(p, j + 1, float(std::sin(phi) * r), 0, float(r * std::cos(phi)));
        // Vertex 0 is the tip and the rim starts at 1, hence the + 1 after the modulo: with N = 4
        // the last triangle is 0, 4, 1. The base is left open.
        put3(tri, j, 0, j + 1, (j + 1) % N + 1);
    }
    return moskBuildMesh(tri, p, nullptr, nullptr, nullptr, nullptr, N + 1, N, 0, flags);
}
