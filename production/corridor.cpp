/*
 * Draws a corridor whose motion comes from one phase u, derived from scene time by corridorPhase.
 * drawCorridor sets the tube colour, which drawTubeRings uses as the current colour, so the rings
 * must come before drawPanelWalls, which sets its own. The offset functions place rings and panels
 * along the axis, scrolling or, in the standing mode, without any wrap.
 */
#include "production/corridor.h"

#include <cmath>

#include "engine/mosk.h"
#include "production/resources.h"

static const float pi = 3.14159265358979f;

float corridorPhase(float sceneTime, int mode) {
    return mode == corridorStanding ? 0.1f * sceneTime : 0.675f * sceneTime;
}

// Rings stand 2 apart and the scroll runs through exactly 2 before it wraps, so each ring lands
// where its neighbour was and the jump cannot be seen. Ring 3 at phase 0.2 lies at 6 - 2 * 0.4 =
// 5.2.
float corridorRingOffset(int ring, float phase, int mode) {
    float d = 2.0f * (float)ring;
    return mode == corridorStanding ? d : d - 2.0f * fmodf(2.0f * phase, 1.0f);
}

// The scroll wraps after one panel spacing of 1: panel 3 at phase 0.2 lies at 3 - 0.6 = 2.4. In
// the standing mode nothing wraps, and panel 0 reaches 0 at phase 4.
float corridorPanelOffset(int panel, float phase, int mode) {
    float e = (float)panel;
    return mode == corridorStanding ? e + 8.0f - 2.0f * phase : e - fmodf(8.0f * phase, 1.0f);
}

// Each channel swings over the whole of 0..1 at its own rate, starting from (0.5, 0.5, 0).
void corridorTubeColour(float sceneTime, float out[3]) {
    const float x = sceneTime;
    out[0] = 0.5f + 0.5f * sinf(4.0f * pi * x);
    out[1] = 0.5f - 0.5f * sinf(1.25f * pi * x);
    out[2] = 0.5f - 0.5f * cosf(3.0f * pi * x);
}

void corridorClosingColour(float phase, float out[3]) {
    const float u = phase;
    out[0] = 0.5f - 0.5f * sinf(1.5f * pi * u);
    out[1] = 0.5f + 0.5f * sinf(0.875f * pi * u);
    out[2] = 0.5f + 0.5f * cosf(1.25f * pi * u);
}

// Eleven square rings, lit by two bump layers and a sphere-mapped sheen.
static void drawTubeRings(float u, int mode) {
    moskBindTextures(whiteTexture2x2b, 0, ballT4Texture, 0, ballT2Texture, 0, envi4Texture,
                     TexSphereMap, CombineAddSigned, CombineDot3, BlendMultiply);
    glPushMatrix();
    glRotatef(90.0f, 0.0f, -1.0f, 0.0f);
    glRotatef(180.0f, 0.0f, 0.0f, 1.0f);
    glScalef(60.0f, 30.0f, 30.0f);
    for (int k = 0; k <= 10; k++) {
        glPushMatrix();
        glTranslatef(corridorRingOffset(k, u, mode), 0.0f, 0.0f);
        moskDrawMesh(tubeSegmentMesh, CullFront);
        glPopMatrix();
    }
    glPopMatrix();
}

// Four walls of six panels each, turning together about the axis with u.
static void drawPanelWalls(float u, int mode) {
    // Holds the addresses of the mesh pointers, not their values, so this static table stays right
    // when the meshes are loaded later.
    static Mesh *const *const sideMeshes[4] = {&panelMeshD, &panelMeshB, &panelMeshC, &panelMeshA};
    static const RenderFlags sideFlags[4] = {CullFront, CullFront, CullFront, 0};
    const float panelScale = 0.01979978f;
    glColor3f(1.0f, 0.8f, 0.5f);
    moskBindTexturePair(sentinelTexture, 0, enviGoldenTexture, TexSphereMap, CombineAddSigned);
    glPushMatrix();
    glRotatef(90.0f * u, 0.0f, 0.0f, 1.0f);
    glScalef(3.5f, 3.5f, 3.5f);
    for (int q = 0; q < 4; q++) {
        glPushMatrix();
        glRotatef(90.0f * (float)q, 0.0f, 0.0f, 1.0f);
        glTranslatef(-5.0f, 0.0f, 0.0f);
        glRotatef(90.0f, 0.0f, -1.0f, 0.0f);
        glRotatef(180.0f, 0.0f, 0.0f, 1.0f);
        glScalef(5.0f, 5.0f, 5.0f);
        for (int k = 0; k < 6; k++) {
            glPushMatrix();
            glTranslatef(corridorPanelOffset(k, u, mode), 0.0f, 0.0f);
            // Stands before the scale, so it counts in panel spacings and not in mesh units.
            glTranslatef(-0.5f, -0.5f, -0.5f);
            glScalef(panelScale, panelScale, panelScale);
            moskDrawMesh(*sideMeshes[q], sideFlags[q]);
            glPopMatrix();
        }
        glPopMatrix();
    }
    glPopMatrix();
}

void drawCorridor(float sceneTime, int mode) {
    float colour[3];
    corridorTubeColour(sceneTime, colour);
    glColor3f(colour[0], colour[1], colour[2]);
    glPushMatrix();
    if (mode == corridorStanding) {
        glRotatef(90.0f, -1.0f, 0.0f, 0.0f);
        glScalef(0.875f, 0.875f, 0.875f);
    }
    float u = corridorPhase(sceneTime, mode);
    drawTubeRings(u, mode);
    drawPanelWalls(u, mode);
    // Set last because the panels have changed the colour; glPopMatrix does not restore it.
    corridorClosingColour(u, colour);
    glColor3f(colour[0], colour[1], colour[2]);
    glPopMatrix();
}
