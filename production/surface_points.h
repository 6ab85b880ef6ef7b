// Even coverage of a mesh's triangles with points, made once at set-up for
// the flower sprites around the figure.
#pragma once
#include "engine/mesh.h"

enum { surfacePointCapacity = 50000 };

// The sampled points (x, z, y each: y and z exchanged) and their count.
extern float surfacePoints[surfacePointCapacity * 3];
extern int surfacePointCount;

// Walks each triangle in lines 100 / density apart with points 50 / density
// apart along every line; density is jittered by +-0.2 jitter per triangle
// and +-jitter per line (one moskRandFloat each). Triangles with a
// zero-length edge are skipped without a draw. out holds
// surfacePointCapacity points; sampling stops when it is full. Prints
// "gpff <count>" and returns the count.
int sampleMeshSurface(const Mesh *mesh, float *out, float density, float jitter);
