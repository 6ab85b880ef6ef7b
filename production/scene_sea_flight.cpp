// The sea flight: out of a spinning formation of panels, off a large rig
// and low over a wavy sea past three slowly turning ships, while a chain of
// 80 explosions goes off along a winding path; a close pass jolts the camera.
// Late on the picture turns bright, the camera climbs and dirt splatters
// over the screen.
#include <algorithm>
#include <cmath>

#include "engine/mosk.h"
#include "engine/sincos4.h"
#include "production/drifting_dust.h"
#include "production/explosion.h"
#include "production/resources.h"
#include "production/scenes.h"
#include "production/sea_flight.h"
#include "production/splatter_overlay.h"

static const float pi = 3.14159265358979f;

static float clampf(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// Fades up from 0, eases to a peak of 1.675 at x = 1.075, eases down again and holds 1 from x =
// 1.725. At x = 1, u is 0.5 and the result 0.925 + 0.75 * 0.75 = 1.4875.
float seaBrightness(float sceneTime) {
    const float x = sceneTime;
    const float a = 0.925f + 0.15f, b = a + 0.65f;
    if (x < 0.925f) return x / 0.925f;
    if (x < a) {
        const float u = 1 - (x - 0.925f) / 0.15f;
        return 0.925f + 0.75f * (1 - u * u);
    }
    if (x < b) {
        const float u = (x - a) / 0.65f;
        return 1.675f - 0.75f * u * u;
    }
    return 1;
}

// The three unrelated frequencies scatter the points within 9, 4 and 14 units of the origin.
// Explosion 47 is placed by hand: it starts at x = 4.9375, just before the late part begins at x =
// 5, and lies 3 units in front of the eye's z of 20.
void seaExplosionPoint(int explosion, float out[3]) {
    if (explosion == 47) {
        out[0] = -0.4f, out[1] = 0.75f, out[2] = 17;
        return;
    }
    const float f = 0.1f * (float)explosion * pi;
    out[0] = 9 * sinf(f * 9.42f);
    out[1] = 4 * sinf(f * 13.42f);
    out[2] = 14 * cosf(f * 7.42f);
}

float seaExplosionStart(int explosion) { return 2 + (float)explosion / 16; }

// Finds the lowest-numbered explosion that is less than 1/8 of a time unit old and within 10 units
// of the eye. Starts are 1/16 apart, so two can be that young at once and the older is tested
// first. With no match the index is -1 and both strengths are 0.
SeaNearPass seaNearPass(float sceneTime, const float eye[3]) {
    const float x = sceneTime;
    for (int i = 0; i < seaExplosionCount; i++) {
        const float start = seaExplosionStart(i);
        if (!(start < x && x < 2 + (float)(i + 2) / 16)) continue;
        float q[3];
        seaExplosionPoint(i, q);
        const float dx = q[0] - eye[0], dy = q[1] - eye[1], dz = q[2] - eye[2];
        const float d = sqrtf(dx * dx + dy * dy + dz * dz);
        if (!(d < 10)) continue;
        // Over the window e falls from 1 to 0, so the shake swells while the glare fades. The sine
        // makes 16 cycles per time unit and is zero at both ends of the window, which lets the
        // shake start and stop without a jump.
        const float e = 1 - 8 * (x - start), w = 1 - e * e;
        return SeaNearPass{i, sinf(pi * x * 16 * 2) * w / (d * d), (1 - w) / d};
    }
    return SeaNearPass{-1, 0, 0};
}

// The eye before the near-pass shake c is added.
static void seaEye(const SeaFlightValues &v, float c, float eye[3]) {
    // z stays at about 20 until x = 5, then drops with the cube of n to 0.0003 at x = 7, still
    // just off the target's z.
    const float x = v.x, R = v.R, G = v.G, n = 1 - v.N;
    eye[0] = cosf(pi * x * 1.125f) + cosf(pi * x + pi * x) - 2 * R + 0.05f + 0.001f + c;
    eye[1] = 2 * cosf(pi * x * 0.75f) + 0.5f * sinf(pi * x * 3) - 1.875f * R * R +
             0.5f * G * cosf(x * 12 * pi) + c;
    eye[2] = 0.0003f + 20 * n * n * n;
}

static Camera seaCamera(const SeaFlightValues &v) {
    const float x = v.x, R = v.R, G = v.G, N = v.N, I2 = v.I * v.I, C = v.C, O = v.O;
    Camera c = moskDefaultCamera(1.0f);
    // The shake C goes into both the eye and the target, so it slides the view sideways instead of
    // swinging it; the field of view and the roll take their own share below.
    seaEye(v, C, c.eye);
    c.target[0] = (cosf(pi * x * 1.125f) + 0.3f * sinf(pi * x * 4) + 3 * R * R) * (1 - N) +
                  10 * sinf(pi * x * 1.5f) * I2 + C;
    c.target[1] = (1 - I2) * (2 * cosf(pi * x * 0.75f) + 1.4f - 0.9f * sinf(pi * x * 1.7f) -
                              1.125f * R * R * R + R + 0.34f * G * cosf(x * 12 * pi)) +
                  C;
    c.target[2] = -0.0000003f;
    c.nearClip = 0.03f;
    c.farClip = 1000;
    c.fov = 74 - 5 * O * O + 10 * G + 15 * C;
    c.roll = 30 * R * R + 5 * cosf(pi * x * 2.75f) + 40 * sinf(pi * x * 0.8f) +
             2 * sinf(pi * C * 2 * 4) + 5 * C + 4 * C * (1 - R) - 2 * G * cosf(pi * x * 12);
    return c;
}

// Needs O, D, G, R and k already filled in. G adds to red and takes from green and blue, so the
// picture flashes red at x = 5 and loses that tint by x = 5.5.
static void seaColours(SeaFlightValues &v) {
    const float O2 = v.O * v.O, D = v.D, G = v.G, R = v.R, k = v.k;
    const float a = 0.35f * O2 + 0.3f * D + 0.13f + 0.5f * G - 0.05f * R;
    const float b = 0.45f * O2 + 0.2f * D + 0.1f - 0.5f * G - 0.05f * R;
    const float c = 0.5f * O2 + 0.1f * D + 0.04f - 0.5f * G - 0.05f * R;
    // k follows the signed shake, so it can push a channel below 0 or above 1; hence the clamps.
    const float background[4] = {clampf(2.25f * a * k, 0, 1), clampf(2.5f * b * k, 0, 1),
                                 clampf(3 * c * k, 0, 1), 1};
    const float seaFog[4] = {0.4375f * k, 0.375f * k, 0.39375f * k, 1};
    std::copy(background, background + 4, v.background);
    std::copy(seaFog, seaFog + 4, v.seaFog);
}

// Computes the frame's values in order of dependence: time ramps first, then the near pass, the
// shake and glare, the brightness k, and last the camera and colours, which read all of these.
// Moving a step up would make it read zeros from the cleared struct.
SeaFlightValues seaFlightValues(float sceneTime) {
    const float x = sceneTime;
    SeaFlightValues v = {};
    v.x = x;
    v.O = std::max(0.0f, 1 - 0.5f * x);
    v.R = x >= 5 ? x - 5 : 0;
    // G is a kick that starts at 1 when x = 5 and dies away as a square: 0.25 at x = 5.25, and 0
    // from x = 5.5.
    const float g = clampf(1 - 2 * v.R, 0, 1);
    v.G = x >= 5 ? g * g : 0;
    v.N = clampf(0.5f * v.R, 0, 1);
    const float i = clampf(1 - x, 0, 1);
    v.I = i * i;
    float eye[3];
    // The shake depends on the eye's distance to an explosion, and the final eye depends on the
    // shake. Measuring from the unshaken eye breaks that circle.
    seaEye(v, 0, eye);
    SeaNearPass near = seaNearPass(x, eye);
    v.near = near.index;
    v.C = (3 * v.G + 2) * near.shake;
    v.D = 0.5f * near.glare;
    v.k = (1 + 4 * (v.D + v.C)) * seaBrightness(x);
    // Falls from 20 to 0 at x = 5; the rig and the sea use it for both their height and their
    // distance.
    v.z0 = x < 5 ? 20 * (1 - x / 5) : 0;
    v.camera = seaCamera(v);
    seaColours(v);
    v.skyFogEnd = 490 - 180 * v.G - 0.2f * v.R;
    v.nearFogEnd = 90 - 180 * v.G - 0.2f * v.R;
    v.feedback = (0.5f * sinf(pi * x * 4) + 0.5f) * 0.2f * x + 5 * (v.D + v.C);
    // Dust is large at the start, absent from x = 2 to 5, then grows again: dustSize is 6 at x =
    // 0, 1.5 at x = 1, 0 at x = 3 and 1.5 at x = 7.
    float h = x < 2 ? 1 - 0.5f * x : 0;
    if (x > 5) h = 0.25f * (x - 5);
    v.dustSize = 6 * h * h;
    // Full drift of 30 until x = 3, then a straight fall to 0 at x = 11; at x = 5 it is 22.5.
    v.dustDrift = 30 * std::max(x > 3 ? std::min(1 - (x - 3) / 8, 1.0f) : 1.0f, 0.0f);
    return v;
}

// Chooses the panel for one cell, or null where the formation has a gap. Kinds 0 and 1 fill only
// places 2 and up. Kind 2 fills places below 3 whose sum with the side is not negative: side 1,
// place -1 gives index 0, while side 1, place -2 gives -1 and a gap. side must not be negative,
// since side % 4 is used as an index.
Mesh *seaPanelMesh(int side, int place, int kind) {
    const int i = side;
    const int j = place;
    Mesh *const upper[4] = {panelMeshB, panelMeshC, panelMeshD, panelMeshA};
    Mesh *const lowerOrFloor[4] = {panelMeshD, panelMeshB, panelMeshC, panelMeshA};
    if (kind < 2) {
        if (!(j > 1)) return nullptr;
        return kind == 0 ? upper[i % 4] : lowerOrFloor[i % 4];
    }
    const int v = (i + j) % 4;  // C remainder: negative below zero
    if (!(j < 3) || v < 0) return nullptr;
    return lowerOrFloor[v];
}

// Lifts one vertex by two crossing sine waves, at most 0.65 in all, and leaves x and z alone.
void seaWave(float *out, float time, const float *p, const float *, float, float) {
    out[0] = p[0];
    out[1] = p[1] + 0.5f * sinf(12 * time + 17.3f * p[0] + 14.39f * p[2]) +
             0.15f * sinf(18 * time + 37.3f * p[0] - 44.39f * p[2]);
    out[2] = p[2];
}

// Does the work of seaWave four vertices at a time and passes the remainder to it: with count 10,
// the batches cover 0 to 7 and seaWave does 8 and 9. The constants in both must stay equal, or the
// last vertices would part from the surface.
void seaWaves(float *out, float time, const float *p, const float *normals, int count, float user,
              float param) {
    const __m128 first = _mm_set1_ps(12 * time), second = _mm_set1_ps(18 * time);
    int v = 0;
    for (; v + 4 <= count; v += 4) {
        const float *q = p + 3 * v;
        // Positions are packed as x, y, z triples, so each coordinate is gathered with a stride of
        // 3.
        const __m128 x = _mm_setr_ps(q[0], q[3], q[6], q[9]);
        const __m128 z = _mm_setr_ps(q[2], q[5], q[8], q[11]);
        const __m128 a = _mm_add_ps(_mm_add_ps(first, _mm_mul_ps(_mm_set1_ps(17.3f), x)),
                                    _mm_mul_ps(_mm_set1_ps(14.39f), z));
        const __m128 b = _mm_sub_ps(_mm_add_ps(second, _mm_mul_ps(_mm_set1_ps(37.3f), x)),
                                    _mm_mul_ps(_mm_set1_ps(44.39f), z));
        const __m128 y = _mm_setr_ps(q[1], q[4], q[7], q[10]);
        alignas(16) float lifted[4];
        _mm_store_ps(lifted, _mm_add_ps(_mm_add_ps(y, _mm_mul_ps(_mm_set1_ps(0.5f), moskSin4(a))),
                                        _mm_mul_ps(_mm_set1_ps(0.15f), moskSin4(b))));
        for (int k = 0; k < 4; k++) {
            float *o = out + 3 * (v + k);
            o[0] = q[3 * k];
            o[1] = lifted[k];
            o[2] = q[3 * k + 2];
        }
    }
    for (; v < count; v++) seaWave(out + 3 * v, time, p + 3 * v, normals + 3 * v, user, param);
}

static void drawSkyDome(const SeaFlightValues &v) {
    const float O = v.O, R = v.R, N = v.N;
    glPushMatrix();
    // The dome follows the eye along z only, so sideways and vertical moves still shift the sky.
    glTranslatef(0, -30, v.camera.eye[2]);
    glScalef(40 * O + 320 - 80 * N + R, 40 * O + 120, R + N + 240 + 40 * O);
    glRotatef(180, 0, 0, 1);
    moskBindTexture(taivas2Texture, 0);
    // Culling front faces leaves the inside of the dome to be seen.
    moskDrawMesh(orbMesh, CullFront);
    glPopMatrix();
}

struct SeaShip {
    float position[3];
    float phase, turn;  // phase + turn x, in whole turns
};
static const SeaShip seaShips[3] = {
    {{0, 80, 24}, 0.25f, 0.00134f},
    {{60, 140, 17}, 0.2f, 0.0063f},
    {{-58, 110, 21}, 0.3f, -0.0087f},
};

static void drawShip(const SeaShip &s, float x) {
    glPushMatrix();
    glTranslatef(s.position[0], s.position[1], s.position[2]);
    // The quarter turns before and after carry the spin from the y axis to the ship's z axis,
    // which is upright in the rig's frame. The first ship stands at 90 degrees at x = 0 and at
    // about 92.4 at x = 5.
    glRotatef(90, 1, 0, 0);
    glRotatef(360 * (s.phase + s.turn * x), 0, 1, 0);
    glRotatef(90, -1, 0, 0);
    glScalef(1.875f, 1.875f, 1.875f);
    moskBindTexturePair(moko2Texture, 0, metalShipTexture, TexSphereMap, CombineAddSigned);
    moskDrawMesh(shipHullMesh, 0);
    moskBindTexturePair(silmaTexture, 0, metalShipTexture, TexSphereMap, BlendAdd);
    moskDrawMesh(shipFittingMesh, 0);
    glPopMatrix();
}

// The rig the camera leaves at the start, and the ships in its frame.
static void drawRigAndShips(const SeaFlightValues &v) {
    const float *eye = v.camera.eye, z0 = v.z0;
    glPushMatrix();
    moskBindTextures(sky2Texture, 0, metalSeaTexture, TexSphereMap, pers2Texture, 0, water1Texture,
                     0, CombineAddSigned, BlendAdd, CombineAddSigned);
    // Rig and sea follow the eye in x and z. At the start they lie 100 units ahead with the rig at
    // y = -15; by x = 5 the lead is gone and the rig has sunk to -30.
    glTranslatef(eye[0], -(30 - 0.75f * z0), eye[2] - 5 * z0);
    glScalef(2, 3, 2);
    glRotatef(90, -1, 0, 0);
    moskDrawMesh(rigMesh, 0);
    // Cancels the rig's scale of 2, 3, 2. The quarter turn has made z the upright axis, so the
    // factor of 3 is undone by the third argument, and the ships' positions are in scene units.
    glScalef(0.5f, 0.5f, 1.0f / 3.0f);
    for (const SeaShip &s : seaShips) drawShip(s, v.x);
    glPopMatrix();
}

static void drawSea(const SeaFlightValues &v) {
    const float *eye = v.camera.eye, z0 = v.z0;
    glPushMatrix();
    glTranslatef(eye[0], 1 - (30 - 0.75f * z0), eye[2] - 5 * z0);
    // y keeps a scale of 1, so the wave heights from seaWaves reach the scene unchanged.
    glScalef(4.5f, 1, 4.5f);
    glScalef(1.1f, 1, 1.1f);
    moskBindTextures(water1Texture, 0, pers2Texture, 0, metalSeaTexture, TexSphereMap,
                     water1Texture, TexSphereMap, CombineAddSigned, BlendAdd, CombineAddSigned);
    moskDrawMeshDeformedAll(seaGridMesh, 1.3f * v.x, seaWaves, 0, 0, 0);
    glPopMatrix();
}

static void drawPanel(Mesh *mesh, int j, float y, bool upright) {
    // seaPanelMesh returns null for gaps, so the caller can walk the whole grid without testing.
    if (!mesh) return;
    glPushMatrix();
    glTranslatef((float)j, 0, 0);
    glTranslatef(-0.5f, y, -0.5f);
    if (upright) {
        glRotatef(90, 0, 0, 1);
        glRotatef(90, 1, 0, 0);
    }
    const float s = 0.019799784f;
    glScalef(s, s, s);
    moskDrawMesh(mesh, mesh == panelMeshA ? 0u : (RenderFlags)CullFront);
    glPopMatrix();
}

// Four walls of panels spinning about the flight axis as they fly off.
static void drawPanelFormation(float x) {
    moskBindTexturePair(sentinelTexture, 0, enviGoldenTexture, TexSphereMap, CombineAddSigned);
    glPushMatrix();
    // The formation moves towards and past the camera: it reaches the eye's z of 20 at x = 1/3,
    // and has gone 120 units and turned 180 degrees when the scene stops drawing it at x = 2.
    glTranslatef(0, 0, 60 * x);
    glRotatef(90 * x, 0, 0, 1);
    glScalef(3.5f, 3.5f, 3.5f);
    for (int i = 0; i < seaPanelSides; i++) {
        glPushMatrix();
        glRotatef(90.0f * (float)i, 0, 0, 1);
        glTranslatef(-5, 0, 0);
        glRotatef(90, 0, -1, 0);
        glRotatef(180, 0, 0, 1);
        glScalef(5, 5, 5);
        for (int j = -3; j <= 3; j++) {
            drawPanel(seaPanelMesh(i, j, 0), j, 0.5f, true);
            drawPanel(seaPanelMesh(i, j, 1), j, -0.5f, true);
            drawPanel(seaPanelMesh(i, j, 2), j, -0.5f, false);
        }
        glPopMatrix();
    }
    glPopMatrix();
}

static void drawExplosionChain(const SeaFlightValues &v) {
    static const float drift[3] = {0, 0, -0.5f};
    for (int i = 0; i < seaExplosionCount; i++) {
        const float start = seaExplosionStart(i);
        // Every explosion that has started is still passed on; this loop sets no end time. Sizes
        // vary between 0.7 and 1.3 with the number, so each keeps its own from frame to frame.
        if (!(v.x > start)) continue;
        float q[3];
        seaExplosionPoint(i, q);
        drawExplosion(start, 1 + 0.3f * sinf(0.6432f * (float)i), v.x, v.camera, q, drift, 0, 1, 1,
                      0);
    }
}

// Draws from far to near, changing the fog on the way: a distant one for the sky, rig and ships, a
// fixed one for the sea, and a closer one for panels, explosions and dust.
void sceneSeaFlight(float sceneTime, int) {
    const float x = sceneTime;
    const SeaFlightValues v = seaFlightValues(x);
    moskSetCamera(&v.camera);
    moskFillScreen(v.background, 0);
    moskSetFog(v.background, 0, v.skyFogEnd);
    glPushMatrix();
    drawSkyDome(v);
    drawRigAndShips(v);
    moskSetFog(v.seaFog, 0, 140);
    drawSea(v);
    moskSetFog(v.background, 0, v.nearFogEnd);
    if (x < 2) drawPanelFormation(x);
    drawExplosionChain(v);
    if (v.dustSize > 0) {
        const float drift[3] = {0, 0, v.dustDrift}, box[3] = {1, 1, 1};
        drawDriftingDust(x, v.camera, v.camera.eye, v.camera.target, drift, box, v.dustSize);
    }
    // Laid over the scene without a depth test, so it has to follow everything it should cover;
    // the splatter comes later and stays on top.
    moskDrawSprite(frameCopyTexture, 0, 0, 1, 1, 1, 0, v.feedback,
                   BlendInvMultiply | NoDepthTest | NoCull);
    glPopMatrix();
    if (x > 5) drawSplatterOverlay(x - 5);
}
