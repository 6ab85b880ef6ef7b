#include "production/shrine_growth.h"

#include <cmath>
#include <cstring>

#include "engine/mosk.h"
#include "particles/draw.h"
#include "production/resources.h"

static const double pi = 3.14159265358979323846;
// A segment grows to its full length over this much growth time.
static const double growSpan = 1000.0;
enum { keptSegments = 1750, flowerLimit = 34959 };

double growthTime(float a) { return (double)a * 40000.0; }

void branchSideVector(const double d[3], double w[3]) {
    w[0] = d[1] + d[0];
    w[1] = d[0] + d[2];
    w[2] = d[1] + d[2];
    double l = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    if (l > 0.0) {
        for (int a = 0; a < 3; a++) w[a] /= l;
    } else {
        w[0] = w[1] = 0.0;
        w[2] = 1.0;
    }
}

float leafShade(double birth, float b) {
    return (float)(((int)(birth * 137.0) % 47 / 200.0 + 0.8) * 0.05 * b);
}

static void addFlower(const double *p, float size) {
    int n = growthParticles.count++;
    for (int a = 0; a < 3; a++) growthParticles.positions[3 * n + a] = (float)p[a];
    growthParticles.rotations[n] = 0.0f;
    growthParticles.sizes[n] = size;
}

// A large flower where a branch starts and a few smaller ones around it; a
// full array keeps only its newer half first.
static void burstFlowers(const double *start) {
    GrowthParticles &g = growthParticles;
    if (g.count > flowerLimit) {
        int half = g.count / 2, moved = g.count - half;
        memmove(g.positions, g.positions + 3 * half, sizeof(float) * 3 * (size_t)moved);
        memmove(g.rotations, g.rotations + half, sizeof(float) * (size_t)moved);
        memmove(g.sizes, g.sizes + half, sizeof(float) * (size_t)moved);
        g.count = half - 1;
    }
    addFlower(start, 30.0f);
    for (int n = 0; moskRandFloat() * 15.0f > (float)n; n++) {
        double p[3];
        for (int a = 0; a < 3; a++) p[a] = start[a] + (40.0 * moskRandFloat() - 20.0);
        addFlower(p, 20.0f * moskRandFloat() + 5.0f);
    }
}

// A new segment from the 90 % point of segment i, born at tau, never
// pointing downward.
static void branch(int i, double tau) {
    GrowthSegment &s = growthSegments[i];
    bool head = i == headSegment;
    s.childCount += 1;
    lastSegment += 1;
    s.lastBranch = tau;
    GrowthSegment &c = growthSegments[lastSegment];
    c.spare = s.spare + (2.0 * moskRandFloat() - 1.0);
    for (int a = 0; a < 3; a++)
        c.direction[a] = s.direction[a] + (2.0 * moskRandFloat() - 1.0) * 0.5;
    if (c.direction[1] < 0.0) c.direction[1] = 0.0;
    double l = std::sqrt(c.direction[0] * c.direction[0] + c.direction[1] * c.direction[1] +
                         c.direction[2] * c.direction[2]);
    if (l > 0.0) {
        for (int a = 0; a < 3; a++) c.direction[a] /= l;
    } else {
        c.direction[0] = 1.0;
        c.direction[1] = c.direction[2] = 0.0;
    }
    double X = moskRandFloat();
    if (!head) X *= 0.85;
    c.birth = tau;
    c.childCount = 0;
    c.length = 0.0;
    c.lastBranch = 0.0;
    c.fullLength = X * X * X * X * 50.0 + 10.0;
    for (int a = 0; a < 3; a++) c.start[a] = s.start[a] + s.direction[a] * s.length * 0.9;
    burstFlowers(c.start);
    if (head && s.childCount == 1) headSegment = lastSegment;
}

// A full-grown segment branches at most three times, at most once per 200
// units of growth time: the head always, others at random within 25 to 175
// units of the head's start.
static bool mayBranch(int i, double tau) {
    const GrowthSegment &s = growthSegments[i];
    if (s.childCount > 2 || !(tau > s.lastBranch + 200.0) ||
        lastSegment > growthSegmentCapacity - 2)
        return false;
    if (i == headSegment) return true;
    const GrowthSegment &h = growthSegments[headSegment];
    double d = 0.0;
    for (int a = 0; a < 3; a++) d += (s.start[a] - h.start[a]) * (s.start[a] - h.start[a]);
    d = std::sqrt(d);
    return d > 25.0 && d < 175.0 && moskRandFloat() * 100.0f < 7.0f;
}

bool growSegment(int i, double tau) {
    GrowthSegment &s = growthSegments[i];
    double age = tau - s.birth;
    if (age < 0.0) {
        resetGrowth();
        return false;
    }
    if (age < growSpan) {
        s.length = age * s.fullLength / growSpan;
    } else {
        s.length = s.fullLength;
        if (mayBranch(i, tau)) branch(i, tau);
    }
    return true;
}

