/*
 * Draws a figure with streamers in a corridor, seen by a camera that circles it while the colours
 * turn red. sentinelView derives the camera, fill and fog from the scene time alone.
 * computeSentinelStrands fills one static set of particles, from which orbs, lines and sprites are
 * then drawn. The eye and streamer functions also serve other scenes, so changes to them show
 * there too. Texture bindings carry over between the draw calls: the streamers' orbs and lines use
 * what the eyes left bound.
 */
#include "production/scene_sentinel.h"

#include <cmath>

#include "particles/draw.h"
#include "production/corridor.h"
#include "production/resources.h"
#include "production/scenes.h"
#include "production/surface_draw.h"

static const float pi = 3.14159265358979f;

static float clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

// fmodf(v, 1) for v >= 0, without the library call: the difference is exact.
static float fraction(float v) { return v - floorf(v); }

SentinelView sentinelView(float sceneTime) {
    const float x = sceneTime;
    SentinelView v;
    float s = x / 3.0f, s2 = s * s, s4 = s2 * s2;
    v.s = s;
    // The ramp is 0.1875 at x = 1.5 and reaches its limit of 1 at about x = 2.15.
    v.m = fminf(0.75f * (x - 1.0f) * (x - 1.0f), 1.0f);
    // So high a power stays near 0 until the very end: about 0.23 at x = 2.7 and 1 at x = 3, where
    // it drives red to 1 and the other two channels to 0.
    v.p = powf(s, 14.0f);
    v.background[0] = clamp01(0.2f * v.m + 0.2f + v.p);
    v.background[1] = clamp01(0.4f * v.m + 0.1f - v.p);
    v.background[2] = clamp01(0.6f * v.m + 0.05f - v.p);
    v.background[3] = 1.0f;
    v.fogEnd = 100.0f - 40.0f * v.m;
    Camera &c = v.camera;
    c = moskDefaultCamera(1.0f);
    // The swings shrink as s nears 1, so at x = 3 the eye settles at (0, 0.22, -4), straight
    // behind the target, with the field of view down to 10 degrees.
    c.eye[0] = sinf(pi * (x + 1.0f) / 4.0f) * (5.0f - 5.0f * s4);
    c.eye[1] = sinf(pi * x) * (2.2f - 2.2f * s2) + 0.22f;
    c.eye[2] = cosf(pi * (x + 1.0f) / 4.0f) * (7.0f - 3.0f * s2 * s);
    c.target[0] = 0.0f;
    c.target[1] = 0.22f * s;
    c.target[2] = 0.0f;
    c.nearClip = 0.03f;
    c.farClip = 1000.0f;
    c.fov = 70.0f - 60.0f * s4;
    c.roll = 18.0f * x;
    return v;
}

