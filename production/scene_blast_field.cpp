// The blast field: a camera circling high over a tiled floor strewn with
// debris, a spinning craft, a shock wave, a chain of explosions and a pool
// of light rings; late on the camera sinks below the floor, where the
// statue turns inside the standing corridor under a stack of glowing rings.
#include <algorithm>
#include <cmath>

#include "engine/mosk.h"
#include "engine/stepclock.h"
#include "production/blast_field.h"
#include "production/corridor.h"
#include "production/drifting_dust.h"
#include "production/explosion.h"
#include "production/resources.h"
#include "production/scenes.h"

static const float pi = 3.14159265358979f;

static float clampf(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// Reads x, f, a, b, d and k from v, so those must be set before the call. The terms in na and na2
// are the fly-in and vanish once f reaches 1; the fast sines scaled by d are a shake that sets in
// at f = 1 and passes through zero at f = 2.
static Camera blastFieldCamera(const BlastFieldValues &v) {
    const float x = v.x, f = v.f, a = v.a, b = v.b, d = v.d, na = 1 - a, na2 = 1 - a * a;
    Camera c = moskDefaultCamera(1.0f);
    c.eye[0] = 0.2f * d * sinf(19.3f * pi * x) + 5 * cosf(pi * x / 16) - 8 * na;
    // The -5b term takes the eye through the floor: at f = 1.5 the height is 2.5 give or take
    // about 1, at f = 2 it is -2 give or take 1, so the change of side falls between the two.
    c.eye[1] = sinf(0.1875f * pi * x) + 6 - 1.5f * f + 1.7f * d * cosf(8 * pi * x) - 5 * b -
               5 * na2 + 8 * na;
    c.eye[2] = 0.3f * d * cosf(21.8f * pi * x) + 8 * sinf(pi * x / 16) + 2 * na;
    c.target[0] = -0.1f * d * sinf(13 * pi * x) - 6 * na;
    c.target[1] = 0.25f * d * sinf(11 * pi * x) - 3 * b + 4 - 2 * f - 20 * na2;
    c.target[2] = -0.1f * d * cosf(14.1f * pi * x);
    c.nearClip = 0.03f;
    c.farClip = 1000;
    c.fov = 10 * v.k + 20 * na * na + 90 - 25 * na2;
    c.roll = 5 * v.k + 10 * f + 45;
    return c;
}

// Works out once per frame the values that the drawing functions share. The order matters: the
// camera needs the eased values, and side needs the camera.
BlastFieldValues blastFieldValues(float sceneTime) {
    BlastFieldValues v;
    v.x = sceneTime;
    // The scene is a cycle of 6 units of sceneTime in which f runs from 0 towards 3: sceneTime 2
    // gives f = 1, and sceneTime 7 gives f = 0.5 again.
    v.f = fmodf(0.5f * sceneTime, 3);
    const float f = v.f;
    v.a = std::min(f, 1.0f);
    v.b = f >= 1 ? (f - 1) * (f - 1) : 0;
    // The cube keeps its sign: d jumps from 0 to 0.1 at f = 1, falls to 0 at f = 2 and nears -0.1
    // at f = 3. A fog distance of 50 - 50d therefore goes from 45 through 50 towards 55.
    v.d = f >= 1 ? 0.1f * (2 - f) * (2 - f) * (2 - f) : 0;
    v.k = f >= 1 ? 1 - 10 * v.d : -10 * v.d;
    v.e = std::max(f - 1, 0.0f);
    v.g = std::max(f - 0.975f, 0.0f);
    // H falls from 1 to 0 while g goes from 0 to 1: at g = 0.5, H is 0.25 and G is 0.75. Past g =
    // 1 the square climbs again, but by then the camera is under the floor and the light pool is
    // not drawn.
    v.H = v.g > 0 ? (1 - v.g) * (1 - v.g) : 1;
    v.G = 1 - v.H;
    v.camera = blastFieldCamera(v);
    // A height of exactly 0 counts as above, so side is 1 or -1 and never 0.
    v.side = v.camera.eye[1] >= 0 ? 1.0f : -1.0f;
    // Has to follow the test on the eye; at f = 2 the field of view goes from 100 to 50.
    if (v.side < 0) v.camera.fov -= 50;
    const float d = v.d;
    v.background[0] = 0.2f + 2 * d;
    v.background[1] = 0.25f + d;
    v.background[2] = 0.3f + d * d;
    v.background[3] = 1;
    return v;
}

// Returns false and leaves out untouched until the burst has started. Starts are 1/32 apart in f,
// so burst 16 begins at 1.5. There is no end test: once started, a burst is reported until f
// wraps.
bool chainExplosion(int explosion, const BlastFieldValues &values, BlastExplosion *out) {
    const int j = explosion;
    const BlastFieldValues &v = values;
    const float fj = (float)j, start = 1 + fj / 32;
    if (!(v.f > start)) return false;
    float o[3] = {0.2f * sinf(0.942f * pi * fj), 0.25f * sinf(1.342f * pi * fj) + 0.325f,
                  0.2f * cosf(0.742f * pi * fj)};
    float w = -1;
    if (j > 18) {
        // From burst 19 on the vertical drift points up instead of down and the bursts gather near
        // the axis; the height factor is 0.15 at 19, 0 at 22 and negative after that.
        w = 0.75f;
        o[0] *= 0.2f;
        o[1] *= 0.2f - 0.05f * (fj - 18);
        o[2] *= 0.2f;
    }
    out->start = start;
    out->length = 1.5f + 0.5f * sinf(0.6432f * fj);
    for (int c = 0; c < 3; c++) out->position[c] = o[c];
    out->drift[0] = -o[0];
    out->drift[1] = w * (0.6f + 0.4f * sinf(0.865f * fj));
    out->drift[2] = -o[2];
    out->mode = j % 2;
    out->sizeScale = 0.75f + 0.25f * v.side;
    return true;
}

// Burst 0 has start 0.925 but also waits for g > 0, which means f > 0.975, so it first shows at an
// age of 0.05.
bool poolExplosion(int explosion, const BlastFieldValues &values, BlastExplosion *out) {
    const int i = explosion;
    const BlastFieldValues &v = values;
    const float f = v.f, start = 0.925f + 0.05f * (float)i;
    if (!(v.g > 0 && v.side > 0 && f > start)) return false;
    out->start = start;
    out->length = 0.5f;
    out->position[0] = out->position[2] = 0;
    out->position[1] = -60 * (1 - v.a);
    out->drift[0] = out->drift[1] = out->drift[2] = 0;
    out->mode = 0;
    out->sizeScale = 4 * (f - 0.975f) + 2 + (1 - (1.975f - f) * (1.975f - f));
    return true;
}

// b stays below 4, so the bands are hidden once per cycle, for f from about 2.32 to 2.58.
bool bandsShown(const BlastFieldValues &values) {
    const float m = fmodf(values.b, 3);
    return !(m >= 1.75f && m <= 2.5f);
}

// Zero until f = 1, then 0.25 at f = 1.5 and 2 at f = 2.
float whiteBandIntensity(const BlastFieldValues &values) {
    const BlastFieldValues &v = values;
    return 2 * v.b * v.b * v.b;
}

// The terms of the shock that every vertex shares at time t.
struct ShockTerms {
    float B1, D1, W, pulse, front;
};

// B1 eases up to 1 within half a unit of t, and the tremble W is gone by then; D1 falls to 0 over
// a whole unit. Before t = 0, B1 is 0 and the front negative, so shockPoint keeps the heights and
// only scales x and z by 1.03125.
static ShockTerms shockTerms(float t) {
    ShockTerms k;
    const float B = clampf(2 * t, 0, 1);
    k.B1 = 1 - (1 - B) * (1 - B);
    k.D1 = 1 - clampf(t, 0, 1);
    k.W = k.D1 * sinf(24 * pi * t) * (1 - k.B1);
    k.pulse = 0.5f * sinf(2 * pi * k.D1) + 0.5f;
    k.front = 16 * t;
    return k;
}

// Scales a point from the axis by M and shifts its height using V. Ahead of the front C and E are
// 0, so the height stays. Behind it C is the distance to the front: at t = 0.5 the front is at 8,
// and a point with R = 5 has C = 3.
static void shockPoint(const ShockTerms &k, const float *p, float q, float *out) {
    const float R = 1.25f * sqrtf(p[0] * p[0] + p[2] * p[2]);
    // A is 0 on the axis and reaches 1 at R = 1/15, which keeps the very centre from being lifted.
    const float A = std::min(15 * R, 1.0f), D1 = k.D1, B1 = k.B1, W = k.W;
    const float C = std::max(k.front - R, 0.0f);
    // The sine is 0 where R equals the front, so the ripple meets the still floor without a step.
    const float E = k.front > R ? 0.85f * q * sinf(R - k.front) : 0;
    const float Q = B1 * A * A * (C * D1 + 0.5f * E + W) * k.pulse;
    const float M = 0.25f * (Q + 0.125f * (D1 + B1)) + 1;
    const float V = 0.25f * A * A * A * C * (0.5f * W + 0.75f * E);
    out[0] = p[0] * M;
    out[1] = p[1] - V + 1.5f * V * (M - 1);
    out[2] = p[2] * M;
}

void shockwaveDeform(float *out, float sinceShock, const float *position, const float *, float,
                     float strength) {
    shockPoint(shockTerms(sinceShock), position, strength, out);
}

void shockwaveDeformAll(float *out, float sinceShock, const float *p, const float *, int count,
                        float, float strength) {
    // These terms depend on time alone, so they are worked out once and not for each vertex.
    const ShockTerms k = shockTerms(sinceShock);
    for (int v = 0; v < count; v++) shockPoint(k, p + 3 * v, strength, out + 3 * v);
}

// Passing v.f as the current time puts all starts and lengths in units of f, each worth 2 of
// sceneTime.
static void drawCall(const BlastExplosion &e, const BlastFieldValues &v) {
    drawExplosion(e.start, e.length, v.f, v.camera, e.position, e.drift, e.mode, e.sizeScale, 1, 0);
}

static void drawDebrisField(const BlastFieldValues &v) {
    // Holds the addresses of the globals, so the meshes are looked up at draw time, after the
    // set-up has filled them.
    static Mesh *const *meshes[3] = {&debrisMeshA, &debrisMeshB, &debrisMeshC};
    glPushMatrix();
    moskBindTextures(noise1Texture2, 0, mech1BlastTexture, 0, stoneTexture, 0, noise1Texture,
                     TexSphereMap, BlendMultiply, BlendAdd, BlendMultiply);
    for (int n = 0; n < 50; n++) {
        const float *P = debrisTable.positions[n], *A = debrisTable.axes[n];
        const float s = debrisTable.scales[n];
        glPushMatrix();
        glRotatef(45, 0, 1, 0);
        // Doubling the table's x and z spreads the debris to 80 units on each axis; the -60 offset
        // lets it rise together with the floor.
        glTranslatef(2 * P[0], P[1] - 60 * (1 - v.a), 2 * P[2]);
        glRotatef(23.0f * (float)n, A[0], A[1], A[2]);
        glScalef(1, 2, 1);
        glScalef(s, s, s);
        moskDrawMesh(*meshes[n % 3], 0);
        glPopMatrix();
    }
    glPopMatrix();
}

// The floor seen from above: the shock-wave grid, the tiled floor and the
// pillar at its centre.
static void drawFloorAbove(const BlastFieldValues &v) {
    // Uses the textures sceneBlastField binds just before drawFloor. x - 2 is 0 when f first
    // reaches 1, where the strength sin(20d) is about 0.91; it is back to 0 at f = 2.
    moskDrawMeshDeformedAll(shockFloorMesh, v.x - 2, shockwaveDeformAll, 1.0f, sinf(20 * v.d), 0);
    glPushMatrix();
    glTranslatef(0, -0.5f, 0);
    glScalef(30, 1, 30);
    moskBindTextures(noise1Texture2, 0, mech1BlastTexture, 0, stoneTexture, 0, noise1Texture,
                     TexSphereMap, BlendAdd, BlendAdd, BlendMultiply);
    glPushMatrix();
    moskDrawMesh(tiledFloorMesh, 0);
    glPopMatrix();
    moskBindTexturePair(sentinelT2Texture, 0, enviGoldenTexture, TexSphereMap, CombineAddSigned);
    glPushMatrix();
    glTranslatef(0, -0.2f, 0);
    glScalef(0.35f, 5, 0.35f);
    glRotatef(90, -1, 0, 0);
    moskDrawMesh(pillarMesh, 0);
    glPopMatrix();
    glPopMatrix();
}

// The floor seen from below: only its grid, culled the other way round.
static void drawFloorBelow(const BlastFieldValues &v) {
    glPushMatrix();
    glTranslatef(0, -0.5f, 0);
    glScalef(30, 1, 30);
    moskSetFog(v.background, 0, 50 - 50 * v.d);
    moskBindTexturePair(stoneTexture, 0, noise1Texture, TexSphereMap, BlendAdd);
    glPushMatrix();
    // drawRingStack uses the same 4g - 3 lift for its rings and tube; change them together.
    glTranslatef(0, 4 * v.g - 3, 0);
    glScalef(0.3f, 0.3f, 0.3f);
    moskDrawMesh(floorGridMesh, CullFront);
    glPopMatrix();
    glPopMatrix();
}

static void drawFloor(const BlastFieldValues &v) {
    moskSetFog(v.background, 0, 30 - 30 * v.d);
    glPushMatrix();
    glTranslatef(0, -60 * (1 - v.a), 0);
    glScalef(0.5f, 1, 0.5f);
    if (v.side > 0)
        drawFloorAbove(v);
    else
        drawFloorBelow(v);
    glPopMatrix();
}

static void drawFinRing(float z, float sxy, float sz, float angle, float axisZ) {
    glPushMatrix();
    glTranslatef(0, 0, z);
    glScalef(sxy, sxy, sz);
    glRotatef(angle, 0, 0, axisZ);
    moskDrawMesh(craftFinMesh, 0);
    glPopMatrix();
}

static void drawCraft(const BlastFieldValues &v) {
    const float x = v.x;
    moskSetFog(v.background, 0, 50 - 50 * v.d);
    moskBindTextures(saha2Texture, 0, frameCopyTexture, TexSphereMap, saha2Texture, 0,
                     metalCraftTexture, TexSphereMap, BlendMultiply, CombineAddSigned,
                     BlendMultiply);
    glPushMatrix();
    glRotatef(720 * x, 0, -1, 0);
    if (v.side > 0)
        glScalef(0.15f, 0.1f, 0.15f);
    else
        glScalef(0.2f, 0.15f, 0.2f);
    glRotatef(90, -1, 0, 0);
    glTranslatef(0, 0, 2);
    // From below only the two fin rings remain, turning in opposite directions, the second twice
    // as fast.
    if (v.side > 0) moskDrawMesh(craftHullMesh, 0);
    drawFinRing(1, 1.35f, 1, 540 * x, -1);
    drawFinRing(-8, 1.125f, 1.75f, 1080 * x, 1);
    glPopMatrix();
}

// With no depth writes, overlapping glows add up instead of hiding one another.
static const RenderFlags glowFlags = BlendAdd | NoDepthWrite | NoCull;

static void drawPoolRings(const BlastFieldValues &v) {
    const float G = v.G, H = v.H, H3 = H * H * H;
    for (int n = 0; n < 40; n++) {
        // fade dims the later rings, to a fortieth for the last, and dies with H, while rise
        // brings in a bluish light with G. At H = 1 all forty lie at height 0.1; as H falls they
        // spread upwards.
        const float i = (float)n, fade = 0.02f * H * (1 - 0.025f * i), rise = G * (40 - i);
        glPushMatrix();
        glColor4f(fade + 0.2f * 0.01125f * rise, fade + 0.2f * 0.0125f * rise,
                  fade + 0.25f * 0.015f * rise, 1);
        glTranslatef(0, 0.25f * i * (1 - H3) + 0.1f, 0);
        glScalef(65 * G - 0.01f * i, 1, 65 * G - 0.01f * i);
        moskBindTexture(pwaveTexture, BlendAdd);
        moskDrawMesh(floorGridMesh, glowFlags);
        glPopMatrix();
    }
}

// The pool of light opening in the floor's centre, and its five bursts.
static void drawLightPool(const BlastFieldValues &v) {
    const float G = v.G, H = v.H, H3 = H * H * H;
    glPushMatrix();
    glTranslatef(0, -60 * (1 - v.a), 0);
    glPushMatrix();
    glColor4f(0.65f * H, 0.625f * H, 0.6f * H, 1);
    glTranslatef(0, 0.8f, 0);
    glScalef(15 * G * G, 1, 15 * G * G);
    moskBindTexture(fire2Texture, BlendAdd);
    moskDrawMesh(floorGridMesh, glowFlags);
    glPopMatrix();
    drawPoolRings(v);
    glPushMatrix();
    glColor4f(0.55f * H, 0.51f * H, 0.5f * H, 1);
    glScalef(65 * G, 0.25f + 5 * (1 - H3), 65 * G);
    moskBindTexture(pwave3Texture, BlendAdd);
    moskDrawMesh(spireMesh, glowFlags);
    glPopMatrix();
    glPopMatrix();
    // Drawn outside the pushed matrix because poolExplosion already puts the floor's height into
    // the position.
    BlastExplosion e;
    for (int i = 0; i < poolExplosionCount; i++)
        if (poolExplosion(i, v, &e)) drawCall(e, v);
}

static void drawStatue(const BlastFieldValues &v) {
    const float h = v.f - 2;
    moskBindTextures(whiteTexture2x2, 0, sentinelNormalmap3Texture, 0, sentinelTexture, 0,
                     sentinelTexture, 0, CombineDot3, BlendAdd, BlendMultiply);
    glPushMatrix();
    glTranslatef(0, -10 * h, 0);
    glRotatef(150 * h - 220, 0, 1, 0);
    // The two quarter turns about x cancel round the half turn, so the steps from here to the mesh
    // amount to half a turn about y, a drop of 0.5 and a size of 0.75.
    glRotatef(90, -1, 0, 0);
    glRotatef(180, 0, 0, 1);
    glTranslatef(0, 0, -0.5f);
    glScalef(0.75f, 0.75f, 0.75f);
    glRotatef(90, 1, 0, 0);
    moskDrawMesh(sentinelMesh, 0);
    glColor3f(1, 1, 1);
    glPopMatrix();
}

// Ten glowing rings stacked over the statue, each layer's transform on top
// of the one before; then the dark tube around them.
static void drawRingStack(const BlastFieldValues &v) {
    // u follows the eye's depth: 1 at the floor, 0.6 at -4 and 0 from -10 down, which fades the
    // rings out.
    const float g = v.g, u = clampf(1 + 0.1f * v.camera.eye[1], 0, 1);
    glPushMatrix();
    for (int n = 0; n < 10; n++) {
        const float i = (float)n, l = 1 - 0.1f * i, sx = 1 + 0.1f * (1 - u) + 0.015f * i;
        glColor4f(0.1625f * u * u * l, 0.125f * u * l, 0.0625f * u * l, 1);
        // With no push inside the loop the widths multiply, to about 1.9 at the last layer for u =
        // 1, and the half turn sends each following lift the opposite way.
        glTranslatef(0, 4 * g - 3, 0);
        glScalef(sx, u * u + 0.1f + 1.2f * g - 0.1f * i, sx);
        glRotatef(180, 1, 0, 0);
        moskBindTexture(pwave3Texture, BlendAdd);
        moskDrawMesh(spireMesh, glowFlags);
    }
    glPopMatrix();
    glPushMatrix();
    glColor4f(1, 1, 1, 1);
    glTranslatef(0, 4 * g - 3, 0);
    glScalef(10, 20, 10);
    glRotatef(90, 0, 0, 1);
    moskBindTexture(skysdarkeTexture, 0);
    moskDrawMesh(tubeSegmentMesh, BlendMultiply | NoDepthWrite | NoCull);
    glPopMatrix();
}

static void drawUnderside(const BlastFieldValues &v) {
    drawCorridor(v.x, corridorStanding);  // its closing colour tints the statue
    drawStatue(v);
    // Fog mixes the background colour into what is drawn, and additive glows would then add that
    // colour to the picture.
    glDisable(GL_FOG);
    drawRingStack(v);
    glEnable(GL_FOG);
}

static void drawBands(const BlastFieldValues &v) {
    if (!bandsShown(v)) return;
    const float pan = fmodf(v.b, 1) - 0.825f;
    const RenderFlags flat = NoDepthTest | NoCull;
    moskDrawSprite(whitebandTexture, pan, 0, 1, 0.03125f, 1, 18, whiteBandIntensity(v),
                   BlendAdd | flat);
    moskDrawSprite(blackbandTexture, pan, 0, 1, 0.03125f, 1, 18, 1.0f, BlendMultiply | flat);
    moskDrawSprite(blackbandTexture, pan, 0, 1, 0.040625f, 1, 18, 1.0f, BlendMultiply | flat);
}

void sceneBlastField(float sceneTime) {
    const BlastFieldValues v = blastFieldValues(sceneTime);
    const bool above = v.side > 0;
    moskSetCamera(&v.camera);
    moskFillScreen(v.background, 0);
    moskSetFog(v.background, 0, 50 - 50 * v.d);
    if (above) drawDebrisField(v);
    moskStepMark("blast: fill, debris");
    glPushMatrix();
    if (above)
        moskBindTextures(noise1Texture2, 0, mech1BlastTexture, 0, sentinelT2Texture, 0,
                         noise1Texture, TexSphereMap, BlendAdd, BlendMultiply, BlendMultiply);
    drawFloor(v);
    moskStepMark("blast: floor");
    drawCraft(v);
    glDisable(GL_FOG);
    if (v.g > 0 && above) drawLightPool(v);
    glEnable(GL_FOG);
    if (!above) drawUnderside(v);
    moskStepMark("blast: craft, pool, underside");
    BlastExplosion e;
    for (int j = 0; j < chainExplosionCount; j++)
        if (chainExplosion(j, v, &e)) drawCall(e, v);
    moskStepMark("blast: explosions");
    if (above) {
        const float *eye = v.camera.eye, G = v.G;
        const float centre[3] = {eye[0], eye[1] - 2 * (1 - v.a * v.a), eye[2]};
        const float aim[3] = {0, 0, 0}, drift[3] = {0, 2 * G + 5, 0},
                    box[3] = {1.275f, 0.4f, 1.275f};
        drawDriftingDust(sceneTime, v.camera, centre, aim, drift, box, 1.5f - 2 * G);
    }
    drawBands(v);
    glPopMatrix();
}
