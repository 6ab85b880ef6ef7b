/*
 * Turns flag words, cameras and fog settings into fixed-function OpenGL calls, and also holds the
 * random generator and a face-normal helper. moskResetState lays down a baseline that later calls
 * alter piecemeal, so its order matters: masks and scissor are settled before moskClearScreen
 * runs. Drawing code then changes state between moskPushState and moskPopState. Viewports are all
 * chosen through renderTarget, which moskSetOrtho and moskSetCamera consult by way of
 * moskApplyViewport, so it must be set before either is called.
 */
#include "base/runstate.h"
#include "engine/mosk.h"

#include <cmath>

// Drops the texture, combiner and mesh bits. A new render-state bit has to be added here too, or
// moskSetRenderFlags clears it before testing it.
const uint32_t renderFlagMask = 0x602CBFC0;
const float opaqueBlack[4] = {0, 0, 0, 1};

int vertexCount;
int triangleCount;
Texture *renderTarget;
int fullClearCount;
uint32_t randState;
int panelLineCount;

// Blend modes in order of precedence: the first bit set wins.
struct BlendMode {
    uint32_t bit;
    GLenum src, dst;
};
// Position in this table decides, not the value of the bit: BlendInvert | BlendAlpha selects
// BlendInvert, although its bit is the higher one.
static const BlendMode blendModes[] = {
    {BlendAdd, GL_ONE, GL_ONE},
    {BlendInvMultiply, GL_ZERO, GL_ONE_MINUS_SRC_COLOR},
    {BlendInvert, GL_ONE_MINUS_DST_COLOR, GL_ZERO},
    {BlendMultiply, GL_ZERO, GL_SRC_COLOR},
    {BlendAlpha, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {BlendInvDstAlpha, GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA},
    {BlendDstAlpha, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA},
    {BlendScreen, GL_ONE, GL_ONE_MINUS_SRC_COLOR},
};

void moskSetRenderFlags(RenderFlags flags) {
    flags &= renderFlagMask;

    if (flags & NoCull) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace((flags & CullFront) ? GL_FRONT : GL_BACK);
    }

    bool depthWrite;
    if (flags & NoDepthTest) {
        glDisable(GL_DEPTH_TEST);
        // GL writes no depth while the test is off, so NoDepthWrite makes no difference in this
        // branch.
        depthWrite = false;
    } else {
        glEnable(GL_DEPTH_TEST);
        depthWrite = !(flags & NoDepthWrite);
    }
    glDepthFunc(GL_LESS);
    glDepthMask(depthWrite ? GL_TRUE : GL_FALSE);

    const BlendMode *blend = nullptr;
    for (const BlendMode &m : blendModes) {
        if (flags & m.bit) {
            blend = &m;
            break;
        }
    }
    if (blend) {
        glEnable(GL_BLEND);
        glBlendFunc(blend->src, blend->dst);
        // Lets a blended pass land on geometry already drawn at the same depth, which GL_LESS
        // would reject.
        glDepthFunc(GL_LEQUAL);
        if (blend->bit == BlendAlpha) {
            glEnable(GL_ALPHA_TEST);
            // Fully transparent fragments are discarded, so they leave no depth behind either.
            glAlphaFunc(GL_GREATER, 0);
        }
    } else {
        glDisable(GL_BLEND);
    }

    glShadeModel((flags & FlatShade) ? GL_FLAT : GL_SMOOTH);

    if (flags & StencilDecrement) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 1, 0xFFFFFFFFu);
        // Only fragments that pass the depth test count down, and GL_DECR stops at 0 instead of
        // wrapping.
        glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
    }
}

// Every attribute group except line, transform, colour buffer, evaluator and
// scissor: blend and alpha functions set inside a bracket outlive it.
static const GLbitfield pushAttribMask = 0x6AFFB;

void moskPushState() {
    glPushAttrib(pushAttribMask);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
}

