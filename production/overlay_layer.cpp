/*
 * Draws large sky shells around a wandering focus point and, in full mode, a branching growth of
 * additive leaves with flower particles. Local time gives both the camera's direction and the
 * growth time; the camera and shells use the focus as the last full frame left it, and only then
 * does the focus move and the growth advance. Because overlayLayer carries this between calls, the
 * picture depends on the frames drawn before and not on the time alone.
 */
#include "production/overlay_layer.h"

#include <cmath>
#include <cstring>

#include "engine/mosk.h"
#include "particles/draw.h"
#include "production/resources.h"
#include "production/scenes.h"
#include "production/sky_shells.h"

OverlayLayerState overlayLayer;
// Branch window 25 to 125, no downward clamp, flowers over +-10 without
// sizes, the full length scaled before the power is taken.
const GrowthParams overlayGrowthParams = {25.0, 125.0, false, 20.0, false, false};

static const double pi = 3.14159265358979323846;
// The goal of the focus slides over this much growth time.
static const double retargetSpan = 2000.0;

// With everything at the origin, a growth time of up to 2000 blends two equal goals and the focus
// stays put; a later one picks a new goal in the next full frame.
void resetOverlayLayer() {
    OverlayLayerState &l = overlayLayer;
    resetBranchingGrowth(&l.growth);
    for (int a = 0; a < 3; a++) l.focus[a] = l.target[a] = l.previousTarget[a] = 0.0;
    l.retargetTime = 0.0;
}

// Scales v to unit length; a zero vector becomes `fallback` (or stays zero).
static void normalise(double *v, const double *fallback) {
    double l = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector has to skip the division, which would fill it with NaNs.
    if (l > 0.0) {
        for (int a = 0; a < 3; a++) v[a] /= l;
    } else if (fallback) {
        for (int a = 0; a < 3; a++) v[a] = fallback[a];
    }
}

