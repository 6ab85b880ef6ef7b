#include "production/overlay_layer.h"

#include <cmath>
#include <cstring>

#include "engine/mosk.h"
#include "particles/draw.h"
#include "production/resources.h"
#include "production/scenes.h"
#include "production/sky_shells.h"

LayerSegment layerSegments[layerSegmentCapacity];
int layerHead;
int layerLast;
int layerFirst;
float layerPoints[layerPointCapacity * 3];
int layerPointCount;
double layerFocus[3];
double layerTarget[3];
double layerPreviousTarget[3];
double layerRetargetTime;

static const double pi = 3.14159265358979323846;
// Segments and growth time: a segment grows to full length over this much
// growth time; the goal of the focus slides over retargetSpan.
static const double growSpan = 1000.0, retargetSpan = 2000.0;

void resetOverlayLayer() {
    layerHead = layerLast = layerFirst = 0;
    layerPointCount = 0;
    LayerSegment &s = layerSegments[0];
    s = LayerSegment{};
    s.direction[1] = 1.0;
    s.birth = 1000.0;
    s.fullLength = 50.0;
    for (int a = 0; a < 3; a++) layerFocus[a] = layerTarget[a] = layerPreviousTarget[a] = 0.0;
    layerRetargetTime = 0.0;
}

// Scales v to unit length; a zero vector becomes `fallback` (or stays zero).
static void normalise(double *v, const double *fallback) {
    double l = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0.0) {
        for (int a = 0; a < 3; a++) v[a] /= l;
    } else if (fallback) {
        for (int a = 0; a < 3; a++) v[a] = fallback[a];
    }
}

void drawSegmentLeaves(const LayerSegment *s) {
    static const double xAxis[3] = {1.0, 0.0, 0.0};
    const double *d = s->direction;
    double w[3] = {d[1] + d[2], d[0] + d[2], d[0] + d[1]};
    normalise(w, xAxis);
    double L = s->length;
    for (int k = 0; k < 8; k++) {
        glPushMatrix();
        if (k > 0) {
            glTranslatef((float)s->start[0], (float)s->start[1], (float)s->start[2]);
            glRotatef(22.5f * (float)k, (float)d[0], (float)d[1], (float)d[2]);
            glTranslatef((float)-s->start[0], (float)-s->start[1], (float)-s->start[2]);
        }
        glBegin(GL_QUAD_STRIP);
        for (int j = 0; j <= 4; j++) {
            double o = j / 4.0, along = (1.0 - (1.0 - o) * (1.0 - o)) * L;
            float h = (float)((3.0 * sin(o * o * pi) + (1.0 - o) * (1.0 - o)) * L * 0.05);
            float p[3];
            for (int a = 0; a < 3; a++) p[a] = (float)(s->start[a] + along * d[a]);
            glVertex3f(p[0] - h * (float)w[0], p[1] - h * (float)w[1], p[2] - h * (float)w[2]);
            glVertex3f(p[0] + h * (float)w[0], p[1] + h * (float)w[1], p[2] + h * (float)w[2]);
        }
        glEnd();
        glPopMatrix();
    }
}

// Seven large flattened spheres around the focus, seen from inside.
static void drawShells(float a, float b) {
    glPushMatrix();
    glTranslatef((float)layerFocus[0], (float)layerFocus[1], (float)layerFocus[2]);
    for (int i = 0; i < 7; i++) {
        float fi = (float)i;
        float theta = 10.0f * cosf(0.5f * a * (float)pi * 0.35f + 0.493f * fi) +
                      (0.3f * fi + 0.5f * a) * (float)(61 + 4 * (i % 5)) + 33.0f * fi;
        glPushMatrix();
        glScalef(10.0f, 10.0f, 10.0f);
        glScalef(5.0f * fi + 100.0f, 9.0f * fi + 40.0f, 5.0f * fi + 100.0f);
        glRotatef(theta, 0.0f, 1.0f, 0.0f);
        glRotatef(90.0f, -1.0f, 0.0f, 0.0f);
        glRotatef(180.0f, 0.0f, 0.0f, 1.0f);
        moskBindTexture(skysphere1Texture, 0);
        glColor4f(0.2f * b, 0.2f * b, 0.2f * b, 0.2f * b);
        drawSkyShellMesh(0.2f * b);
        glPopMatrix();
    }
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glPopMatrix();
}

// Slides the goal toward a fresh point near the head's tip every 2000 units
// of growth time; the focus follows the goal by 1/16 per drawn frame.
static void followGrowth(double tau) {
    const LayerSegment &h = layerSegments[layerHead];
    double D = tau - layerRetargetTime;
    if (D > retargetSpan || D < 0.0) {
        for (int a = 0; a < 3; a++) {
            layerPreviousTarget[a] = layerTarget[a];
            double tip = h.start[a] + h.direction[a] * h.length * 0.9;
            layerTarget[a] = tip + (40.0 * moskRandFloat() - 20.0);
        }
        layerRetargetTime = tau;
        D = 0.0;
    }
    for (int a = 0; a < 3; a++)
        layerFocus[a] =
            ((D * layerTarget[a] + (retargetSpan - D) * layerPreviousTarget[a]) / retargetSpan +
             15.0 * layerFocus[a]) *
            0.0625;
}

static void appendPoint(const double *p) {
    float *out = layerPoints + 3 * layerPointCount++;
    for (int a = 0; a < 3; a++) out[a] = (float)p[a];
}

