// The machine break-up: a machine of eight pieces round a glowing core hangs
// under turning sky shells beside two ships, seen from the cockpit of a
// craft; at 29.5 it breaks apart. Every frame is drawn twice: first at
// 64 x 64 into shaftTexture with opaque things black and the lights bright,
// then normally, and magnified copies of the small picture are added over
// the frame as light shafts.
#include <algorithm>
#include <cmath>

#include "engine/mosk.h"
#include "engine/stepclock.h"
#include "production/cockpit_group.h"
#include "production/drifting_dust.h"
#include "production/explosion.h"
#include "production/fused_sprites.h"
#include "production/machine_breakup.h"
#include "production/resources.h"
#include "production/scenes.h"
#include "production/sky_shells.h"

static const float pi = 3.14159265358979f;

static float clampf(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// Reads x, y, r and s from v. The cubic in the target swings the view down: the target's height is
// about 156 at y = -2.5, 0 at y = 0 and, before the r term, -10 at y = 1.
static Camera machineCamera1(const MachineValues &v) {
    const float x = v.x, y = v.y, r = v.r;
    Camera c = moskDefaultCamera(1.0f);
    c.eye[0] = 0;
    c.eye[1] = 0.3f * sinf(pi * x * 0.75f) - 5 - 5 * r;
    c.eye[2] = 27 - y;
    c.target[0] = -0.05f * y;
    c.target[1] = -10 * y * y * y - 10 * r;
    c.target[2] = -3;
    c.roll = 30 * y + 30 + 0.5f * sinf(pi * x * 4.3f);
    if (v.s > 0.2f) {
        // The shake sets in at full strength when s passes 0.2 and has died away at 0.7.
        const float shake = std::max(0.0f, 1 - 2 * (v.s - 0.2f));
        c.eye[0] += 0.43f * shake * sinf(pi * x * 44);
        c.eye[1] += 0.33f * shake * sinf(pi * x * 37);
        c.target[0] -= 0.35f * shake * (0.1f * cosf(pi * x * 41) + sinf(pi * x * 44));
        c.target[1] += 0.47f * shake * sinf(pi * x * 33);
    }
    c.nearClip = 0.03f;
    c.farClip = 1000;
    c.fov = 5 * y + 74;
    return c;
}

// The close-up: the eye stands still and only the target's depth moves. The roll is
// machineCamera1's formula cut to a hundredth.
static Camera machineCamera2(const MachineValues &v) {
    const float y = v.y;
    Camera c = moskDefaultCamera(1.0f);
    const float eye[3] = {-8, -3, 12}, target[3] = {0, -0.5f, -40 * y};
    for (int a = 0; a < 3; a++) {
        c.eye[a] = eye[a];
        c.target[a] = target[a];
    }
    c.roll = 0.01f * (30 * y + 30 + 0.5f * sinf(pi * v.x * 4.3f));
    c.nearClip = 0.03f;
    c.farClip = 1000;
    c.fov = 5 * y + 74;
    return c;
}

// Works out the frame's shared values from one clock. The cameras come last because they read x,
// y, r and s.
MachineValues machineValues(float sceneTime, float fl, float ac) {
    const float x = sceneTime;
    MachineValues v;
    v.x = x;
    v.fl = fl;
    v.ac = ac;
    // y0 runs from -2.5 to 1.5 in a cycle of 4 units, and the break is at y = 0: sceneTime 2.5
    // gives 0, and sceneTime 4 starts again at -2.5.
    const float y0 = fmodf(0.25f * x, 1) * 4 - 2.5f;
    const float q = 1 - std::min(1.0f, 0.5f * (y0 + 2.5f));
    v.q = q * q;
    v.tau = y0 + 0.65f > 1.1f ? -1.0f : y0 + 0.65f;
    const float r = clampf(y0 - 0.5f, 0, 1);
    v.r = r * r;
    v.h = ac > 0 ? 1 : 0;
    // The close-up runs 0.025 ahead; q, tau and r above still use the plain y0.
    const float y = ac > 0 ? y0 + 0.025f : y0;
    v.y = y;
    const float s = std::max(y, 0.0f);
    v.s = s;
    // The sine nearly cancels the slope at first, so g starts slowly: about 0.09 at s = 0.25,
    // 0.375 at 0.5, 0.75 at 1, and 1 by s = 1.5.
    v.g = std::min(1.0f, 0.75f * s - 0.1f * sinf(pi * s + pi * s));
    v.p = std::max(0.0f, s - 0.1f);
    v.l = 1 - v.p * v.p * v.p;
    v.n = s <= 0 ? 0.0f : 1 - std::min(s, 1.0f);
    const float n2 = v.n * v.n, p1 = 1 - v.p, late = std::max(0.0f, s - 0.05f);
    // The first factor is negative while n is above 0.707, so the pieces draw slightly inwards
    // until s is about 0.29 and only then fly out.
    v.p4 = (1 - 2 * n2) * (0.25f * (1 - p1 * p1 * p1 * p1) + 0.75f * late * late);
    v.o = 0.1f * (360 * s * v.p4 + v.n);
    v.j = 0.013f *
          (cosf(15 * x) * (0.15f + 0.85f * sinf(pi * x * 37)) * n2 + sinf(31 * x) * 0.3f * v.n);
    // Zero before the break, which gives the core no size and no colour until s is above 0.
    v.w = s <= 0 ? 0.0f : std::max(0.0f, 1 - s);
    v.k = clampf(y + 0.1f, 0, 1);
    // Jumps from 0 to 1 at y = -0.1, just before the break, then falls by one per unit.
    v.e = y + 0.1f < 0 ? 0.0f : 1 - (y + 0.1f);
    // b goes from -1 to 1 as y goes from -0.2 to 0, and is held outside that. a rests at 0.0125,
    // dips to 0 on the way and peaks at 0.1125 when y = -0.1.
    const float b = 10 * clampf(y + 0.1f, -0.1f, 0.1f), pulse = 1.5f - 2 * b * b;
    v.a = 0.05f * pulse * pulse;
    v.camera1 = machineCamera1(v);
    v.camera2 = machineCamera2(v);
    return v;
}

// Returns a reference into values, so values must outlive its use.
const Camera &passCamera(const MachineValues &values) {
    const MachineValues &v = values;
    return v.h ? v.camera2 : v.camera1;
}

// The result serves as both fill and fog colour in drawPass. Pass 1 starts from the haze colour;
// pass 0 is brightest at the start of the cycle through q, and lights up again with g.
void machineBackground(const MachineValues &values, int pass, float out[4]) {
    const MachineValues &v = values;
    const float g = v.g, s = v.s, q = v.q;
    if (pass == 1) {
        out[0] = 0.2f + 0.2f * g;
        out[1] = 0.25f + 0.2f * g - 0.0375f * s;
        out[2] = 0.3f + 0.1f * g * g - 0.075f * s;
    } else {
        out[0] = 0.1f * g + 0.5f * q;
        out[1] = 0.35f * q + 0.2f * g;
        out[2] = 0.25f * q + 0.4f * g;
    }
    const float caps[3] = {1.0f, 0.7f, 0.5f};
    for (int c = 0; c < 3; c++) {
        // An fl of 0.5 already takes off 1, enough to turn every channel black after the clamp.
        if (v.fl > 0) out[c] -= 2 * v.fl;
        out[c] = clampf(out[c], 0, caps[c]) * (1 - v.r);
    }
    out[3] = 1;
}

float machineFogEnd(const MachineValues &values) {
    return 95 + 20.9f * sinf(pi * values.x * 0.25f) - 60 * values.s;
}

// The scale reaches 0 just as g reaches 0.1, so the ship shrinks away without a jump. It is
// written even when the result is false, and is negative then.
bool centreShipShown(const MachineValues &values, float *scale) {
    *scale = 1.1f - 11 * values.g;
    return values.g <= 0.1f;
}

// Leaves out untouched when it returns false, so callers must test the result first.
bool shipBlast(int ship, const MachineValues &values, int finalVersion, ShipBlast *out) {
    const MachineValues &v = values;
    const float threshold = ship == 0 ? 0.1f : 0.1125f;
    if (!finalVersion || !(v.s > threshold)) return false;
    // Q fades the shake over half a unit, while rise keeps growing because d is not clamped. For
    // ship 0 at s = 0.35, d and Q are 0.5, rise is 5 and the push is (-10, 7.25, -3.75).
    const float d = 1 - 2 * (v.s - threshold), Q = std::max(0.0f, d), nq = 1 - Q;
    const float rise = 20 * (1 - d) * (1 - d), x = v.x;
    if (ship == 0) {
        const float push[3] = {-20 * nq, rise + 4.5f * nq, 2.5f * nq - rise};
        const float shake[3] = {0.25f * Q * sinf(pi * x * 47), 0.25f * Q * cosf(pi * x * 35),
                                -0.25f * Q * sinf(pi * x * 39)};
        std::copy(push, push + 3, out->push);
        std::copy(shake, shake + 3, out->shake);
    } else {
        const float push[3] = {18.5f * nq, rise + 6 * nq, 5 * nq - rise};
        const float shake[3] = {-0.25f * Q * cosf(pi * x * 37), 0.25f * Q * sinf(pi * x * 45),
                                0.25f * Q * cosf(pi * x * 49)};
        std::copy(push, push + 3, out->push);
        std::copy(shake, shake + 3, out->shake);
    }
    out->tumbleAngle = 85 * nq;
    return true;
}

// Bursts follow one another 1/64 apart in s, so the 33rd, with i = 32, waits until s passes 0.5.
bool breakupExplosion(int explosion, const MachineValues &values, MachineExplosion *out) {
    const int i = explosion;
    const MachineValues &v = values;
    const float fi = (float)i;
    if (!(v.s > 0) || !(v.s > fi / 64)) return false;
    const float *c = pieceCentres[i % 8], *a = pieceAxes[i % 8];
    out->start = fi / 64;
    out->length = 0.6f + 0.3f * sinf(0.6432f * fi);
    out->now = v.s;
    out->position[0] = 3.2f * sinf(0.75412f * fi) + 0.04f * c[0];
    // The piece data has z as its height, so its second and third components change places here
    // and in the drift.
    out->position[1] = 3 + 0.04f * c[2] - 5.3f * sinf(0.5197f * fi);
    out->position[2] = 3.2f * cosf(0.3592f * fi) + 0.04f * c[1];
    out->drift[0] = 0.4f * a[0] * (float)(i % 3 + 1);
    out->drift[1] = 0.4f * a[2] * (float)(i % 2 + 1);
    out->drift[2] = 0.4f * a[1] * (float)(i % 3 + 1);
    out->mode = i % 2;
    out->sizeScale = 2.25f + 0.5f * sinf(0.6431f * fi);
    return true;
}

// Runs on ac rather than s. The 0.05 head start means that bursts 0 and 1 have begun as soon as
// the close-up does.
bool closeUpExplosion(int explosion, const MachineValues &values, MachineExplosion *out) {
    const int i = explosion;
    const MachineValues &v = values;
    const float fi = (float)i, now = v.ac + 0.05f;
    if (!v.h || !(now > fi / 32)) return false;
    out->start = fi / 32;
    out->length = 0.7f + 0.3f * sinf(0.6432f * fi);
    out->now = now;
    out->position[0] = 0.2f - 1.5f * v.ac;
    out->position[1] = -3.5f;
    out->position[2] = 3;
    out->drift[0] = 0.4f * sinf(0.65f * fi);
    out->drift[1] = 0.4f * cosf(0.71f * fi);
    out->drift[2] = 0.4f * sinf(3.7f * fi) - 0.3f;
    out->mode = 0;
    out->sizeScale = 1 + 0.5f * sinf(0.6431f * fi);
    return true;
}

// Two sources of light: the q term at the start of the cycle, up to 1.5 for copy 0, and the e term
// from just before the break. Later copies are weaker, copy 9 having a tenth of copy 0.
float shaftAlpha(const MachineValues &values, int copy) {
    const MachineValues &v = values;
    const int i = copy;
    const float fade = 1 - 0.1f * (float)i;
    return (0.2f * v.g + 0.1f) * fade * v.e + 1.5f * fade * v.q;
}

void machineDustDrift(const MachineValues &values, float out[3]) {
    const MachineValues &v = values;
    const float d = clampf(4 * (v.s - 0.1875f), 0, 1);
    out[0] = 0;
    out[1] = 0.5f * d - 3 + 2 * v.r;
    out[2] = d + 2 * v.r;
}

// Hull with the metal reflection added signed, fittings with it added.
static void drawShipMeshes() {
    moskBindTexturePair(moko2Texture, 0, metalShipTexture, TexSphereMap, CombineAddSigned);
    moskDrawMesh(shipHullMesh, 0);
    moskBindTexturePair(silmaTexture, 0, metalShipTexture, TexSphereMap, BlendAdd);
    moskDrawMesh(shipFittingMesh, 0);
}

static void drawSideShips(const MachineValues &v, int finalVersion) {
    static const float place[2][4] = {{-40, 15, 5, 3}, {37, 20, 10, -2.7f}};
    static const float turn[2] = {110, 70};
    static const float tumbleAxis[2][3] = {{0.3f, -0.7f, -0.9f}, {-0.2f, 0.5f, 0.3f}};
    glPushMatrix();
    glRotatef(90, -1, 0, 0);
    glScalef(0.5f, 0.5f, 0.5f);
    glTranslatef(0, 0, -10);
    for (int ship = 0; ship < 2; ship++) {
        ShipBlast blast;
        const bool blown = shipBlast(ship, v, finalVersion, &blast);
        glPushMatrix();
        // The push comes before the ship's own turns, so it moves along the group's axes; tumble
        // and shake come after them and follow the ship's heading.
        if (blown) glTranslatef(blast.push[0], blast.push[1], blast.push[2]);
        glTranslatef(place[ship][0], place[ship][1], place[ship][2]);
        glRotatef(place[ship][3] * v.x, 0, 0, 1);
        glRotatef(turn[ship], 0, 0, 1);
        if (blown) {
            const float *a = tumbleAxis[ship];
            glRotatef(blast.tumbleAngle, a[0], a[1], a[2]);
            glTranslatef(blast.shake[0], blast.shake[1], blast.shake[2]);
        }
        drawShipMeshes();
        glPopMatrix();
    }
    glPopMatrix();
}

// e1 is used only for the first four pieces in the main pass, hence the zeros in the others; m
// scales the spread and e2 is the last number given to the second exploded draw.
struct PieceLook {
    float e1, m, e2;
};
static const PieceLook pieceLooks[8] = {{3.1f, 1, 1.2f}, {1.5f, 1, 2.3f}, {1.9f, 1, 1.4f},
                                        {2.1f, 1, 1.8f}, {0, 2, 3.6f},    {0, 1.7f, 4.6f},
                                        {0, 2.1f, 8.4f}, {0, 1.79f, 7.4f}};

// The eight pieces fly out, spin and shatter; in the shaft pass they are
// plain silhouettes.
static void drawPieces(const MachineValues &v, int pass) {
    for (int i = 0; i < 8; i++) {
        const float *c = pieceCentres[i], *a = pieceAxes[i];
        const PieceLook &look = pieceLooks[i];
        // Pieces 0 to 3 use the hull textures bound by drawMachine; from piece 4 on the fitting
        // textures take over.
        if (pass == 1 && i == 4)
            moskBindTexturePair(silmaTexture, 0, metalShipTexture, TexSphereMap, BlendAdd);
        glPushMatrix();
        // Drawn before the translations below, so this set of fragments stays where the machine
        // was while the second set travels with the piece.
        if (pass == 1 && i < 4)
            moskDrawMeshExploded(machinePieces[i], 1 - v.g, 5 * v.g, look.e1, NoCull);
        const float f = i == 0 ? 4.0f : 1.0f, p4 = v.p4, j = v.j;
        // l is 1 until s passes 0.1, so the pieces first sit one unit up and then sink as it
        // falls.
        glTranslatef(c[0] * p4, c[1] * p4, v.l + c[2] * p4 * f * v.l);
        glTranslatef(c[1] * j, c[2] * j, 3 * c[0] * j);
        // Move out, turn, move back: the piece spins about its own centre and not about the
        // machine's.
        glTranslatef(c[0], c[1], c[2]);
        glRotatef(v.o, a[0], a[1], a[2]);
        glTranslatef(-c[0], -c[1], -c[2]);
        if (pass == 0)
            moskDrawMesh(machinePieces[i], 0);
        else
            moskDrawMeshExploded(machinePieces[i], 1 - v.g, look.m * 3 * v.g, look.e2, NoCull);
        glPopMatrix();
    }
}

// The glowing core, full size at the break and shrinking after it.
static void drawCore(const MachineValues &v, int pass) {
    const float w = v.w;
    glColor4f(w, 0.9f * w, 0.8f * w, 1);
    moskBindTexturePair(altarlightTexture, 0, altarlightTexture, TexSphereMap, BlendAdd);
    glPushMatrix();
    glScalef(w, w, w);
    // The sine makes the core swell before it shrinks: at w = 0.75, b is 1.625 without the
    // tremble, a total scale of about 1.22.
    const float b = 1 + 2 * v.j - 0.625f * sinf(pi * w + pi * w);
    glScalef(b, b, b);
    glTranslatef(0, 0, -1);
    // The core is a little larger in the shaft pass.
    if (pass == 0)
        glScalef(0.99f, 0.99f, 0.9f);
    else
        glScalef(0.9f, 0.9f, 0.8f);
    moskDrawMesh(machineCoreMesh, BlendAdd);
    glPopMatrix();
}

// The machine in its frame, with the centre ship while it is intact, the
// pieces, the core and, in the shaft pass only, the core's burst.
static void drawMachine(const MachineValues &v, int pass) {
    glRotatef(90, 0, 1, 0);
    if (v.y < 0) glRotatef(15 * v.y, 0, 1, 0);
    glRotatef(90, -1, 0, 0);
    glScalef(0.5f, 0.5f, 0.5f);
    glTranslatef(0, 0, v.h ? -10.0f : -5.0f);
    // The shaft pass draws the ship only while q is above 0; c brings it up from black as q falls.
    if (pass == 1 || v.q > 0) {
        const float c = 1 - v.q;
        glColor4f(c, c, c, 1);
        float scale;
        if (centreShipShown(v, &scale)) {
            glPushMatrix();
            glScalef(scale, scale, scale);
            drawShipMeshes();
            glPopMatrix();
        }
        // drawShipMeshes leaves the fitting textures bound, so the hull pair has to be bound again
        // for pieces 0 to 3.
        moskBindTexturePair(moko2Texture, 0, metalShipTexture, TexSphereMap, CombineAddSigned);
    }
    // Black vertex colour is what turns the pieces into silhouettes.
    if (pass == 0) glColor4f(0, 0, 0, 1);
    drawPieces(v, pass);
    drawCore(v, pass);
    glColor4f(1, 1, 1, 1);
    glScalef(0.75f + v.a, 0.75f + v.a, 0.95f - v.a);
    if (pass == 0) {
        glColor4f(0, 0, 0, 1);
        const float k = v.k;
        moskDrawMeshExploded(machineCoreMesh, 1 - k, 5 * k, sinf(pi * k + pi * k) + 4.1f, NoCull);
    }
}

static void drawExplosions(const MachineValues &v) {
    glPushMatrix();
    // Each burst carries its own clock in now: s for the break-up, ac + 0.05 for the close-up.
    MachineExplosion x;
    for (int i = 0; i < breakupExplosionCount; i++)
        if (breakupExplosion(i, v, &x))
            drawExplosion(x.start, x.length, x.now, v.camera1, x.position, x.drift, x.mode,
                          x.sizeScale, 1, 0);
    for (int i = 0; i < closeUpExplosionCount; i++)
        if (closeUpExplosion(i, v, &x))
            drawExplosion(x.start, x.length, x.now, v.camera2, x.position, x.drift, x.mode,
                          x.sizeScale, 1, 0);
    glPopMatrix();
}

// Leaves the matrix changed; the callers push and pop around it.
static void drawRing(float lift, float scale, Texture *texture) {
    glTranslatef(0, lift, 0);
    glScalef(scale, 1, scale);
    moskBindTexture(texture, BlendAdd);
    moskDrawMesh(floorGridMesh, BlendAdd | NoDepthWrite | NoCull);
}

// Three rings of the shock spreading over the floor; in the shaft pass a
// fourth, smaller fiery disc.
static void drawShockRings(const MachineValues &v, int pass) {
    // As w falls from 1 the rings grow and fade together: at s = 0.5 the widest has scale 92.5 and
    // brightness 0.0375.
    const float w = v.w, u = 0.15f * w * w;
    static const float rings[3][2] = {{-2, 185}, {-1.5f, 165}, {-2.5f, 165}};
    glDisable(GL_FOG);
    for (const float *ring : rings) {
        glPushMatrix();
        glColor4f(u, u, u, 1);
        drawRing(ring[0], ring[1] * (1 - w), pwaveTexture);
        glPopMatrix();
    }
    if (pass == 0) {
        glPushMatrix();
        glColor4f(0.765f * w, 0.8625f * w, 0.96f * w, 1);
        drawRing(-2, 35 * (1 - w) * (1 - w), fire2Texture);
        glPopMatrix();
    }
    glEnable(GL_FOG);
}

static void drawPass(const MachineValues &v, int pass, int finalVersion) {
    float background[4];
    machineBackground(v, pass, background);
    // Set ahead of the camera and the fill so that the whole pass runs with the small target
    // current; the main pass relies on the caller having set frameCopyTexture.
    if (pass == 0) renderTarget = shaftTexture;
    moskSetCamera(&passCamera(v));
    moskFillScreen(background, 0);
    moskSetFog(background, 0, machineFogEnd(v));
    glPushMatrix();
    // Sky and side ships enter the shaft picture only while q is above 0, in the first two units
    // of the cycle.
    if (pass == 1 || v.q > 0) {
        drawSkyShells(-v.x, 1.5f, 0.8f * (1 - v.fl));
        const float c = 1 - v.q;
        glColor4f(c, c, c, 1);
        drawSideShips(v, finalVersion);
    }
    drawMachine(v, pass);
    glPopMatrix();
    // The explosions are left out of the shaft pass, so they cast no shafts.
    if (pass == 1) drawExplosions(v);
    if (v.s > 0) drawShockRings(v, pass);
    drawCockpitGroup(v, pass, finalVersion);
    if (pass == 1 && finalVersion) {
        float drift[3];
        machineDustDrift(v, drift);
        static const float box[3] = {0.45f, 0.5f, 0.75f};
        drawDriftingDust(v.x, v.camera1, v.camera1.eye, v.camera1.target, drift, box, 1);
    }
}

// The order is fixed: the small picture must be drawn and copied before the main pass overwrites
// the screen, and its copies can be added only once the main pass is done.
void sceneMachineBreakup(float sceneTime, float fl, float ac, int) {
    const MachineValues v = machineValues(sceneTime, fl, ac);
    const int finalVersion = screenInfo.finalVersion;
    drawPass(v, 0, finalVersion);
    moskCopyScreenToTexture(shaftTexture);
    // Without clearing depth as well, the main pass would be tested against the depths left by the
    // shaft pass.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    renderTarget = frameCopyTexture;
    moskStepMark("machine: shaft pass");
    drawPass(v, 1, finalVersion);
    moskStepMark("machine: main pass");
    float zooms[10], alphas[10];
    for (int i = 0; i < 10; i++) {
        // The zoom values go from 1 down to 0.55 in steps of 0.05.
        zooms[i] = 1 - 0.05f * (float)i;
        alphas[i] = shaftAlpha(v, i);
    }
    // When the fused draw reports false, the same ten copies are added one by one with the same
    // zooms and alphas, so both paths must keep using these arrays.
    if (!drawFusedAddedSprites(shaftTexture, zooms, alphas, 10))
        for (int i = 0; i < 10; i++)
            moskDrawSprite(shaftTexture, 0, 0, 1, zooms[i], zooms[i], 0, alphas[i],
                           BlendAdd | NoDepthTest | NoCull);
    moskStepMark("machine: shaft copies");
}
