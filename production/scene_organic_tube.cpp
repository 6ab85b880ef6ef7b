/*
 * Draws a flight inside a wavy, spinning tube, from a scene time and a figure number.
 * organicTubeView turns the time into eased ramps, a wave phase and a camera; the phase then
 * reshapes the one tube mesh that every segment is drawn from, so the reshaping has to come first.
 * Figure 0 has its own camera path and a splatter overlay, and figure 1 adds the hanging figure.
 * The draw functions hand colour and texture bindings on to one another through GL state, so their
 * order counts.
 */
#include <cmath>

#include "particles/draw.h"
#include "production/debris_field.h"
#include "production/organic_tube.h"
#include "production/resources.h"
#include "production/scene_sentinel.h"
#include "production/scenes.h"
#include "production/splatter_overlay.h"
#include "production/surface_draw.h"

static const float pi = 3.14159265358979f;

static float clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

// From upper left, a little behind the viewer: the wall's bumps and wet
// crests catch it on the lower right of the picture.
const float tubeLightDirection[3] = {-0.45f, 0.6f, 0.66f};

static void tubeCamera(float x, int f, const TubeView &v, Camera *c) {
    *c = moskDefaultCamera(1.0f);
    c->nearClip = 0.03f;
    c->farClip = 1000.0f;
    // The view narrows from 85 degrees at the start to 5 at x = 8, where both ramps have reached
    // 1.
    c->fov = 10.0f * (1.0f - v.v) + 75.0f - 70.0f * v.C;
    if (f == 0) {
        c->eye[0] = 0.95f * sinf(0.5f * pi * x);
        c->eye[1] = 0.95f * cosf(0.5f * pi * x);
        c->eye[2] = 3.0f;
        // C is the fourth power of x / 8, so nearly all of the target's swing and the roll come
        // late: at x = 4, C is 0.0625 and the roll 22.5 degrees.
        c->target[0] = -0.65f * v.C * c->eye[1];
        c->target[1] = -0.65f * v.C * c->eye[0];
        c->target[2] = 5.0f + 10.0f * v.C;
        c->roll = 360.0f * v.C;
        return;
    }
    // v.v is 0 until x = 4, which holds the eye at (0, 0.25); it reaches 1 at x = 5.
    c->eye[0] = 1.05f * v.v * sinf(0.3f * pi * x + 0.6f * pi);
    c->eye[1] = 0.65f * v.v * cosf(0.2f * pi * x + 0.4f * pi) + 0.25f * (1.0f - v.v * v.v);
    c->eye[2] = 6.225f - 0.3f * x;
    c->target[0] = 0.15f * c->eye[0];
    c->target[1] = 0.15f * c->eye[1];
    // The target waits at z = 4.5 until x is about 7.36, and the eye crosses that z at x = 5.75.
    // Giving the target only 0.15 of the eye's sideways offset keeps the two points apart at that
    // moment.
    c->target[2] = fmaxf(0.42f * (x - 2.0f) + 2.25f, 4.5f);
    c->roll = 7.0f * x - 40.0f;
}

TubeView organicTubeView(float sceneTime, int figure) {
    const float x = sceneTime;
    const int f = figure;
    TubeView v;
    double c = clamp01(x / 8.0f);
    v.c = (float)c;
    v.C = (float)(c * c * c * c);
    v.v = clamp01(2.0f * (0.5f * x - 2.0f));
    // The twelfth power matters only near the end: the phase peaks at about x = 7.5, then runs
    // back to 12 at x = 8.
    v.phase = (float)(1.5 * x + 2.0 * (1.0 - std::pow(c, 12.0)));
    v.fogEnd = 16.0f - 6.0f * v.C;
    tubeCamera(x, f, v, &v.camera);
    return v;
}

void tubeTint(float sceneTime, float out[3]) {
    float a = 1.25f * pi * sceneTime;
    out[0] = 1.0f + 0.25f * sinf(a + 0.333f);
    out[1] = 1.0f + 0.15f * sinf(a + 0.666f);
    out[2] = 1.0f + 0.4f * sinf(a);
}

void reshapeTube(float phase, const float *basePositions, const float *baseTexCoords,
                 float *positions, float *texCoords) {
    // Dropping whole units moves a repeating texture by whole repeats, which does not show.
    float crawl = fmodf(phase, 1.0f);
    for (int n = 0; n < tubeVertexCount; n++)
        texCoords[3 * n + 1] = 2.0f * baseTexCoords[3 * n + 1] - crawl;
    for (int i = 0; i < tubeRows; i++) {
        // Each row shifts sideways as a whole, round a circle of radius 0.375 that advances one
        // turn every 32 rows, so the tube becomes a corkscrew. At phase 0, row 8 has theta pi / 2
        // and moves by 0.375 in x only. Starting from the base arrays keeps the shifts from adding
        // up between frames.
        float theta = pi * phase + 2.0f * pi * (float)i / 32.0f;
        float dx = 0.375f * sinf(theta), dz = 0.375f * cosf(theta);
        for (int k = 0; k < tubeColumns; k++) {
            int n = 3 * (tubeColumns * i + k);
            positions[n] = 1.75f * basePositions[n] + dx;
            positions[n + 1] = basePositions[n + 1];
            positions[n + 2] = 1.75f * basePositions[n + 2] + dz;
        }
    }
}

