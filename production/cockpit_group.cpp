/*
 * Draws the viewer's craft in one nested matrix: drawCockpitGroup anchors it to the eye, draws the
 * two engines, then tilts the same matrix further for the spire and the figure. Each engine takes
 * its plume from drawEnginePlume, which computes the particles from plume time alone through
 * plumeShape and enginePlumeParticles, and then adds two spinning beams. The flash value fl sets
 * the beams' colour and texture stretch and tints the plume. Much of the drawing relies on the
 * current colour and matrix, so the order of the steps matters.
 */
#include "production/cockpit_group.h"

#include <algorithm>
#include <cmath>

#include "engine/mosk.h"
#include "particles/draw.h"
#include "production/resources.h"
#include "production/surface_draw.h"

static const float pi = 3.14159265358979f;

static float clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

// The raw intensity overshoots and the final clamp makes it a plateau: it reaches 1 at about tau
// 0.03, holds until 0.25 and falls to 0 at 0.75 (0.5 at tau 0.5). The spread stays near 0 until
// 0.15 and is 1 from 0.25 on. From tau 1, and before 0, both are 0.
PlumeShape plumeShape(float tau) {
    float i = 0, v = 0;
    if (tau < 0.1f) {
        const float d = 1 - 10 * tau;
        i = 2 * (1 - d * d);
        v = 0.00001f * tau;
    } else if (tau < 0.15f) {
        i = 2;
        v = 0.00001f * tau;
    } else if (tau < 0.25f) {
        const float p = 10 * (tau - 0.15f);
        i = powf(2 - p, 5);
        v = p + 0.00001f * tau;
    } else if (tau < 1) {
        i = 1 - 2 * (tau - 0.25f);
        v = 1 + 0.00001f * tau;
    }
    return {clamp01(i), clamp01(v)};
}

// Lines the particles up along negative y: at full spread particle 150 sits at -100. Intensity
// scales the sizes, so a spent plume has size 0. f1 weighs the flash more as the plume dims, from
// 0.75 fl at full intensity to 1.5 fl at none.
void enginePlumeParticles(float tau, float fl, float *positions, float *sizes, float *colours,
                          float *rotations) {
    const PlumeShape shape = plumeShape(tau);
    const float i1 = 0.75f * shape.intensity, f1 = fl * (1.5f - i1);
    for (int i = 0; i < plumeParticleCount; i++) {
        const float fi = (float)i, c = 0.5f + 0.5f * sinf(7 * tau + 0.32f * fi);
        float *p = positions + 3 * i, *col = colours + 3 * i;
        p[0] = 0;
        p[1] = -(fi / 300) * 200 * shape.spread;
        p[2] = 0;
        sizes[i] = (1 + 0.125f * sinf(0.1f * fi)) * i1;
        col[0] = 0.2f * i1 + 0.3f * c * 0.25f * f1;
        col[1] = 0.4f * i1 + 0.3f * c * f1;
        col[2] = 0.3f * i1 + 0.3f * c * 0.5f * f1;
        rotations[i] = 0.05f * fi + 3 * tau;
    }
}

// Scratch arrays shared by both engines; each drawEnginePlume call refills them before it draws,
// so nothing carries over.
static float plumePositions[plumeParticleCount * 3];
static float plumeFade[plumeParticleCount];
static int32_t plumeNumbers[plumeParticleCount];

void drawEnginePlume(float tau, float fl, float sizeScale, Camera camera) {
    if (tau < 0) return;
    float sizes[plumeParticleCount], colours[plumeParticleCount * 3], rotations[plumeParticleCount];
    enginePlumeParticles(tau, fl, plumePositions, sizes, colours, rotations);
    // The fade limit comes from the explosion sheet's 8 columns; the plume's
    // own sheet has one, so every particle shows its only cell, faded.
    moskComputeFade(explosionSheet, plumePositions, plumeFade, plumeParticleCount, &camera, 1.0f);
    std::fill(plumeNumbers, plumeNumbers + plumeParticleCount, 0);
    moskDrawSpriteParticles(altarlightSheet, plumePositions, rotations, sizes, colours,
                            plumeParticleCount, &camera, plumeFade, plumeNumbers, sizeScale, 1.0f,
                            SpriteSort | SpriteRotate | SpriteKeep, BlendAdd | NoDepthWrite);
}

void beamColour(float fl, float out[4]) {
    out[0] = 0.5f * fl * fl * fl;
    out[1] = fl;
    out[2] = 0.725f * fl * fl;
    out[3] = fl;
}

float beamStretch(float fl) { return 0.9f * fl + 1; }

// One engine with its plume and its beam, drawn twice at two spins.
static void drawEngine(const MachineValues &v, float side) {
    glPushMatrix();
    glTranslatef(side, -2.146f, 0.578f);
    if (v.h) {
        glRotatef(-3, 1, 0, 0);
        glScalef(2, 2, 2);
    } else {
        glRotatef(-7, 1, 0, 0);
        glRotatef(4, 0, 0, 1);
    }
    drawEnginePlume(v.tau, v.fl, v.h ? 4.0f : 1.0f, v.h ? v.camera2 : v.camera1);
    // Comes after the plume so that the plume is not stretched too. The shift of -0.5 that follows
    // is scaled as well and moves the beam 125 units down its axis.
    glScalef(0.15f, 250, 0.15f);
    glTranslatef(0, -0.5f, 0);
    glRotatef(-800 * v.x, 0, 1, 0);
    moskDrawMesh(beamPrismMesh, BlendAdd | NoCull);
    // Adds to the turn already made, so the second beam spins at +700 x against the first one's
    // -800 x, at half its width.
    glRotatef(1500 * v.x, 0, 1, 0);
    glScalef(0.5f, 1, 0.5f);
    moskDrawMesh(beamPrismMesh, BlendAdd | NoCull);
    glPopMatrix();
}

