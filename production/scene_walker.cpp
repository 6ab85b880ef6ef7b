// A mechanical figure hangs over a scrolling floor and walks on eight
// tentacle legs of sprites; every strike kicks up dust and the body sways
// with the reaction forces. The walk itself is walker_step.cpp.
#include "production/scene_walker.h"

#include <cmath>
#include <cstring>

#include "engine/stepclock.h"
#include "particles/draw.h"
#include "production/drifting_dust.h"
#include "production/explosion.h"
#include "production/resources.h"
#include "production/scene_sentinel.h"
#include "production/scenes.h"
#include "production/surface_draw.h"
#include "production/walker_step.h"

static const float pi = 3.14159265358979f;
// From here on (final variant) the look follows the sync value.
static const float syncTime = 6.25f;

static float clampf(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// The chosen mode fixes the band of heights the eye swings in: 4 to 8 for mode 1, 6 to 18 for mode
// 2, -20 to -16 for mode 3. Mode 0 and unlisted values share the default path, between -12 and 0.
static void walkerEye(float x, int mode, float eye[3]) {
    switch (mode) {
    case 1:
        eye[0] = 3.0f * cosf(pi * x);
        eye[1] = 2.0f * sinf(pi * x * 2.0f) + 6.0f;
        eye[2] = 3.0f * sinf(pi * x);
        break;
    case 2:
        eye[0] = sinf(pi * x * 1.25f);
        eye[1] = 6.0f * sinf(pi * x * 2.0f) + 15.0f - 3.0f;
        eye[2] = 2.0f * cosf(pi * x * 1.5f);
        break;
    case 3:
        eye[0] = 4.0f * sinf(pi * x * 1.25f);
        eye[1] = 2.0f * sinf(pi * x * 2.0f) - 15.0f - 3.0f;
        eye[2] = 4.0f * cosf(pi * x * 1.5f);
        break;
    default:
        eye[0] = 2.0f * sinf(pi * x * 1.25f);
        eye[1] = 6.0f * sinf(pi * x * 2.0f) - 6.0f;
        eye[2] = sinf(pi * x * 4.2f) + 3.0f;
        break;
    }
}

Camera walkerCamera(float sceneTime, int cameraVariant) {
    const float x = sceneTime;
    const int mode = cameraVariant;
    Camera c = moskDefaultCamera(1.0f);
    c.target[0] = 0.0f;
    c.target[1] = 3.0f;
    c.target[2] = 0.0f;
    c.up[0] = 0.0f;
    c.up[1] = 0.0f;
    c.up[2] = 1.0f;
    c.nearClip = 0.1f;
    c.farClip = 100.0f;
    c.roll = 30.0f * cosf(pi * x * 1.3f) + 10.0f * sinf(pi * x * 5.1f);
    // The sine term only breathes the field of view between 53 and 54 degrees; mode 2 adds its 10
    // afterwards.
    c.fov = 54.0f - (0.5f * sinf(pi * x + pi * x) + 0.5f);
    walkerEye(x, mode, c.eye);
    // The blend weight is x / 2, so the eye starts at x = 0, y = 8 and meets the free path at
    // scene time 2 without a jump. At time 1, a path height of 6 gives 0.5 * 6 + 0.5 * 8 = 7. The
    // z coordinate follows the path from the start.
    if (x < 2.0f) {
        c.eye[0] = 0.5f * x * c.eye[0];
        c.eye[1] = 0.5f * x * c.eye[1] + (1.0f - 0.5f * x) * 8.0f;
    }
    if (mode == 2) {
        c.fov += 10.0f;
        c.target[1] -= 3.0f;
    }
    return c;
}

void walkerBackground(float sceneTime, float targetY, int finalVersion, float colour[4],
                      float *fogEnd) {
    const float x = sceneTime;
    // The aim height moves the colour by at most 0.25. The scene's usual aim of 3 clamps to 1 and
    // gives h = 0.25, while mode 2 aims at 0 and gives none.
    float h = 0.25f * clampf(targetY, -1.0f, 1.0f), f = 0.0f;
    if (finalVersion) {
        // The flash climbs from 0 to nearly 0.5 and drops back to 0 at 6.375. While it climbs it
        // also pulls the fog end in, by up to 25 units.
        if (x >= 6.125f && x < 6.375f) f = 2.0f * (x - 6.125f);
        if (x > 6.375f) h = clampf(h + 0.125f * sinf(pi * x * 16.0f), -1.0f, 1.0f);
    }
    colour[0] = f + h + 0.5f;
    colour[1] = f + 0.75f * h + 0.465f;
    colour[2] = f + 0.527f - h;
    colour[3] = 1.0f;
    *fogEnd = 100.0f + 20.9f * sinf(pi * x * 0.25f) - 50.0f * f;
}

WalkerLook walkerLook(float sceneTime, float sync, int finalVersion) {
    // From 6.25 on in the final variant, a sync value above 17 brings back the textured body and
    // the alpha-blended legs for that frame. The halved leg colour does not depend on sync and
    // stays.
    const bool lit = sceneTime < syncTime || sync > 17.0f || !finalVersion;
    WalkerLook look;
    look.bodyTextured = lit;
    look.legColourScale = finalVersion && sceneTime >= syncTime ? 0.5f : 1.0f;
    look.legFlags = lit ? BlendAlpha : BlendAdd | NoDepthWrite;
    return look;
}

void walkerSwayAxis(const float velocity[3], float axis[3]) {
    const float *v = velocity;
    // This is the part of the y axis perpendicular to the velocity, times the squared speed. Level
    // motion gives (0, 1, 0), and a velocity of (1, 1, 0) gives (-1, 1, 0), which normalises to
    // about (-0.71, 0.71, 0).
    float u[3] = {-v[0] * v[1], v[0] * v[0] + v[2] * v[2], -v[1] * v[2]};
    float n = sqrtf(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    // The length is the speed times its horizontal part, so purely vertical motion lands here as
    // well as rest. The fixed axis avoids a division by zero and gives no lean.
    if (n < 0.00001f) {
        axis[0] = axis[2] = 0.0f;
        axis[1] = 1.0f;
        return;
    }
    for (int a = 0; a < 3; a++) axis[a] = u[a] / n;
}

void walkerSwayAngles(const float axis[3], float *aboutX, float *aboutZ) {
    const float degrees = 180.0f / pi;
    *aboutX = 0.1f * asinf(0.999999f * axis[2]) * degrees;
    *aboutZ = 0.1f * asinf(0.999999f * axis[0]) * degrees;
}

// Element 4 of a footstep is the distance walked at the strike. The factor 2.45 is the scale
// drawFloor applies, so a puff moves down y at the speed of the tile under it; change both
// together.
void footstepPuffPlace(int leg, float out[3]) {
    const float *f = walker.footsteps[leg];
    out[0] = f[0];
    out[1] = f[1] - 2.45f * (walker.travelled - f[4]);
    out[2] = f[2];
}

// What every leg shares at place k along it (0..1023): size, grey and, in
// the final variant, the ripple's offsets.
struct LegPlace {
    float size, grey, dx, dy, dz;
};

// The terms of place k that do not change with time, worked out on the
// first call: its size, its grey and the ripple's reach before the sway.
struct LegPlaceConstants {
    // Static storage starts zeroed, so this is false until placeConstants has filled the arrays.
    bool ready;
    float size[walkerLegParticlesPerLeg], grey[walkerLegParticlesPerLeg];
    float reach[walkerLegParticlesPerLeg];
};
static LegPlaceConstants legPlaceConstants;

static const LegPlaceConstants &placeConstants() {
    LegPlaceConstants &c = legPlaceConstants;
    if (c.ready) return c;
    for (int k = 0; k < walkerLegParticlesPerLeg; k++) {
        const float u = (float)k / 1023.0f;
        // Sizes taper from 0.525 at the first place to about 0.175 at the last. The grey below
        // runs from 0.1 at both ends to 0.7 halfway, and the reach is 0 at place 0.
        c.size[k] = ((1.0f - (float)k / 1024.0f) * 0.4f + 0.2f) * 0.875f;
        c.grey[k] = 0.6f * sinf(pi * u) + 0.1f;
        c.reach[k] = 0.72f * u * (0.4f * sinf(2.0f * pi * u) + 0.6f);
    }
    c.ready = true;
    return c;
}

static void legPlaces(float x, int finalVersion, LegPlace out[walkerLegParticlesPerLeg]) {
    const LegPlaceConstants &c = placeConstants();
    const float sway = 0.5f * sinf(pi * x * 5.0f) + 0.5f;
    const float cx = cosf(pi * x * 9.0f), sz = sinf(pi * x * 9.0f);
    for (int k = 0; k < walkerLegParticlesPerLeg; k++) {
        const float u = (float)k / 1023.0f;
        LegPlace &p = out[k];
        p.size = c.size[k];
        p.grey = c.grey[k];
        p.dx = p.dy = p.dz = 0.0f;
        // Other variants keep the zero offsets set just above, so their legs follow the plain
        // curve.
        if (!finalVersion) continue;
        // Each offset grows from 0 at place 0, which keeps the leg's root still while the rest
        // circles in x and z and dips in y.
        p.dy = -sway * 0.12f * u;
        p.dx = c.reach[k] * cx;
        p.dz = c.reach[k] * sz;
    }
}

// Cubic Hermite through joints j - 1 ... j + 2 of a leg, sampled 32 times
// from joint j towards joint j + 1, scaled by 9 / 1.96.
static void legSegment(const float (*p)[3], int j, float out[walkerLegSamples][3]) {
    float a[3], b[3], c[3], d[3];
    for (int e = 0; e < 3; e++) {
        const float p0 = p[j - 1][e], p1 = p[j][e], p2 = p[j + 1][e], p3 = p[j + 2][e];
        // The tangents are the full differences of the neighbouring joints, not halved.
        // Neighbouring segments compute the same tangent at their shared joint, so the leg bends
        // without a kink. Segments 1 to 32 read joints 0 to 34.
        const float m1 = p2 - p0, m2 = p3 - p1;
        a[e] = p1;
        b[e] = m1;
        c[e] = 3.0f * p2 - 3.0f * p1 - 2.0f * m1 - m2;
        d[e] = 2.0f * p1 - 2.0f * p2 + m1 + m2;
    }
    for (int k = 0; k < walkerLegSamples; k++) {
        // Dividing by 31 makes the last sample land exactly on joint j + 1, so it coincides with
        // the first sample of the next segment.
        const float s = (float)k / 31.0f, s2 = s * s, s3 = s2 * s;
        for (int e = 0; e < 3; e++)
            out[k][e] = (a[e] + s * b[e] + s2 * c[e] + s3 * d[e]) * 9.0f / 1.96f;
    }
}

// The caller supplies room for all 8192 particles. Leg 2, segment 3, sample 5 has place 2 * 32 + 5
// = 69 and goes to index 2 * 1024 + 69 = 2117.
void walkerLegParticles(float sceneTime, int finalVersion, float *positions, float *sizes,
                        float *colours) {
    static LegPlace places[walkerLegParticlesPerLeg];
    legPlaces(sceneTime, finalVersion, places);
    const float *offset = walker.bodyOffset;
    for (int i = 0; i < walkerLegCount; i++) {
        // All legs are computed in one local frame and turned about y in steps of 45 degrees.
        const float theta = 2.0f * pi * (float)i * 0.125f, ct = cosf(theta), st = sinf(theta);
        for (int j = 1; j <= walkerLegSegments; j++) {
            float curve[walkerLegSamples][3];
            legSegment(walker.legs[i].joints, j, curve);
            for (int k = 0; k < walkerLegSamples; k++) {
                const int place = (j - 1) * walkerLegSamples + k;
                const int n = i * walkerLegParticlesPerLeg + place;
                const LegPlace &lp = places[place];
                const float px = curve[k][0] + lp.dx, py = curve[k][1] + lp.dy,
                            pz = curve[k][2] + lp.dz;
                float *out = positions + 3 * n;
                // The ripple was added before this turn, so it rotates with its leg. The body
                // offset is subtracted after it and shifts all legs the same way.
                out[0] = px * ct - pz * st - offset[0];
                out[1] = py;
                out[2] = px * st + pz * ct - offset[2];
                sizes[n] = lp.size;
                for (int e = 0; e < 3; e++) colours[3 * n + e] = lp.grey;
            }
        }
    }
}

// Five floor tiles in a row, scrolled by the distance walked.
static void drawFloor() {
    glPushMatrix();
    glScalef(2.45f, 2.45f, 2.45f);
    glRotatef(90.0f, -1.0f, 0.0f, 0.0f);
    // The rotation above turns local z into y on screen space's side of the scale, so the tiles
    // travel along y. Wrapping at 30, the spacing of the tiles, puts each tile where its neighbour
    // stood: a distance of 31 draws the same floor as 1.
    glTranslatef(0.0f, 0.0f, 75.0f - fmodf(walker.travelled, 30.0f));
    for (int tile = 0; tile < 5; tile++) {
        glTranslatef(0.0f, 0.0f, -30.0f);
        moskBindTextures(floorTexture, 0, mech1WalkerTexture, 0, sentinelWalkerTexture, 0,
                         lmapTexture, TexSphereMap, CombineAddSigned, BlendScreen, BlendMultiply);
        moskDrawMesh(walkerFloorMesh, 0);
    }
    glPopMatrix();
}

// A dust puff at every footstep still showing.
static void drawPuffs(float x, const Camera &camera) {
    static const float rise[3] = {0.0f, 1.0f, 0.0f};
    // There is one slot per leg, so walkerPuffs must not report more than walkerLegCount entries.
    int legs[walkerLegCount];
    int n = walkerPuffs(x, legs);
    for (int k = 0; k < n; k++) {
        float place[3];
        footstepPuffPlace(legs[k], place);
        drawExplosion(walker.footsteps[legs[k]][3], 1.0f, x, camera, place, rise, 0, 0.875f, 1.25f,
                      1);
    }
}

static void bindBody(const Camera &camera, const WalkerLook &look, int finalVersion) {
    // The damaged texture is loaded in the final variant only and is null otherwise, so this
    // branch binds the ordinary one in its place.
    if (!finalVersion) {
        moskBindTextures(whiteTexture2x2, 0, sentinelNormalmap3Texture, 0, sentinelTexture, 0,
                         sentinelTexture, 0, CombineDot3, BlendAdd, BlendMultiply);
        return;
    }
    if (!look.bodyTextured) {
        moskBindTexture(whiteTexture2x2, 0);
        return;
    }
    float light[3];
    sentinelLightColour(camera.eye, light);
    glColor3f(light[0], light[1], light[2]);
    moskBindTextures(whiteTexture2x2, 0, sentinelNormalmap3Texture, 0, sentinelTexture, 0,
                     sentinelDamagedTexture, 0, CombineDot3, BlendAdd, BlendMultiply);
}

// The five eyes, turning twice as fast as the corridor figure's.
static void drawEyes(float x) { drawEyesTurned(35.0f * sinf(pi * x * 3.0f * 2.0f)); }

// The body leaning with its velocity, its flowers and its eyes.
static void drawBody(float x, const Camera &camera, const WalkerLook &look, int finalVersion) {
    glPushMatrix();
    glRotatef(180.0f, 1.0f, 0.0f, 0.0f);
    // After the half turn about x, this step down raises the body by 1.
    glTranslatef(0.0f, -1.0f, 0.0f);
    bindBody(camera, look, finalVersion);
    float axis[3], aboutX, aboutZ;
    walkerSwayAxis(walker.bodyVelocity, axis);
    walkerSwayAngles(axis, &aboutX, &aboutZ);
    glRotatef(aboutX, 1.0f, 0.0f, 0.0f);
    glRotatef(aboutZ, 0.0f, 0.0f, 1.0f);
    // The z sign is opposite to x because the half turn about x mirrored z. Lean aside, the body
    // thus shifts by -2.45 times the offset on both axes, as the legs do under their 2.45 scale.
    glTranslatef(-2.45f * walker.bodyOffset[0], 0.0f, 2.45f * walker.bodyOffset[2]);
    glRotatef(180.0f, 0.0f, 1.0f, 0.0f);
    moskDrawMesh(sentinelMesh, 0);
    // The extra turns apply to the surface points alone; the pop returns the eyes to the body's
    // own frame.
    glPushMatrix();
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(-180.0f, 0.0f, 0.0f, 1.0f);
    drawSurfacePoints(camera, 1.0f, x, 0);
    glPopMatrix();
    // bindBody may have left the light colour set, which would tint the eyes.
    glColor3f(1.0f, 1.0f, 1.0f);
    drawEyes(x);
    glPopMatrix();
}

static float legPositions[walkerLegParticleCount * 3], legSizes[walkerLegParticleCount];
static float legColours[walkerLegParticleCount * 3], fadebuf[walkerLegParticleCount];
static int32_t pnumbuf[walkerLegParticleCount];

static void drawLegs(float x, const Camera &camera, const WalkerLook &look, int finalVersion) {
    glPushMatrix();
    glScalef(2.45f, 2.45f, 2.45f);
    walkerLegParticles(x, finalVersion, legPositions, legSizes, legColours);
    // Both buffers are static, so clearing them keeps the previous frame's contents out of this
    // draw.
    memset(fadebuf, 0, sizeof fadebuf);
    memset(pnumbuf, 0, sizeof pnumbuf);
    moskDrawSpriteParticles(legSheet, legPositions, nullptr, legSizes, legColours,
                            walkerLegParticleCount, &camera, fadebuf, pnumbuf, 0.325f,
                            look.legColourScale, SpriteSort | SpriteKeep, look.legFlags);
    glPopMatrix();
}

void sceneWalker(float sceneTime, int cameraVariant, float syncValue) {
    const float x = sceneTime;
    const int finalVersion = screenInfo.finalVersion;
    const Camera camera = walkerCamera(x, cameraVariant);
    moskSetCamera(&camera);
    // The walk must advance before anything below is drawn, since floor, puffs, body and legs all
    // read the walker state for this frame.
    advanceWalker(x);
    float background[4], fogEnd;
    walkerBackground(x, camera.target[1], finalVersion, background, &fogEnd);
    moskFillScreen(background, 0);
    // Fog and fill share one colour, so the far floor fades into the background.
    moskSetFog(background, 0.0f, fogEnd);
    glColor3f(1.0f, 1.0f, 1.0f);
    glPushMatrix();
    moskStepMark("walker: fill");
    drawFloor();
    moskStepMark("walker: floor");
    glPushMatrix();
    drawPuffs(x, camera);
    moskStepMark("walker: puffs");
    // The figure is drawn over the floor and the dust.
    glClear(GL_DEPTH_BUFFER_BIT);
    const WalkerLook look = walkerLook(x, syncValue, finalVersion);
    drawBody(x, camera, look, finalVersion);
    moskStepMark("walker: body");
    drawLegs(x, camera, look, finalVersion);
    moskStepMark("walker: legs");
    glPopMatrix();
    static const float fall[3] = {0.0f, -4.0f, 0.0f}, box[3] = {0.3f, 1.0f, 0.3f};
    drawDriftingDust(x, camera, camera.eye, camera.target, fall, box, 1.0f);
    moskStepMark("walker: dust");
    glPopMatrix();
}
