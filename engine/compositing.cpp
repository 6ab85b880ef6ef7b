/*
 * Draws whole-picture shapes in a -1..1 square and makes the glow. A blur chain is allocated
 * first, filled by moskBuildBlurChain from whatever the current picture holds, then laid down by
 * moskDrawBlurChain. The build uses the picture itself as scratch space: each level after the
 * first is drawn there and copied out into its texture, so the original content survives only in
 * level 0 and has to be drawn again if it is still wanted.
 */
#include <cmath>
#include <cstdlib>

#include "engine/mosk.h"
#include "engine/stepclock.h"
#include "platform/platform.h"

// Corners and coordinates share one order, counter-clockwise from the lower left;
// drawScreenPolygon expects its argument in the same order.
static const float quadCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
static const float quadCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

void moskDrawScreenQuad() {
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; i++) {
        // glVertex2f takes up the coordinates current at that moment, so both units must be set
        // before it.
        mglMultiTexCoord2fARB(GL_TEXTURE0_ARB, quadCoords[i][0], quadCoords[i][1]);
        mglMultiTexCoord2fARB(GL_TEXTURE1_ARB, quadCoords[i][0], quadCoords[i][1]);
        glVertex2f(quadCorners[i][0], quadCorners[i][1]);
    }
    glEnd();
}

// A screen polygon with its own texture coordinates on unit 0.
static void drawScreenPolygon(const float coords[4][2]) {
    glBegin(GL_POLYGON);
    for (int i = 0; i < 4; i++) {
        glTexCoord2f(coords[i][0], coords[i][1]);
        glVertex2f(quadCorners[i][0], quadCorners[i][1]);
    }
    glEnd();
}

void moskFillScreen(const float *colour, RenderFlags flags) {
    moskPushState();
    moskFlatMode(flags);
    moskDisableTextureUnits();
    glColor4fv(colour);
    glBegin(GL_POLYGON);
    glVertex2f(-1, 1);
    glVertex2f(1, 1);
    glVertex2f(1, -1);
    glVertex2f(-1, -1);
    glEnd();
    moskPopState();
}

void moskDrawSprite(Texture *texture, float panS, float panT, float zoom, float scaleX,
                    float scaleY, float angle, float intensity, RenderFlags flags) {
    moskPushState();
    moskSetRenderFlags(flags);
    moskBindTexture(texture, flags);
    moskFlatMode(flags);
    // A rotated picture must still cover the corners of the 16:9 frame.
    if (angle != 0) glScalef(1, 4.0f / 3.0f, 1);
    // The calls act on a coordinate in reverse order: centre to the origin, rotate, scale, centre
    // back, pan, then shrink to the used part of the texture. With zoom 2, scaleX 1 and no pan or
    // angle, s = 0 becomes 0.25 and s = 1 becomes 0.75, so the middle half fills the picture. zoom
    // must not be 0.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScalef(texture->scaleS, texture->scaleT, 1);
    glTranslatef(panS, panT, 0);
    glTranslatef(0.5f, 0.5f, 0);
    glScalef(scaleX / zoom, scaleY / zoom, 1);
    glRotatef(angle, 0, 0, 1);
    glTranslatef(-0.5f, -0.5f, 0);
    glMatrixMode(GL_MODELVIEW);
    // With BlendAlpha the intensity travels in alpha alone and the colour stays white; otherwise
    // it scales all four components.
    if (flags & BlendAlpha)
        glColor4f(1, 1, 1, intensity);
    else
        glColor4f(intensity, intensity, intensity, intensity);
    moskDrawScreenQuad();
    moskPopState();
}

void moskDrawBackdrop(Texture *texture, float intensity, RenderFlags flags) {
    moskPushState();
    moskFlatMode(flags);
    moskBindTexture(texture, flags | TexClamp);
    glColor4f(intensity, intensity, intensity, intensity);
    // 1.5 times the picture with coordinates -0.25..1.25: the image covers
    // the picture exactly, upright, its border texels clamped beyond.
    static const float corners[4][2] = {{-1.5f, -1.5f}, {1.5f, -1.5f}, {1.5f, 1.5f}, {-1.5f, 1.5f}};
    // t falls from bottom to top, the reverse of quadCoords. The picture's lower edge, y = -1,
    // lies a sixth of the way up the polygon, where t = 1.25 - 1.5 / 6 = 1.
    static const float coords[4][2] = {
        {-0.25f, 1.25f}, {1.25f, 1.25f}, {1.25f, -0.25f}, {-0.25f, -0.25f}};
    glBegin(GL_POLYGON);
    for (int i = 0; i < 4; i++) {
        glTexCoord2f(coords[i][0], coords[i][1]);
        glVertex2f(corners[i][0], corners[i][1]);
    }
    glEnd();
    moskPopState();
}

int moskCopyScreenToTexture(Texture *texture) {
    moskBindTexture(texture, 0);
    // Only the used part is replaced, so the texture needs storage already and its other texels
    // keep their values. A width of 1024 with scaleS 0.625 copies 640 columns.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, (int)(texture->width * texture->scaleS),
                        (int)(texture->height * texture->scaleT));
    return 0;
}

