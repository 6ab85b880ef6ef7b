#include "production/shrine_growth.h"

#include <cmath>
#include <cstring>

#include "engine/mosk.h"
#include "particles/draw.h"
#include "production/resources.h"

BranchingGrowth shrineGrowth;
const GrowthParams shrineGrowthParams = {25.0, 175.0, true, 40.0, true, true};

void resetShrineGrowth() { resetBranchingGrowth(&shrineGrowth); }

static const double pi = 3.14159265358979323846;

double growthTime(float sinceSprout) { return (double)sinceSprout * 40000.0; }

void branchSideVector(const double direction[3], double side[3]) {
    const double *d = direction;
    double *w = side;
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

float leafShade(double birth, float brightness) {
    return (float)(((int)(birth * 137.0) % 47 / 200.0 + 0.8) * 0.05 * brightness);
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

void drawGrowth(float sinceSprout, float brightness, bool draw, const Camera &camera) {
    const float a = sinceSprout;
    const float b = brightness;
    double tau = growthTime(a);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    moskSetCamera(&camera);
    glScalef(0.0085f, 0.0085f, 0.0085f);
    if (!draw) return;
    leafState();
    BranchingGrowth &growth = shrineGrowth;
    for (int i = growth.first; i <= growth.last; i++) {
        if (!growSegment(&growth, shrineGrowthParams, i, tau)) return;
        float v = leafShade(growth.segments[i].birth, b);
        glColor3f(v, v, v);
        drawBranchLeaves(&growth.segments[i]);
    }
    glColor3f(1.0f, 1.0f, 1.0f);
    compactGrowth(&growth);
    GrowthFlowers &g = growth.flowers;
    // Flower j turns with sin(1.236 j) a: the sines are kept, each worked out
    // the first time a flower has that index.
    static double flowerSine[growthFlowerCapacity];
    static int flowerSinesKnown;
    for (; flowerSinesKnown < g.count; flowerSinesKnown++)
        flowerSine[flowerSinesKnown] = std::sin(1.236 * flowerSinesKnown);
    for (int j = 0; j < g.count; j++) g.rotations[j] = (float)(flowerSine[j] * a * 3.0);
    moskDrawParticles(g.positions, g.rotations, g.sizes, nullptr, g.count, &camera,
                      shrineFlowerTexture, 0.31f, 0.9f * b,
                      ParticleSort | ParticleRotate | ParticleKeep, BlendAlpha | NoDepthTest);
}
