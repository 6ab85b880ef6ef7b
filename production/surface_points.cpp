/*
 * Covers a mesh with points by running lines across each triangle and placing points along each
 * line. The mesh loop calls the triangle step, which calls the line step, and all three share one
 * Sampler that holds the output position. A false result travels back up and ends the sampling
 * once the output is full.
 */
#include "production/surface_points.h"

#include <cmath>
#include <cstdio>

#include "engine/renderstate.h"

float surfacePoints[surfacePointCapacity * 3];
// Sampling returns its count without storing it here, so the caller has to set this.
int surfacePointCount;

namespace {

float distance(const float *p, const float *q) {
    float dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void lerp(const float *from, const float *to, float s, float *out) {
    for (int c = 0; c < 3; c++) out[c] = from[c] + (to[c] - from[c]) * s;
}

struct Sampler {
    float *out;
    int count;
    float jitter;
};

// Points 50 / density apart along P..Q. False once the output is full.
bool sampleLine(Sampler *s, const float *p, const float *q, float lineDensity) {
    // m is the number of points the line should get: length 2 at density 100 gives 4, placed at u
    // = 0.125, 0.375, 0.625 and 0.875. With m at 0.5 or less the first u is already 1 or more and
    // no point is placed.
    float m = distance(p, q) * lineDensity / 50;
    // A zero length or a density jittered to 0 or below would break the division; true lets the
    // other lines go on.
    if (m <= 0) return true;
    float du = 1 / m;
    for (float u = du / 2; u < 1; u += du) {
        if (s->count == surfacePointCapacity) return false;
        float point[3];
        lerp(p, q, u, point);
        float *o = s->out + 3 * s->count++;
        o[0] = point[0];
        o[1] = point[2];
        o[2] = point[1];
    }
    return true;
}

// Walks the two sides of the triangle that differ least in length (in
// whole units), one line per 100 / density of their summed length.
bool sampleTriangle(Sampler *s, const float *v0, const float *v1, const float *v2, float density) {
    float a = distance(v0, v1), b = distance(v1, v2), c = distance(v0, v2);
    // Written as a negated test so that NaN lengths are rejected too.
    if (!(a > 0 && b > 0 && c > 0)) return true;
    float dt = density + 0.2f * s->jitter * (2 * moskRandFloat() - 1);
    // The cast drops fractions, so edges of 5.0, 4.2 and 4.1 count as equal and take the last
    // branch.
    int dAB = std::abs(int(a - b)), dBC = std::abs(int(b - c)), dAC = std::abs(int(a - c));
    const float *from1 = v0, *to1 = v1, *from2, *to2;
    float n;
    // Both sides end at v1 here, so the lines shrink toward that corner.
    if (dAC > dAB && dAC > dBC) {
        from2 = v2, to2 = v1, n = (a + b) * dt / 100;
    } else if (dBC > dAB && dBC > dAC) {
        from2 = v0, to2 = v2, n = (a + c) * dt / 100;
    } else {
        // Ties land here as well; the lines run from side v0-v1 down to the corner v2.
        to1 = v2, from2 = v1, to2 = v2, n = (b + c) * dt / 100;
    }
    if (n <= 0) return true;
    float ds = 1 / n;
    for (float t = ds / 2; t < 1; t += ds) {
        float lineDensity = dt + s->jitter * (2 * moskRandFloat() - 1);
        float p[3], q[3];
        lerp(from1, to1, t, p);
        lerp(from2, to2, t, q);
        if (!sampleLine(s, p, q, lineDensity)) return false;
    }
    return true;
}

}  // namespace

int sampleMeshSurface(const Mesh *mesh, float *out, float density, float jitter) {
    Sampler s{out, 0, jitter};
    const float *pos = mesh->positions;
    for (int t = 0; t < mesh->triangleCount; t++) {
        const int *i = mesh->indices + 3 * t;
        if (!sampleTriangle(&s, pos + 3 * i[0], pos + 3 * i[1], pos + 3 * i[2], density)) break;
    }
    printf("gpff %i\n", s.count);
    return s.count;
}
