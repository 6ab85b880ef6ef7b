/*
 * Draws seven nested textured shells, each larger than the one before and turning at a rate picked
 * by its index. The outer function sets matrix, texture and colour per shell, then passes the
 * level on to the mesh draw. That step either draws the mesh or, at level 0 or below, only sets
 * the state and adds to the counters.
 */
#include "production/sky_shells.h"

#include <cmath>

#include "engine/mosk.h"
#include "production/resources.h"

void drawSkyShells(float turningTime, float height, float level) {
    const float pi = 3.14159265358979f;
    for (int i = 0; i < 7; i++) {
        const float fi = (float)i;
        // Rates run from 61 to 77 and repeat after five shells; the 0.3 and 33 degree offsets per
        // shell keep shells 0 and 5 apart.
        const float turn = (float)(61 + 4 * (i % 5)) * (0.3f * fi + turningTime) +
                           10.0f * cosf(0.35f * turningTime * pi + 0.493f * fi) + 33.0f * fi;
        glPushMatrix();
        glScalef(0.5f, height, 0.5f);
        glScalef(100.0f + 5.0f * fi, 40.0f + 9.0f * fi, 100.0f + 5.0f * fi);
        glRotatef(turn, 0.0f, 1.0f, 0.0f);
        glRotatef(90.0f, -1.0f, 0.0f, 0.0f);
        glRotatef(180.0f, 0.0f, 0.0f, 1.0f);
        moskBindTexture(skysphere1Texture, 0);
        glColor4f(level, level, level, level);
        drawSkyShellMesh(level);
        glPopMatrix();
    }
}

void drawSkyShellMesh(float level) {
    const RenderFlags flags = BlendAlpha | NoDepthTest | CullFront;
    if (level > 0) {
        moskDrawMesh(skyShellMesh, flags);
        return;
    }
    // Every fragment would have alpha 0 and meet the alpha test the draw
    // switches on; the blend and alpha functions it sets outlive it.
    moskPushState();
    moskSetRenderFlags(flags);
    moskPopState();
    vertexCount += skyShellMesh->vertexCount;
    triangleCount += skyShellMesh->triangleCount;
}
