/*
 * Draws three ships gliding through haze under sky shells, with everything derived from the scene
 * time and no state kept between frames. sceneFlyby eases the time into three curves, sets camera,
 * fill and fog, then draws the shells and calls drawShip once per ship. The fill and the fog share
 * one colour, so distant hulls melt into the background.
 */
#include <cmath>

#include "engine/mosk.h"
#include "production/resources.h"
#include "production/scenes.h"
#include "production/sky_shells.h"

static const float pi = 3.14159265358979f;
static const float hazeColour[4] = {0.2f, 0.25f, 0.3f, 1.0f};

static float clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

// One ship: hull with the metal reflection added signed, fittings with it
// added.
static void drawShip(float x, float y, float z, float heading) {
    glPushMatrix();
    glTranslatef(x, y, z);
    glRotatef(heading, 0.0f, 1.0f, 0.0f);
    glRotatef(90.0f, -1.0f, 0.0f, 0.0f);
    moskBindTexturePair(moko2Texture, 0, metalShipTexture, TexSphereMap, CombineAddSigned);
    moskDrawMesh(shipHullMesh, 0);
    moskBindTexturePair(silmaTexture, 0, metalShipTexture, TexSphereMap, BlendAdd);
    moskDrawMesh(shipFittingMesh, 0);
    glPopMatrix();
}

void sceneFlyby(float sceneTime) {
    const float x = sceneTime;
    // Each value eases out over one unit from its own start. For p at x = 0.735 the clamp gives
    // 0.5, so p = 1 - 0.125 = 0.875.
    float p = 1.0f - clamp01(x - 0.235f), q = 1.0f - clamp01(x - 0.525f),
          r = 1.0f - clamp01(x - 0.05f);
    p = 1.0f - p * p * p;
    q = 1.0f - q * q;
    r = 1.0f - r * r * r * r;
    Camera camera = moskDefaultCamera(1.0f);
    const float eye[3] = {0.0f, 0.0f, 7.0f * x - 50.0f}, target[3] = {0.0f, 6.0f - 4.0f * x, 0.0f};
    for (int a = 0; a < 3; a++) {
        camera.eye[a] = eye[a];
        camera.target[a] = target[a];
        camera.up[a] = a == 1 ? 1.0f : 0.0f;
    }
    camera.nearClip = 0.03f;
    camera.farClip = 1000.0f;
    camera.fov = 34.0f - 5.0f * x;
    camera.roll = 0.0f;
    moskSetCamera(&camera);
    moskFillScreen(hazeColour, 0);
    moskSetFog(hazeColour, 0.0f, sinf(x * pi * 0.25f) * 20.9f + 145.0f);
    drawSkyShells(0.1f * x, 0.5f, 1.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glPushMatrix();
    drawShip(15.0f * x - 55.0f, 1.7f * p - 0.7f - 15.0f, 70.0f, 360.0f * (-0.028f * x - 0.23f));
    drawShip(53.0f - 15.0f * x, 1.2f * q - 2.2f - 15.0f, 75.0f, 360.0f * (0.031f * x - 0.27f));
    // This ship climbs from -73 to -13 as r goes from 0 to 1.
    drawShip(0.0f, 60.0f * r - 58.0f - 15.0f, 53.0f, 360.0f * (0.012f * x - 0.25f * q));
    glPopMatrix();
}