void drawSegmentLeaves(const GrowthSegment *s) {
    static const double xAxis[3] = {1.0, 0.0, 0.0};
    const double *d = s->direction;
    // Mixes the other two components to get a width direction: (0, 0, 1) gives (1, 1, 0) before
    // scaling. All three sums vanish only for a zero direction, which then takes the x axis.
    double w[3] = {d[1] + d[2], d[0] + d[2], d[0] + d[1]};
    normalise(w, xAxis);
    double L = s->length;
    // Each ribbon reaches to both sides of the segment, so eight steps of 22.5 degrees, ending at
    // 157.5, go round it.
    for (int k = 0; k < 8; k++) {
        glPushMatrix();
        if (k > 0) {
            // Moving the start to the origin and back makes the turn run about the segment's own
            // line, not about a parallel line through the origin.
            glTranslatef((float)s->start[0], (float)s->start[1], (float)s->start[2]);
            glRotatef(22.5f * (float)k, (float)d[0], (float)d[1], (float)d[2]);
            glTranslatef((float)-s->start[0], (float)-s->start[1], (float)-s->start[2]);
        }
        glBegin(GL_QUAD_STRIP);
        for (int j = 0; j <= 4; j++) {
            // The squared term packs the cross-sections toward the tip: they lie at 0, 0.4375,
            // 0.75, 0.9375 and 1 times L.
            double o = j / 4.0, along = (1.0 - (1.0 - o) * (1.0 - o)) * L;
            // Half the ribbon's width: 0.05 L at the base, about 0.15 L at o = 0.75, and
            // practically 0 at the tip, so the leaf closes to a point.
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
    const double *focus = overlayLayer.focus;
    glTranslatef((float)focus[0], (float)focus[1], (float)focus[2]);
    for (int i = 0; i < 7; i++) {
        float fi = (float)i;
        // Shell i turns by 0.5 * (61 + 4 * (i % 5)) degrees per unit of a, from 30.5 to 38.5, plus
        // a swing of 10 degrees, so the layers slide over each other.
        float theta = 10.0f * cosf(0.5f * a * (float)pi * 0.35f + 0.493f * fi) +
                      (0.3f * fi + 0.5f * a) * (float)(61 + 4 * (i % 5)) + 33.0f * fi;
        glPushMatrix();
        glScalef(10.0f, 10.0f, 10.0f);
        // The scales are set before the turns, so the flattening stays along y while the mesh
        // spins. For a mesh of radius 1 the smallest half-axis is 400, which keeps the camera, 100
        // from the focus, inside.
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
    OverlayLayerState &l = overlayLayer;
    const GrowthSegment &h = l.growth.segments[l.growth.head];
    double D = tau - l.retargetTime;
    // A negative D means that time has gone back; it starts a new slide instead of extrapolating
    // the old one.
    if (D > retargetSpan || D < 0.0) {
        for (int a = 0; a < 3; a++) {
            // Starting from the old goal avoids a jump, as the finished slide had just arrived
            // there.
            l.previousTarget[a] = l.target[a];
            double tip = h.start[a] + h.direction[a] * h.length * 0.9;
            l.target[a] = tip + (40.0 * moskRandFloat() - 20.0);
        }
        l.retargetTime = tau;
        D = 0.0;
    }
    for (int a = 0; a < 3; a++)
        l.focus[a] = ((D * l.target[a] + (retargetSpan - D) * l.previousTarget[a]) / retargetSpan +
                      15.0 * l.focus[a]) *
                     0.0625;
}

// Grows, branches and draws every live segment, including those born on
// the way. Returns false after a reset (a segment born after tau).
static bool growSegments(double tau, float b) {
    BranchingGrowth &g = overlayLayer.growth;
    // g.last is read again on each round, so segments appended by growSegment are reached in the
    // same frame.
    for (int i = g.first; i <= g.last; i++) {
        if (!growSegment(&g, overlayGrowthParams, i, tau)) {
            resetOverlayLayer();
            return false;
        }
        const GrowthSegment &s = g.segments[i];
        // The remainder gives each segment a fixed shade, so it does not flicker: birth 10 gives
        // 1370 % 47 = 7, hence 0.835 * 0.1 * b.
        float v = (float)((int)(s.birth * 137.0) % 47 / 200.0 + 0.8) * 0.1f * b;
        glColor3f(v, v, v);
        drawSegmentLeaves(&s);
    }
    return true;
}

// The camera's direction from the focus at local time a (not normalised).
static void viewDirection(float a, double *u) {
    double e = 4000.0 * a;
    u[0] = sin(0.001341 * e) * cos(0.002151 * e);
    u[1] = cos(0.001231 * e);
    u[2] = sin(-0.001317 * e);
}

double layerGrowthTime(float localTime) {
    double u[3];
    viewDirection(localTime, u);
    // The product adds a wobble of at most 1000 either way. Its slope stays below about 24200 per
    // unit of time, less than the 40000 of the steady part, so growth time rises whenever
    // localTime does.
    return 1000.0 * u[0] * u[1] * u[2] + 40000.0 * localTime;
}

void drawOverlayLayer(float localTime, float brightness, int full) {
    const float a = localTime;
    const float b = brightness;
    double u[3];
    viewDirection(a, u);
    double tau = layerGrowthTime(a);
    normalise(u, nullptr);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    Camera camera = moskDefaultCamera(1.0f);
    const double *focus = overlayLayer.focus;
    for (int k = 0; k < 3; k++) {
        camera.eye[k] = (float)(focus[k] + 100.0 * u[k]);
        camera.target[k] = (float)focus[k];
    }
    camera.nearClip = 5.0f;
    camera.farClip = 5000.0f;
    camera.fov = 90.0f;
    camera.roll = 0.0f;
    moskSetCamera(&camera);
    drawShells(a, b);
    // Stopping here also leaves the focus and the growth as they were.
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
    BranchingGrowth &g = overlayLayer.growth;
    compactGrowth(&g);
    // Takes the camera set before the focus moved, so the particles agree with the view the leaves
    // were drawn in.
    moskDrawParticles(g.flowers.positions, nullptr, nullptr, nullptr, g.flowers.count, &camera,
                      rippleTexture, 15.0f, 0.9f * b, ParticleSort | ParticleRotate | ParticleKeep,
                      BlendAlpha | NoDepthTest);
}