// A scatter of sprite points where a branch starts; a full array drops its
// older half first.
static void scatterPoints(const double *start) {
    if (layerPointCount > layerPointCapacity - 41) {
        int half = layerPointCount / 2;
        memmove(layerPoints, layerPoints + 3 * half,
                sizeof(float) * 3 * (size_t)(layerPointCount - half));
        layerPointCount = half - 1;
    }
    appendPoint(start);
    for (int n = 0; 15.0f * moskRandFloat() > (float)n; n++) {
        double p[3];
        for (int a = 0; a < 3; a++) p[a] = start[a] + (20.0 * moskRandFloat() - 10.0);
        appendPoint(p);
    }
}

// A new segment from the 90 % point of segment i, born at tau.
static void branch(int i, double tau) {
    static const double xAxis[3] = {1.0, 0.0, 0.0};
    LayerSegment &s = layerSegments[i];
    s.childCount += 1;
    layerLast += 1;
    s.lastBranch = tau;
    LayerSegment &c = layerSegments[layerLast];
    c.spare = s.spare + (2.0 * moskRandFloat() - 1.0);
    for (int a = 0; a < 3; a++)
        c.direction[a] = s.direction[a] + 0.5 * (2.0 * moskRandFloat() - 1.0);
    normalise(c.direction, xAxis);
    double X = moskRandFloat();
    if (i != layerHead) X *= 0.85;
    c.fullLength = 50.0 * X * X * X * X + 10.0;
    c.birth = tau;
    c.length = 0.0;
    c.childCount = 0;
    c.lastBranch = 0.0;
    for (int a = 0; a < 3; a++) c.start[a] = s.start[a] + s.direction[a] * s.length * 0.9;
    scatterPoints(c.start);
    if (i == layerHead && s.childCount == 1) layerHead = layerLast;
}

// A full-grown segment branches at most three times, at most once per 200
// units of growth time: the head always, others now and then at a middle
// distance from the head.
static bool mayBranch(const LayerSegment &s, double tau) {
    if (s.childCount > 2 || !(tau > s.lastBranch + 200.0) || layerLast > layerSegmentCapacity - 2)
        return false;
    const LayerSegment &h = layerSegments[layerHead];
    if (&s == &h) return true;
    double d = 0.0;
    for (int a = 0; a < 3; a++) d += (s.start[a] - h.start[a]) * (s.start[a] - h.start[a]);
    d = sqrt(d);
    return d > 25.0 && d < 125.0 && 100.0f * moskRandFloat() < 7.0f;
}

// Grows, branches and draws every live segment, including those born on
// the way. Returns false after a reset (a segment born after tau).
static bool growSegments(double tau, float b) {
    for (int i = layerFirst; i <= layerLast; i++) {
        LayerSegment &s = layerSegments[i];
        double age = tau - s.birth;
        if (age < 0.0) {
            resetOverlayLayer();
            return false;
        }
        if (age < growSpan) {
            s.length = age * s.fullLength / growSpan;
        } else {
            s.length = s.fullLength;
            if (mayBranch(s, tau)) branch(i, tau);
        }
        float v = (float)((int)(s.birth * 137.0) % 47 / 200.0 + 0.8) * 0.1f * b;
        glColor3f(v, v, v);
        drawSegmentLeaves(&s);
    }
    return true;
}

// Keeps the newest 1750 segments and the head; moves them to the front
// before the array runs out.
static void compactSegments() {
    layerFirst = layerLast - 1750 > 0 ? layerLast - 1750 : 0;
    if (layerHead < layerFirst) layerFirst = layerHead;
    if (layerLast <= layerSegmentCapacity - 3) return;
    memmove(layerSegments, layerSegments + layerFirst,
            sizeof(LayerSegment) * (size_t)(layerLast - layerFirst + 1));
    layerLast -= layerFirst;
    layerHead -= layerFirst;
    layerFirst = 0;
}

// The camera's direction from the focus at local time a (not normalised).
static void viewDirection(float a, double *u) {
    double e = 4000.0 * a;
    u[0] = sin(0.001341 * e) * cos(0.002151 * e);
    u[1] = cos(0.001231 * e);
    u[2] = sin(-0.001317 * e);
}

double layerGrowthTime(float a) {
    double u[3];
    viewDirection(a, u);
    return 1000.0 * u[0] * u[1] * u[2] + 40000.0 * a;
}

void drawOverlayLayer(float a, float b, int full) {
    double u[3];
    viewDirection(a, u);
    double tau = layerGrowthTime(a);
    normalise(u, nullptr);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    Camera camera = moskDefaultCamera(1.0f);
    for (int k = 0; k < 3; k++) {
        camera.eye[k] = (float)(layerFocus[k] + 100.0 * u[k]);
        camera.target[k] = (float)layerFocus[k];
    }
    camera.nearClip = 5.0f;
    camera.farClip = 5000.0f;
    camera.fov = 90.0f;
    camera.roll = 0.0f;
    moskSetCamera(&camera);
    drawShells(a, b);
    if (!full) return;
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glShadeModel(GL_FLAT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    followGrowth(tau);
    if (!growSegments(tau, b)) return;
    glColor3f(1.0f, 1.0f, 1.0f);
    compactSegments();
    moskDrawParticles(layerPoints, nullptr, nullptr, nullptr, layerPointCount, &camera,
                      rippleTexture, 15.0f, 0.9f * b, ParticleSort | ParticleRotate | ParticleKeep,
                      BlendAlpha | NoDepthTest);
}