// The spire of light that rises as the camera descends.
static void drawSpire(float r) {
    // As r goes from 0 to 1 the spire brightens from black, which adds nothing, tilts from 60 to
    // -30 degrees and closes in from 200 units away. Its width shrinks from about 200 to 15 while
    // its height grows to 50. The 0.001 keeps the height above 0, as a zero scale would make the
    // matrix singular.
    glPushMatrix();
    glColor4f(r * r * r, r * r, r, 1);
    glRotatef(60, 1, 0, 0);
    glRotatef(90 * r, -1, 0, 0);
    glTranslatef(0, -200 * (1 - r), 0);
    const float across = 200 * (1 - r) * (1 - r) + 15 * (0.001f + r);
    glScalef(across, 50 * (0.001f + r), across);
    glTranslatef(0, -0.5f, 0);
    moskDrawMesh(spireMesh, BlendAdd | NoDepthWrite | CullFront);
    glColor4f(1, 1, 1, 1);
    glPopMatrix();
}

// The figure, bump-lit through the primary colour read as a light vector.
static void drawFigure(const MachineValues &v, int finalVersion) {
    const float *eye = v.camera1.eye, x = v.x;
    Texture *worn = finalVersion ? sentinelDamagedTexture : sentinelTexture;
    moskBindTextures(whiteTexture2x2, 0, sentinelNormalmap3Texture, 0, sentinelTexture, 0, worn, 0,
                     CombineDot3, BlendAdd, BlendMultiply);
    // The compo variant lights the figure with the grey of the opening light.
    const float c = 1 - v.q;
    if (!finalVersion) glColor3f(c, c, c);
    // In dot3 combining 0.5 stands for a zero component, so the light vector swings about the
    // eye's offset from there.
    if (finalVersion)
        glColor3f(0.5f + eye[0] + 0.5f * sinf(x * pi * 2.25f),
                  0.5f + eye[1] + 0.35f * sinf(x * pi * 0.15f),
                  0.5f + eye[2] + 0.35f * sinf(x * pi * 0.35f));
    // Not undone here; the pop at the end of drawCockpitGroup removes it.
    if (v.h) glScalef(4, 4, 4);
    moskDrawMesh(sentinelMesh, 0);
    if (finalVersion) {
        glPushMatrix();
        glRotatef(-90, 1, 0, 0);
        glRotatef(-180, 0, 0, 1);
        drawSurfacePoints(v.camera1, 1.0f, x, 0);
        glPopMatrix();
    }
    glColor3f(1, 1, 1);
}

void drawCockpitGroup(const MachineValues &values, int pass, int finalVersion) {
    const MachineValues &v = values;
    const float *eye = v.camera1.eye, y = v.y, r = v.r;
    glPushMatrix();
    moskBindTexture(dataOverlayMachineTexture, 0);
    // At y = 0 the anchor lies 0.15 below the eye and 0.17 behind it in z; each unit of y then
    // turns the group by 20 degrees.
    glTranslatef(eye[0], eye[1] - (0.2f + 0.05f * (1 + y)) + 0.1f,
                 0.15f * (0.5f * y + 0.2f) + eye[2] - 0.2f);
    glRotatef(-(5 * y + 74) * 4 - 90, 0, 0, 1);
    glScalef(0.1f, 0.1f, 0.1f);
    glRotatef(180, 0, 0, 1);
    glRotatef(90, 1, 0, 0);
    // Fog would mix its own colour into the additive beams and plumes.
    glDisable(GL_FOG);
    float beam[4];
    beamColour(v.fl, beam);
    glColor4f(beam[0], beam[1], beam[2], beam[3]);
    glMatrixMode(GL_TEXTURE);
    glScalef(1, beamStretch(v.fl), 1);
    // Must be back on the modelview matrix before drawEngine pushes and moves it.
    glMatrixMode(GL_MODELVIEW);
    drawEngine(v, -1.25f);
    drawEngine(v, 1.25f);
    glEnable(GL_FOG);
    glColor4f(1, 1, 1, 1);
    // The shaft pass draws the spire and the figure only while q is above 0. The turns by r come
    // after the engines, so they move only these two.
    if (pass == 1 || v.q > 0) {
        const float c = 1 - v.q;
        glColor4f(c, c, c, 1);
        glRotatef(90 * r, 1, 0, 0);
        glTranslatef(0, 0, -2 * r);
        glRotatef(60 * r, 0, 1, 0);
        glDisable(GL_FOG);
        moskBindTexture(skysphere1MachineTexture, 0);
        drawSpire(r);
        glEnable(GL_FOG);
        drawFigure(v, finalVersion);
    }
    glPopMatrix();
}