// Takes the sine of each eye coordinate, scales the result to unit length and packs -1..1 into
// 0..1, since a colour cannot hold negative parts. A direction of (1, 0, 0) becomes (1, 0.5, 0.5).
void sentinelLightColour(const float eye[3], float out[3]) {
    float l[3] = {sinf(eye[0]), sinf(eye[1]), sinf(eye[2])};
    float n = sqrtf(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
    for (int a = 0; a < 3; a++) out[a] = 0.5f + 0.5f * l[a] / n;
}

// What a strand place k shares with every strand: its amplitude and height.
struct StrandPlace {
    float t, a, z;
};

// Works out once per frame what depends on the place but not the strand, so 200 evaluations serve
// all 3200 particles.
static void strandPlaces(float x, StrandPlace out[sentinelStrandLength]) {
    for (int k = 0; k < sentinelStrandLength; k++) {
        float fk = (float)k, t = fk / 200.0f;
        // Opens the strand out from its root: held at 0.025 for places 0 and 1, and full from
        // place 59 on.
        float e = fmaxf(fminf(2.0f * (1.0f - (1.0f - t) * (1.0f - t)), 1.0f), 0.025f);
        float a = (0.495f * sinf(0.1f * (1.0f - t) + pi * t) + 0.505f) * e;
        // A ripple between about 0.5 and 1 that travels along the strand with time.
        a *= 0.249f * sinf(0.02f * fk - 9.0f * pi * x) + 0.751f;
        out[k] = {t, a, sinf(4.0f * t * sinf(x) + 0.02f * fk) + 1.1f + 0.09f * fk};
    }
}

// The terms of strand j that no place changes.
struct Strand {
    float fj, cosRho, sinRho, swayX, swayY;
};

// Strands start at even angles round a circle. The factors 0.4 and 0.32 put their sways out of
// step with one another, in x and in y.
static Strand strandTerms(float x, int j) {
    float fj = (float)j, rho = 2.0f * pi * fj / 16.0f;
    return {fj, cosf(rho), sinf(rho), cosf(4.0f * pi * (0.4f * fj + x)),
            sinf(4.0f * pi * (0.32f * fj + x))};
}

// Place k of strand j at time x.
static void strandPlace(float x, const Strand &j, int k, const StrandPlace &place, float out[3]) {
    float fk = (float)k, t = place.t, a = place.a;
    // The sway is multiplied by t, so it vanishes at the root and grows towards the tip; with a
    // tiny there too, every strand starts close to the circle of radius 0.35.
    float rx = a * (0.45f * sinf(0.03f * fk - 15.0f * x + 0.21f * j.fj) + 1.05f + 0.02f * fk +
                    2.0f * t * j.swayX);
    float ry = a * (0.45f * cosf(0.17f * j.fj + 0.026f * fk - 15.0f * x) + 0.55f + 0.02f * fk +
                    2.0f * t * j.swayY);
    out[0] = 0.35f * j.cosRho + rx * j.cosRho;
    out[1] = 0.35f * j.sinRho + ry * j.sinRho;
    out[2] = place.z;
}

void computeSentinelStrands(float sceneTime, SentinelStrands *out) {
    const float x = sceneTime;
    StrandPlace places[sentinelStrandLength];
    strandPlaces(x, places);
    for (int j = 0; j < sentinelStrandCount; j++) {
        Strand strand = strandTerms(x, j);
        for (int k = 0; k < sentinelStrandLength; k++) {
            int w = sentinelStrandLength * j + k;
            float *p = out->positions[w], *c = out->colours[w];
            // This is a half sine wave per strand, positive on even strands and negative on odd
            // ones, so even strands get the brighter base colour.
            float sigma = sinf((float)w / 3200.0f * 16.0f * pi);
            float base[3] = {0.25f * sigma + 0.7f, 0.175f * sigma + 0.8f, 0.1f * sigma + 0.9f};
            // A sawtooth that repeats every 20 particles, from 1 up to 1.19.
            float shade = 1.0f + 0.2f * fraction(0.05f * (float)w);
            strandPlace(x, strand, k, places[k], p);
            for (int a = 0; a < 3; a++) c[a] = (0.3f * base[a] + 0.7f) * shade;
            out->sizes[w] = 0.8f;
            // Even strands become a wide, low spray of small bright sprites. This must follow
            // strandPlace, which writes the position being scaled.
            if (j % 2 == 0) {
                out->sizes[w] = 0.125f;
                p[0] *= 1.6f;
                p[1] *= 1.6f;
                p[2] *= 0.5f;
                for (int a = 0; a < 3; a++) c[a] *= 3.0f;
            }
        }
    }
}

// Tests the overall particle number, not the place, and 200 is not a multiple of 16: strand 0
// yields 13 numbers, 0 to 192, and strand 1 yields 12, 208 to 384.
int sentinelLineParticles(int strand, int out[sentinelStrandLength]) {
    int n = 0;
    for (int w = sentinelStrandLength * strand; w < sentinelStrandLength * (strand + 1); w++)
        if (w % 16 == 0) out[n++] = w;
    return n;
}

int sentinelOrbParticles(int out[sentinelStrandCount]) {
    int n = 0;
    // Eight places back from each odd strand's last.
    for (int j = 1; j < sentinelStrandCount; j += 2) out[n++] = sentinelStrandLength * (j + 1) - 9;
    return n;
}

// The figure, bump-lit from the camera's side.
static void drawFigure(const Camera &camera) {
    float light[3];
    sentinelLightColour(camera.eye, light);
    glColor3f(light[0], light[1], light[2]);
    moskBindTextures(whiteTexture2x2, 0, sentinelNormalmap3Texture, 0, sentinelTexture, 0,
                     sentinelTexture, 0, CombineDot3, BlendAdd, BlendMultiply);
    moskDrawMesh(sentinelMesh, 0);
}

// The five eyes, each turning by `turn` degrees about its own axis (also the
// organic tube's and the walker's figure).
void drawEyesTurned(float turn) {
    // Each row holds a position, then the axis to turn about, then the size.
    static const float eyes[5][7] = {
        {0.0f, -1.97f, 0.22f, -0.2f, 1.0f, 0.6f, 0.15f},
        {-0.415f, -1.8f, 0.44f, -0.27f, 1.1f, 0.5f, 0.095f},
        {0.415f, -1.8f, 0.44f, -0.32f, 0.9f, 0.3f, 0.095f},
        {-0.325f, -2.005f, 0.06f, -0.2f, 0.8f, 0.4f, 0.095f},
        {0.325f, -2.005f, 0.06f, 0.27f, 1.2f, 0.39f, 0.095f},
    };
    moskBindTextures(eyetexTexture, 0, uvtest_envi, TexSphereMap, eyetexTexture, 0,
                     eyetexRedTexture, 0, BlendMultiply, BlendMultiply, BlendAdd);
    for (const float *e : eyes) {
        glPushMatrix();
        glTranslatef(e[0], e[1], e[2]);
        glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
        glRotatef(turn, e[3], e[4], e[5]);
        glRotatef(180.0f, 0.0f, 1.0f, 0.0f);
        glScalef(e[6], e[6], e[6]);
        moskDrawMesh(eyeMesh, 0);
        glPopMatrix();
    }
}

void drawFigureEyes(float sceneTime) {
    glColor3f(1.0f, 1.0f, 1.0f);
    // The eyes swing 35 degrees either way, once every 2/3 of a time unit.
    drawEyesTurned(35.0f * sinf(3.0f * pi * sceneTime));
}

// Figure, flowers and eyes in the figure's frame.
static void drawSentinel(float x, const Camera &camera) {
    glPushMatrix();
    glRotatef(180.0f, 0.0f, 0.0f, 1.0f);
    glTranslatef(0.0f, 0.0f, -0.5f);
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    drawFigure(camera);
    // Undoes the figure's quarter turn for the flowers only; the eyes need it back, hence the
    // inner push and pop.
    glPushMatrix();
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(-180.0f, 0.0f, 0.0f, 1.0f);
    drawSurfacePoints(camera, 1.0f, x, 0);
    glPopMatrix();
    drawFigureEyes(x);
    glPopMatrix();
}

// An orb near the end of every odd strand, and a thin line along each.
static void drawStrandOrbsAndLines(const SentinelStrands &s) {
    // Large enough for either use: 8 orb numbers, or at most 13 for a line.
    int places[sentinelStrandLength];
    int n = sentinelOrbParticles(places);
    for (int i = 0; i < n; i++) {
        const float *p = s.positions[places[i]];
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glPushMatrix();
        glTranslatef(p[0], p[1], p[2]);
        glScalef(0.04f, 0.04f, 0.28f);
        moskDrawMesh(orbMesh, 0);
        glPopMatrix();
    }
    glLineWidth(3.0f);
    for (int j = 0; j < sentinelStrandCount; j++) {
        n = sentinelLineParticles(j, places);
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < n; i++) {
            const float *p = s.positions[places[i]];
            glColor4f(0.5f, 0.4f, 0.9f, 1.0f);
            glVertex3f(p[0], p[1], p[2]);
        }
        glEnd();
    }
}

