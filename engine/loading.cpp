#include "base/runstate.h"
#include "engine/mosk.h"

Texture *loadingImage;

int moskLoadingStep() {
    if (loadingDone) return 0;
    moskPushState();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    moskApplyViewport();
    glColor4f(1, 1, 1, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(-1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The blend function is left at one/one for later users.
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    // Whatever a constructor left behind (culling, depth test, other units)
    // must not hide the bar: it is wound clockwise and drawn at depth 0.
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    moskDisableTextureUnits();

    float p = loadSteps / 50.0f;
    if (loadingImage) moskDrawBackdrop(loadingImage, p, NoCull | NoDepthTest);

    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glVertex2f(-p, 0.005f);
    glVertex2f(p, 0.005f);
    glVertex2f(p, -0.005f);
    glVertex2f(-p, -0.005f);
    glEnd();
    moskPopState();

    int presented = moskEndFrame();
    loadSteps++;
    return presented;
}