BlurChain *moskCreateBlurChain() {
    BlurChain *chain = (BlurChain *)calloc(1, sizeof(BlurChain));
    int W = screenInfo.pow2Width, H = screenInfo.pow2Height;
    float scaleS = (float)screenInfo.width / W;
    float scaleT = (float)screenInfo.height * screenInfo.letterbox / H;
    unsigned int format = moskScreenFormat();
    int w = W, h = H;
    // One buffer of level 0's size serves the smaller levels too. The zeros matter because copies
    // never write outside the used part, and filtering at its edge can read those texels.
    unsigned char *zero = (unsigned char *)calloc((size_t)W * H, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Halving goes on while the sides add up to more than 5, within the 16 slots of the array.
    // 1024 x 512 gives nine levels, the last 4 x 2.
    while (w + h > 5 && chain->count < 16) {
        Texture *t = moskNewTexture(scaleS, scaleT, 1, w, h, TexNoMipmap, "glow level");
        glBindTexture(GL_TEXTURE_2D, t->glName);
        glTexImage2D(GL_TEXTURE_2D, 0, format, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, zero);
        chain->levels[chain->count++] = t;
        w /= 2;
        h /= 2;
    }
    free(zero);
    return chain;
}

void moskBuildBlurChain(BlurChain *chain, int powerPasses, float radius, int taps,
                        const float *tint) {
    // This must come before the loop, whose first clear wipes the picture.
    moskCopyScreenToTexture(chain->levels[0]);
    moskStepMark("glow: copy level 0");
    moskPushState();
    // The taps are added together, so each carries an equal part and the sum keeps the source's
    // brightness; taps must be at least 1.
    float share = 1.0f / taps;
    for (int i = 0; i + 1 < chain->count; i++) {
        Texture *src = chain->levels[i], *dst = chain->levels[i + 1];
        renderTarget = dst;
        moskSetOrtho();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);

        moskBindTexture(src, TexClamp);
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDepthMask(GL_FALSE);
        // The tint goes in once, on the way to level 1; later levels are made from that one and
        // inherit it.
        if (i == 0)
            glColor4f(tint[0] * share, tint[1] * share, tint[2] * share, tint[3] * share);
        else
            glColor4f(share, share, share, share);

        // Average the taps: copies of the source shifted around a circle.
        for (int j = 0; j < taps; j++) {
            double a = 2.0 * j * M_PI / taps;
            // Dividing by the destination's size doubles the spread at each level: radius 1 is
            // 1/512 of the picture at width 512 and 1/256 at width 256.
            float du = (float)(sin(a) * radius / dst->width);
            float dv = (float)(cos(a) * radius / dst->height);
            if (j == 0) {
                glDisable(GL_BLEND);
            } else {
                glEnable(GL_BLEND);
                glBlendFunc(GL_ONE, GL_ONE);
            }
            const float coords[4][2] = {{du, dv}, {1 + du, dv}, {1 + du, 1 + dv}, {du, 1 + dv}};
            drawScreenPolygon(coords);
        }
        moskCopyScreenToTexture(dst);

        // Raising level 1 to a power keeps only the brightest parts glowing.
        if (i == 0) {
            // Each pass multiplies the picture by the level 1 texture, which is not updated in
            // between, so n passes give the power n + 1. With two passes 0.5 falls to 0.125 while
            // 1 stays 1.
            for (int p = 0; p < powerPasses; p++) {
                moskBindTexture(dst, 0);
                glColor4f(1, 1, 1, 1);
                glEnable(GL_BLEND);
                glBlendFunc(GL_ZERO, GL_SRC_COLOR);
                drawScreenPolygon(quadCoords);
            }
            if (powerPasses > 0) moskCopyScreenToTexture(dst);
        }
        moskStepMark(i == 0 ? "glow: level 1" : "glow: levels 2+");
    }
    moskPopState();
}

// With nine levels and amount 0.3, amount * L is 2.4: levels 0 and 1 are dropped, level 2 gets
// weight 0.6 and the rest 1. A level's weight nears 0 just before it is dropped, so a moving
// amount shows no jump.
void moskBlurChainShare(const BlurChain *chain, float amount, int *first, float *weight) {
    int L = chain->count - 1;
    int d = (int)std::floor(amount * L);
    if (d < 0) d = 0;
    if (d > L) d = L;
    *first = d;
    *weight = 1.0f - std::fmod(amount * L, 1.0f);
}

void moskDrawBlurChain(BlurChain *chain, float amount, RenderFlags flags) {
    int d;
    float w;
    moskBlurChainShare(chain, amount, &d, &w);
    moskPushState();
    // The levels are summed whatever the flags say, so without BlendAdd the sum needs a black
    // picture to start from.
    if (!(flags & BlendAdd)) {
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    moskFlatMode(flags | BlendAdd);
    for (int i = d; i < chain->count; i++) {
        moskBindTexture(chain->levels[i], TexClamp);
        float c = i == d ? w : 1.0f;
        glColor4f(c, c, c, c);
        drawScreenPolygon(quadCoords);
    }
    moskPopState();
}

int moskEndFrame() {
    // The window layer swaps whichever set (primary or multisampled) is current.
    platSwapBuffers();
    return 1;
}
