// Procedural meshes built at set-up: box, sphere, flat grids, open
// cylinder and cone. Each allocates its arrays (kept by the Mesh, never
// freed) and builds through moskBuildMesh with the caller's flags. Front
// faces are counter-clockwise seen from outside (from +y for grids).
#pragma once
#include "engine/mesh.h"

// Cube spanning -halfSize..halfSize; 24 vertices (4 per face, texture
// corners (0,0) (1,0) (1,1) (0,1)), 12 triangles.
Mesh *moskMakeBox(float halfSize, RenderFlags flags);
// Unit sphere, ring 0 at +y; slices x (stacks + 1) vertices without a
// duplicated seam column (MeshWrapFix repairs the last column's s).
Mesh *moskMakeSphere(int slices, int stacks, RenderFlags flags);
// Flat grid in the y = 0 plane, one texture repeat per cell. Centred for
// odd counts; even counts sit half a cell toward -x / -z.
Mesh *moskMakeGridTiled(int columns, int rows, float cellWidth, float cellDepth, RenderFlags flags);
// The same grid with one texture repeat over the whole grid.
Mesh *moskMakeGrid(int columns, int rows, float cellWidth, float cellDepth, RenderFlags flags);
// Open tube of radius 1 and height rows, centred on the origin, row 0 on
// top; the seam column is duplicated.
Mesh *moskMakeCylinder(int slices, int rows, RenderFlags flags);
// Fan from the apex (0, apexHeight, 0) to a rim of `segments` vertices in
// y = 0; open base, no texture coordinates.
Mesh *moskMakeCone(float apexHeight, float radius, int segments, RenderFlags flags);