// Shared by every caller and overwritten on each call, so the contents hold only until the next
// one. Being static also keeps some 90 kilobytes off the stack.
static SentinelStrands strands;
static float strandFade[sentinelStrandParticles];
static int32_t strandNumbers[sentinelStrandParticles];

void drawSentinelStrands(float sceneTime, const Camera &camera, uint32_t particleFlags) {
    computeSentinelStrands(sceneTime, &strands);
    // The solid orbs and lines go first, so that their depth is in place before the blended
    // sprites, which write none.
    drawStrandOrbsAndLines(strands);
    for (int i = 0; i < sentinelStrandParticles; i++) {
        strandFade[i] = 0.0f;
        strandNumbers[i] = 0;
    }
    moskDrawSpriteParticles(strandSheet2, strands.positions[0], nullptr, strands.sizes,
                            strands.colours[0], sentinelStrandParticles, &camera, strandFade,
                            strandNumbers, 0.36f, 0.5f, particleFlags, BlendAlpha | NoDepthWrite);
}

void sceneSentinel(float sceneTime) {
    const float x = sceneTime;
    SentinelView v = sentinelView(x);
    moskFillScreen(v.background, 0);
    moskSetFog(v.background, 0.0f, v.fogEnd);
    moskSetCamera(&v.camera);
    glPushMatrix();
    drawCorridor(x, 0);
    // Has to come before the strands, whose orbs and lines take the texture set-up that the eyes
    // leave behind.
    drawSentinel(x, v.camera);
    drawSentinelStrands(x, v.camera, SpriteSort);
    glPopMatrix();
}