void moskPopState() {
    // Attributes come back first because they include the active texture unit; the texture matrix
    // popped next is then that of the unit it was pushed on.
    glPopAttrib();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void moskApplyViewport() {
    if (renderTarget) {
        // Only the used part of the texture is covered, with fractions cut off: a width of 512 and
        // a scaleS of 0.625 give 320 pixels.
        glViewport(0, 0, (int)(renderTarget->width * renderTarget->scaleS),
                   (int)(renderTarget->height * renderTarget->scaleT));
        return;
    }
    PictureArea a = moskPictureArea();
    glViewport(a.x, a.y, a.width, a.height);
}

void moskSetOrtho() {
    moskApplyViewport();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // With near 1 and far -1 this matrix is the identity, so z passes through unflipped and
    // smaller z is nearer.
    glOrtho(-1, 1, -1, 1, 1, -1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void moskFlatMode(RenderFlags flags) {
    moskSetRenderFlags(flags | NoCull | NoDepthTest);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glDisable(GL_TEXTURE_GEN_Q);
    // Overrides a FlatShade bit that moskSetRenderFlags may just have applied.
    glShadeModel(GL_SMOOTH);
    glDisable(GL_NORMALIZE);
    glDisable(GL_AUTO_NORMAL);
    if (cubeMapSupported) glDisable(GL_TEXTURE_CUBE_MAP);
    moskSetOrtho();
}

Camera moskDefaultCamera(float distance) {
    Camera c = {};
    c.eye[2] = -distance;
    c.up[1] = 1;
    c.nearClip = 0.1f;
    c.farClip = 1000;
    c.fov = 90;
    return c;
}

int moskSetCamera(const Camera *c) {
    moskApplyViewport();
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Issued before gluPerspective, the shift acts after projection and is independent of depth: a
    // shiftX of 0.5 moves the picture a quarter of the viewport's width.
    glTranslatef(c->shiftX, c->shiftY, 0);
    gluPerspective(c->fov, screenInfo.aspect / screenInfo.letterbox, c->nearClip, c->farClip);
    // Follows gluPerspective so that the roll turns eye space, before the aspect ratio is applied;
    // the other way round it would skew the picture.
    glRotatef(c->roll, 0, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(c->eye[0], c->eye[1], c->eye[2], c->target[0], c->target[1], c->target[2], c->up[0],
              c->up[1], c->up[2]);
    return 0;
}

int moskSetFog(const float *colour, float start, float end) {
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_DENSITY, 1.0f);
    // Reads four floats, so an RGB triple is not enough.
    glFogfv(GL_FOG_COLOR, colour);
    glFogf(GL_FOG_START, start);
    glFogf(GL_FOG_END, end);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    return 0;
}

static bool fillSkipped = false;

void moskSkipFill(bool skip) { fillSkipped = skip; }

void moskResetState(const float *clearColour) {
    glFrontFace(GL_CCW);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);

    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_FOG);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);

    glDisable(GL_TEXTURE_GEN_Q);
    glDisable(GL_TEXTURE_GEN_R);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);

    glShadeModel(GL_SMOOTH);
    glEnable(GL_NORMALIZE);
    glDisable(GL_AUTO_NORMAL);

    glEnable(GL_ALPHA_TEST);
    // A BlendAlpha draw's GL_GREATER survives moskPopState, so the function is put back to pass
    // everything here.
    glAlphaFunc(GL_ALWAYS, 0);

    static const GLenum off[] = {GL_COLOR_MATERIAL, GL_DITHER,       GL_LINE_SMOOTH,
                                 GL_POLYGON_SMOOTH, GL_POINT_SMOOTH, GL_SCISSOR_TEST,
                                 GL_STENCIL_TEST,   GL_LINE_STIPPLE, GL_COLOR_LOGIC_OP};
    for (GLenum cap : off) glDisable(cap);
    // Must follow the loop above, which turns the scissor test off, and precede the clear, which
    // obeys the scissor box.
    if (fillSkipped) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 0, 0);
    }

    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    for (int i = 0; i < 6; i++) glDisable(GL_CLIP_PLANE0 + i);

    // The matrices are no attribute: without this a frame would start from
    // the camera of the frame before it (a run's first frame from none).
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glColor4f(1, 1, 1, 1);
    // glClear obeys the write masks, so both are reopened before moskClearScreen; a depth mask
    // left off would keep the old depth values.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    static const float ambient[4] = {0, 0, 0, 1};
    static const float diffuse[4] = {0.8f, 0.8f, 0.8f, 1};
    static const float black[4] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);

    if (cubeMapSupported) glDisable(GL_TEXTURE_CUBE_MAP);
    if (screenInfo.fsaa) glEnable(GL_MULTISAMPLE_ARB);

    // The pointer serves only as a yes or no; the colour it points to is not read.
    if (clearColour) moskClearScreen();

    vertexCount = 0;
    triangleCount = 0;
    renderTarget = nullptr;
    panelLineCount = 0;
}

void moskClearScreen() {
    if (loadingDone == 1) {
        // The first eight frames after loading also blacken the letterbox
        // bands of every back buffer in the swap chain.
        if (fullClearCount++ <= 7) {
            glViewport(0, 0, screenInfo.width, screenInfo.height);
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    }
    moskApplyViewport();
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void moskDisableTextureUnits() {
    // Counting down is what leaves unit 0 active, so later texture calls do not land on a higher
    // unit.
    for (int unit = 3; unit >= 0; unit--) {
        mglActiveTextureARB(GL_TEXTURE0_ARB + unit);
        if (cubeMapSupported) glDisable(GL_TEXTURE_CUBE_MAP);
        glDisable(GL_TEXTURE_2D);
    }
}

void moskTestResetRender() {
    vertexCount = 0;
    triangleCount = 0;
    renderTarget = nullptr;
    fullClearCount = 0;
    panelLineCount = 0;
}

void moskTestResetRandom() { randState = 0; }

void moskSeedRandom(uint32_t seed) { randState = seed; }

// The product wraps modulo 2^32 and the top 15 bits are returned, since the low bits of such a
// generator repeat quickly. From state 0 the first three results are 0, 0 and 3628.
int moskRand() {
    randState = randState * 69069u + 1u;
    return (int)(randState >> 17);
}

float moskRandFloat() {
    randState = randState * 69069u + 1u;
    // The double holds all 32 bits exactly, but rounding to float can give exactly 1 for the
    // largest states, such as 0xFFFFFFFF. Code that scales the result to an index must allow for
    // that.
    return (float)((double)randState * (1.0 / 4294967296.0));
}

// Crosses the edges a - c and b - c, so swapping a and b flips the normal: (1,0,0), (0,1,0) and
// the origin give (0,0,1). The inputs are fully read before out is written, so out may be one of
// them.
void moskFaceNormal(const float *a, const float *b, const float *c, float *out) {
    long double ux = (long double)a[0] - c[0], uy = (long double)a[1] - c[1],
                uz = (long double)a[2] - c[2];
    long double vx = (long double)b[0] - c[0], vy = (long double)b[1] - c[1],
                vz = (long double)b[2] - c[2];
    long double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    long double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Written as a negation so that a NaN length, which fails every comparison, also takes the
    // fallback.
    if (!(len > 0) || !std::isfinite((double)len)) {
        out[0] = 0;
        out[1] = 0;
        out[2] = 1;
        return;
    }
    float inv = (float)(1.0L / len);
    out[0] = (float)(nx * inv);
    out[1] = (float)(ny * inv);
    out[2] = (float)(nz * inv);
}