void compactGrowth() {
    firstSegment = lastSegment - keptSegments > 0 ? lastSegment - keptSegments : 0;
    if (headSegment < firstSegment) firstSegment = headSegment;
    if (lastSegment <= growthSegmentCapacity - 3) return;
    memmove(growthSegments, growthSegments + firstSegment,
            sizeof(GrowthSegment) * (size_t)(lastSegment - firstSegment + 1));
    lastSegment -= firstSegment;
    headSegment -= firstSegment;
    firstSegment = 0;
}

// The leaf ribbon's half width along a segment, per unit of its length, at
// o = j / 4: the same for every segment and frame, so worked out once.
static const double *leafWidthProfile() {
    static double profile[5];
    static bool known;
    if (!known) {
        for (int j = 0; j <= 4; j++) {
            double o = j / 4.0;
            profile[j] = 3.0 * std::sin(o * o * pi) + (1.0 - o) * (1.0 - o);
        }
        known = true;
    }
    return profile;
}

// Ribbon k turns 22.5 k degrees about the segment's axis through its start:
// the matrix of that turn (column-major), built here from the turn's cosine
// and sine, which are the same for every segment.
static void ribbonTurn(int k, const double *d, const double *start, double m[16]) {
    static double cosines[8], sines[8];
    static bool known;
    if (!known) {
        for (int j = 0; j < 8; j++) {
            double a = 22.5 * j * pi / 180.0;
            cosines[j] = std::cos(a);
            sines[j] = std::sin(a);
        }
        known = true;
    }
    const double c = cosines[k], sn = sines[k], v = 1.0 - c;
    const double x = d[0], y = d[1], z = d[2];
    const double r[3][3] = {{x * x * v + c, x * y * v - z * sn, x * z * v + y * sn},
                            {y * x * v + z * sn, y * y * v + c, y * z * v - x * sn},
                            {x * z * v - y * sn, y * z * v + x * sn, z * z * v + c}};
    for (int row = 0; row < 3; row++) {
        double moved = start[row];
        for (int col = 0; col < 3; col++) {
            m[4 * col + row] = r[row][col];
            moved -= r[row][col] * start[col];
        }
        m[12 + row] = moved;
        m[4 * row + 3] = 0.0;
    }
    m[15] = 1.0;
}

void drawBranchLeaves(const GrowthSegment *s) {
    const double *width = leafWidthProfile();
    const double *d = s->direction;
    double w[3];
    branchSideVector(d, w);
    // The side offset takes the side vector's components in reverse order.
    const double side[3] = {w[2], w[1], w[0]};
    // One ribbon, a strip of five pairs along the segment; the eight
    // ribbons differ only by their turn.
    double ribbon[10][3];
    for (int j = 0; j <= 4; j++) {
        double o = j / 4.0, q = (1.0 - (1.0 - o) * (1.0 - o)) * s->length;
        double hw = width[j] * s->length * 0.05;
        for (int a = 0; a < 3; a++) {
            double c = s->start[a] + q * d[a];
            ribbon[2 * j][a] = c - hw * side[a];
            ribbon[2 * j + 1][a] = c + hw * side[a];
        }
    }
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    moskDisableArrays();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_DOUBLE, 0, ribbon);
    for (int k = 0; k < 8; k++) {
        glPushMatrix();
        if (k > 0) {
            double turn[16];
            ribbonTurn(k, d, s->start, turn);
            glMultMatrixd(turn);
        }
        glDrawArrays(GL_QUAD_STRIP, 0, 10);
        glPopMatrix();
    }
    glPopClientAttrib();
}

// Additive, unlit, untextured leaves; depth writes on but no depth test.
static void leafState() {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glShadeModel(GL_FLAT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
}

void drawGrowth(float a, float b, bool draw, const Camera &camera) {
    double tau = growthTime(a);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    moskSetCamera(&camera);
    glScalef(0.0085f, 0.0085f, 0.0085f);
    if (!draw) return;
    leafState();
    for (int i = firstSegment; i <= lastSegment; i++) {
        if (!growSegment(i, tau)) return;
        float v = leafShade(growthSegments[i].birth, b);
        glColor3f(v, v, v);
        drawBranchLeaves(&growthSegments[i]);
    }
    glColor3f(1.0f, 1.0f, 1.0f);
    compactGrowth();
    GrowthParticles &g = growthParticles;
    // Flower j turns with sin(1.236 j) a: the sines are kept, each worked out
    // the first time a flower has that index.
    static double flowerSine[growthParticleCapacity];
    static int flowerSinesKnown;
    for (; flowerSinesKnown < g.count; flowerSinesKnown++)
        flowerSine[flowerSinesKnown] = std::sin(1.236 * flowerSinesKnown);
    for (int j = 0; j < g.count; j++) g.rotations[j] = (float)(flowerSine[j] * a * 3.0);
    moskDrawParticles(g.positions, g.rotations, g.sizes, nullptr, g.count, &camera,
                      shrineFlowerTexture, 0.31f, 0.9f * b,
                      ParticleSort | ParticleRotate | ParticleKeep, BlendAlpha | NoDepthTest);
}