void applyTubeSegment(int segment, float sceneTime) {
    // These act on the mesh from last to first: the quarter turns lay its y axis along z, then the
    // segment is moved, spun and squashed. After the 0.3 scale, neighbours lie 9.6 apart.
    glScalef(1.0f, 1.0f, 0.3f);
    glRotatef(90.0f * sceneTime, 0.0f, 0.0f, 1.0f);
    glTranslatef(0.0f, 0.0f, 32.0f * (float)segment - 16.0f);
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
}

void figureLightColour(float sceneTime, bool finalVersion, float out[3]) {
    out[0] = out[1] = out[2] = 1.0f;
    if (!finalVersion) return;
    out[0] = 0.5f + 0.1f * sinf(2.0f * pi * sceneTime);
    out[1] = 0.5f + 0.1f * cosf(3.0f * pi * sceneTime);
    out[2] = 0.0f;
}

float tubeSplatterTime(float sceneTime) { return (float)((double)sceneTime - 0.025); }

// Reshapes the tube in place and recompiles its one display list; the
// normals stay those of the plain cylinder.
static void reshapeWavyTube(float phase) {
    Mesh *m = wavyTubeMesh;
    reshapeTube(phase, tubeBasePositions, tubeBaseTexCoords, const_cast<float *>(m->positions),
                const_cast<float *>(m->texCoords));
    // A display list keeps the vertices it was compiled with, so the new shape would not show
    // without this.
    moskCompileMeshList(m->displayList, m->positions, m->normals, m->texCoords, m->colours,
                        m->indices, m->vertexCount, m->triangleCount);
}

static void drawTubeSegments(float x, const Camera &camera) {
    for (int s = 0; s < tubeSegmentCount; s++) {
        glPushMatrix();
        applyTubeSegment(s, x);
        // The matrices come from GL's current state, so they are set after applyTubeSegment and
        // again for each segment.
        moskCgSetMatrix(vs_suoli, "modelViewProj", CgModelViewProjection, CgIdentity);
        moskCgSetMatrix(vs_suoli, "textureMatrix", CgTextureMatrix, CgIdentity);
        moskCgSetMatrix(vs_suoli, "modelViewIT", CgModelView, CgIdentity);
        moskCgSetTexture(ps_suoli, "texture1", tubeColourTexture->glName);
        moskCgSetTexture(ps_suoli, "normal1", tubeNormalTexture->glName);
        moskCgEnableTexture(ps_suoli, "texture1");
        moskCgEnableTexture(ps_suoli, "normal1");
        moskCgSet3f(vs_suoli, "camera", camera.eye[0], camera.eye[1], camera.eye[2]);
        moskCgSet3f(ps_suoli, "light1", tubeLightDirection[0], tubeLightDirection[1],
                    tubeLightDirection[2]);
        moskCgBegin(vs_suoli, ps_suoli);
        // The eye is inside: the inner faces show.
        moskDrawMesh(wavyTubeMesh, CullFront);
        moskCgEnd(true);
        glPopMatrix();
    }
}

// The figure hanging in the tube: body, flowers, eyes and streamers.
static void drawTubeFigure(float x, const Camera &camera) {
    bool final = screenInfo.finalVersion != 0;
    glPushMatrix();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glTranslatef(0.0f, 0.0f, 4.0f);
    glScalef(0.25f, 0.25f, 0.25f);
    glRotatef(180.0f, 0.0f, 0.0f, 1.0f);
    glRotatef(180.0f, 0.0f, 1.0f, 0.0f);
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    float light[3];
    figureLightColour(x, final, light);
    if (final) glColor3f(light[0], light[1], light[2]);
    moskBindTextures(whiteTexture2x2, 0, sentinelNormalmap3Texture, 0, sentinelTexture, 0,
                     final ? sentinelDamagedTexture : sentinelTexture, 0, CombineDot3, BlendAdd,
                     BlendMultiply);
    moskDrawMesh(sentinelMesh, 0);
    glPushMatrix();
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(-180.0f, 0.0f, 0.0f, 1.0f);
    drawSurfacePoints(camera, 1.0f, x, 0);
    glPopMatrix();
    drawFigureEyes(x);
    // The eyes must be drawn first: they leave their textures bound, and the strands' orbs and
    // lines use them.
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    drawSentinelStrands(x, camera, SpriteSort | SpriteKeep);
    glPopMatrix();
}

void sceneOrganicTube(float sceneTime, int, int figure) {
    const float x = sceneTime;
    const int f = figure;
    static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    static const float fog[4] = {0.5f, 0.7f, 1.0f, 1.0f};
    TubeView v = organicTubeView(x, f);
    moskFillScreen(white, 0);
    moskSetFog(fog, 0.0f, v.fogEnd);
    moskSetCamera(&v.camera);
    if (screenInfo.finalVersion) {
        static const float drift[3] = {0.0f, 0.0f, -13.0f}, box[3] = {0.1f, 0.1f, 0.25f};
        drawDebrisField(x, v.camera.eye, drift, box, 1.5f);
    }
    float tint[3];
    tubeTint(x, tint);
    glColor3f(tint[0], tint[1], tint[2]);
    reshapeWavyTube(v.phase);
    drawTubeSegments(x, v.camera);
    if (f == 1) drawTubeFigure(x, v.camera);
    if (f == 0) drawSplatterOverlay(tubeSplatterTime(x));
}
