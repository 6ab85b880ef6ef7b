/*
 * Draws one frame of a scene with stone pillars, a field of ground sprites and sparks around an
 * orbiting light, from two local clocks, a brightness and the edition flag. shrineView turns these
 * into camera, fog, light and reflection strength, and the drawing helpers read them from that one
 * struct. The ground field and the sparks live in shared arrays that are rewritten in place:
 * ripples move the field before its shadow colours are worked out, and sparks are rebuilt before
 * they are drawn. Fog, colour and matrices are global GL state, so the order of the helpers
 * matters.
 */
#include "production/scene_shrine.h"

#include <cmath>
#include <cstdlib>

#include "engine/mosk.h"
#include "engine/sincos4.h"
#include "engine/stepclock.h"
#include "particles/draw.h"
#include "particles/lanes.h"
#include "particles/shadow.h"
#include "production/resources.h"
#include "production/scenes.h"
#include "production/shrine_growth.h"
#include "production/sky_shells.h"

// Overwritten by updateSparks on every call. The colours are filled for the final edition only, so
// drawSparks passes no colour array otherwise.
SparkParticles sparkParticles;

static const float pi = 3.14159265358979f;

// The dip spans 0.8 < U < 2.8. The cosine's magnitude is 1 at both ends and 0 in the middle, so
// the brightness joins the undimmed value without a jump. At U = 1.3 the angle is 0.75 pi, giving
// 0.707 * 0.92 + 0.08, about 0.73 of the brightness.
float shrineDip(float sinceFlash, float brightness, int finalVersion) {
    if (!finalVersion || !(std::fabs(sinceFlash - 1.8f) < 1.0f)) return brightness;
    return (std::fabs(std::cos(std::fabs(sinceFlash - 1.8f - 1.0f) * 0.5f * pi)) * 0.92f + 0.08f) *
           brightness;
}

// The light's ramp-in over the clock E (T at the start; |U - 1.9| for the
// final edition's fade-out).
static void rampLight(float E, float L[3]) {
    // Height leads and the horizontal parts follow: y grows over E = 0 to 0.5, x and z over 0.25
    // to 0.75. At E = 0.5 the height is complete while x and z are at half.
    if (E < 0.25f) L[0] = L[2] = 0.0f;
    if (E < 0.5f) L[1] *= 2.0f * E;
    if (E > 0.25f && E < 0.75f) {
        L[0] *= 2.0f * (E - 0.25f);
        L[2] *= 2.0f * (E - 0.25f);
    }
}

void shrineLight(float sinceStart, float sinceFlash, int finalVersion, float out[3]) {
    const float T = sinceStart;
    const float U = sinceFlash;
    float *L = out;
    // The final edition starts the orbit at a shifted angle. In both, x and z trace a circle of
    // radius 1.2325, one round in about 2.67 of T.
    float phase = finalVersion ? -0.4712374f : 0.0f;
    float a3 = -0.75f * T * pi + 2.57609777594363f + phase;
    L[0] = std::sin(a3) * 1.2325f;
    L[1] = std::sin(0.75f * T * pi) * 0.35f + 0.6f;
    L[2] = std::cos(a3) * 1.2325f;
    if (finalVersion) L[1] = std::sin(0.75f * T * pi) * 0.3f + 0.65f;
    rampLight(T, L);
    if (!finalVersion) return;
    // The same ramp runs backwards here because its clock is the distance to U = 1.9. It starts at
    // U = 1.15; at U = 1.4 the clock is 0.5, so x and z are halved and the height is still whole.
    if (U > 1.9f)
        L[0] = L[1] = L[2] = 0.05f;
    else if (U - 1.9f > -0.75f)
        rampLight(std::fabs(U - 1.9f), L);
}

static Camera shrineCamera(float T, float U) {
    Camera c = moskDefaultCamera(1.0f);
    float theta = T * pi;
    c.eye[0] = std::sin(0.225f * theta) * 1.35f;
    c.eye[1] = std::sin(0.25f * theta) * 0.15f + 0.6f - 0.25f;
    c.eye[2] = std::cos(0.225f * theta) * 1.35f;
    // The target is taken from the eye before the lift and the widening below, so it circles at
    // radius 0.675 while the eye ends up at 1.8 * 1.35 = 2.43. Moving those steps above this line
    // would change the view.
    c.target[0] = 0.5f * c.eye[0];
    c.target[1] = std::sin(0.45f * theta) * 0.15f + 0.5f * c.eye[1] + 0.05f;
    c.target[2] = 0.5f * c.eye[2];
    c.fov = 75.0f;
    c.nearClip = 0.03f;
    c.farClip = 200.0f;
    // Both lifts are squares counted from their own start, so they set in with no jump in position
    // or speed. At U = 2 the eye has risen by 0.3 and the target by 0.15.
    if (U > 1.0f) c.eye[1] += 0.3f * (U - 1.0f) * (U - 1.0f);
    if (U > 1.5f) c.target[1] += 0.6f * (U - 1.5f) * (U - 1.5f);
    // The orbit widens; the target keeps the narrower circle.
    c.eye[0] *= 1.8f;
    c.eye[2] *= 1.8f;
    return c;
}

ShrineView shrineView(float sinceStart, float sinceFlash, float brightness, int finalVersion) {
    const float T = sinceStart;
    const float U = sinceFlash;
    const float I = brightness;
    ShrineView v;
    v.I = shrineDip(U, I, finalVersion);
    v.camera = shrineCamera(T, U);
    // Flash strength: 1 at U = 0, gone by U = 1/3, and zero before the flash. Squaring makes it
    // drop quickly, so U = 1/6 leaves 0.25. It brightens the fog colour and pulls both fog ends
    // nearer, the far one from 85 to 45 at the peak.
    float k = U >= 0.0f ? std::fmax(0.0f, 1.0f - 3.0f * U) : 0.0f;
    k *= k;
    v.fogColour[0] = 0.01f * v.I + k;
    v.fogColour[1] = 0.01f * v.I + 0.8f * k;
    // Blue takes the square of the flash again and dies away first, so the fog turns warmer as it
    // fades: at k = 0.25 the added parts are 0.25, 0.2 and about 0.044.
    v.fogColour[2] = 0.01f * v.I + 0.7f * k * k;
    v.fogColour[3] = 1.0f;
    v.farFogEnd = 85.0f - 40.0f * k;
    v.nearFogEnd = 6.25f - 2.0f * k * k;
    shrineLight(T, U, finalVersion, v.light);
    float brie = finalVersion ? v.I : 1.0f;
    v.brie = brie < 0.0f ? 0.0f : brie > 1.0f ? 1.0f : brie;
    return v;
}

// From U = 3 on the clock is U itself, which lies outside the range rippleHeight accepts, so the
// ground stays flat. The same holds for a negative U.
float rippleTime(float sinceFlash) {
    const float U = sinceFlash;
    return U >= 1.0f && U < 3.0f ? U - 1.0f : U;
}

float rippleHeight(float rippleClock, float x, float z) {
    const float w = rippleClock;
    if (!(w > 0.0f && w < 2.0f)) return 0.0f;
    // The ring is the band where x * x + z * z lies between 10 w - 2 and 10 w, so it moves outward
    // with the clock. At w = 0.5 that is a radius from about 1.73 to 2.24. The sine makes one full
    // wave across it, a crest outside and a trough inside, and is zero at both edges. The height
    // there is at most 0.045 and fades to nothing at w = 2.
    float K = 10.0f * w - (x * x + z * z);
    if (!(K > 0.0f && K < 2.0f)) return 0.0f;
    return std::sin(K * pi) * 0.06f * (2.0f - w) * 0.5f;
}

bool sparksShown(float sinceFlash, int finalVersion) {
    return !finalVersion || !(sinceFlash > 1.9f);
}

// Keeps no state between calls: positions follow from the light and the time alone. Entry 0 sits
// on the light itself, and the others fly out from it along their fixed directions.
void updateSparks(float lx, float ly, float lz, float sinceStart) {
    bool final = screenInfo.finalVersion != 0;
    SparkParticles &s = sparkParticles;
    s.positions[0] = lx;
    s.positions[1] = ly;
    s.positions[2] = lz;
    s.sizes[0] = 0.5f;
    if (final)
        for (int a = 0; a < 4; a++) s.colours[a] = 1.0f;
    // P is how far a spark travels before it starts again at the light. The final edition doubles
    // both distance and speed, so a trip takes 0.1 of T in either edition.
    float P = final ? 0.15f : 0.075f;
    float h = final ? sinceStart * 1.5f : sinceStart * 0.75f;
    const float light[3] = {lx, ly, lz};
    for (int i = 1; i < sparkCount; i++) {
        // The offset accumulates from spark to spark, so the loop order matters. With fifty sparks
        // h passes 70000, where neighbouring floats are 1/128 apart; that is coarse against P, so
        // changing the precision or the grouping of this sum would move the sparks.
        h = (float)(h + 59.257 * i);
        float m = std::fmod(h, P);
        for (int a = 0; a < 3; a++) s.positions[3 * i + a] = light[a] + sparkDirections[i][a] * m;
        s.sizes[i] = (1.0f - m / P) * 0.35f;
        if (!final) continue;
        float D = (float)(std::sin(0.7634 * i) * 0.475 + 0.525);
        float *c = s.colours + 4 * i;
        c[0] = 0.6f * D;
        c[1] = 0.6375f * D;
        c[2] = 0.675f * D;
        c[3] = 1.0f;
        // Every seventh spark pulses in size as it travels and has a quarter of the colour. The
        // dimmer its D, which runs from 0.05 to 1, the larger it may get; a plain size of 0.25
        // gives (1 - D) * 0.375.
        if (i % 7 == 0) {
            float size = s.sizes[i];
            s.sizes[i] =
                (float)((1.0f - D) * 1.5f * (std::sin(size * 2.0f * pi) * 0.5 + 0.5) * size);
            for (int a = 0; a < 3; a++) c[a] *= 0.25f;
        }
    }
}

// Lifts the ground field under the ripple ring and turns its sprites.
static void rippleField(float T, float U) {
    static_assert(shrineFieldCount % 4 == 0, "the field is handled four particles at a time");
    float w = rippleTime(U);
    // Only particles under the ring (0 < K < 2) leave the ground: four at a
    // time, K is worked out as rippleHeight does, and the sine is taken
    // only where a lane is under the ring.
    const __m128 tenW = _mm_set1_ps(10.0f * w), two = _mm_set1_ps(2.0f);
    for (int i = 0; i < shrineFieldCount; i += 4) {
        float *p = shrineField.positions + 3 * i;
        __m128 x, y, z;
        loadFourXyz(p, &x, &y, &z);
        __m128 K = _mm_sub_ps(tenW, _mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(z, z)));
        int ring =
            _mm_movemask_ps(_mm_and_ps(_mm_cmpgt_ps(K, _mm_setzero_ps()), _mm_cmplt_ps(K, two)));
        for (int a = 0; a < 4; a++) {
            float *q = p + 3 * a;
            // The height is written outright, zero included, so no lift from an earlier frame
            // remains. rippleHeight repeats the tests and has the last word: with w = 3 a lane can
            // pass the mask, yet the height is still 0.
            q[1] = ring >> a & 1 ? rippleHeight(w, q[0], q[2]) : 0.0f;
        }
    }
    const __m128 common = _mm_set1_ps((float)std::sin(27.9741 * 10000.0));
    const __m128 turn = _mm_set1_ps(0.2f * T * pi);
    for (int i = 0; i < shrineFieldCount; i += 4) {
        // Lane n holds index i + n. Neighbouring particles differ by 0.628 in phase, so the wave
        // repeats about every ten of them, swinging by 0.35 around the shared offset.
        const __m128 fi = _mm_add_ps(_mm_set1_ps((float)i), _mm_setr_ps(0, 1, 2, 3));
        const __m128 wave = moskSin4(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.628f), fi), turn));
        _mm_storeu_ps(shrineField.rotations + i,
                      _mm_add_ps(_mm_mul_ps(wave, _mm_set1_ps(0.35f)), common));
    }
}

// The light reaching each field particle as its colour; a red above 1
// becomes a faint white.
static float *shadowField(const float L[3]) {
    // Reads the heights rippleField has just written. The array goes back to sceneShrine, which
    // frees it after the field is drawn.
    float *colours = moskParticleShadow(shrineField.positions, shrineFieldCount, pillarOccluders,
                                        pillarOccluderCount, L, 0.15f);
    for (int i = 0; i < shrineFieldCount; i++) {
        float *c = colours + 4 * i;
        if (c[0] > 1.0f) {
            c[0] = c[1] = c[2] = 1.0f;
            c[3] = 0.05f;
        }
    }
    return colours;
}

// Stone lit by the light l (in the mesh's own space) through the pillar
// programs.
static void drawStone(const Mesh *mesh, const float l[3], float brie) {
    // The program samples the stone with the filter and wrap the floor
    // leaves on it; set here, a run's first frame samples it so too.
    moskBindTexture(stoneTexture, 0);
    glDisable(GL_TEXTURE_2D);
    // No matrix is passed in, so these take the GL matrices current at this moment. The caller
    // must have its translation, rotation and scale in place before calling.
    moskCgSetMatrix(vs_pillar, "modelViewProj", CgModelViewProjection, CgIdentity);
    moskCgSetMatrix(vs_pillar, "textureMatrix", CgTextureMatrix, CgIdentity);
    moskCgSetMatrix(vs_pillar, "modelView", CgModelView, CgIdentity);
    moskCgSetMatrix(vs_pillar, "modelViewIT", CgModelView, CgInverseTranspose);
    moskCgSetTexture(ps_pillar, "texture1", stoneTexture->glName);
    moskCgSetTexture(ps_pillar, "normal", stoneNormalTexture->glName);
    moskCgSetTexture(ps_pillar, "envi", envi3Texture->glName);
    moskCgBegin(vs_pillar, ps_pillar);
    moskCgEnableTexture(ps_pillar, "texture1");
    moskCgEnableTexture(ps_pillar, "normal");
    moskCgEnableTexture(ps_pillar, "envi");
    moskCgSet3f(vs_pillar, "light", l[0], l[1], l[2]);
    moskCgSet1f(ps_pillar, "brie", brie);
    moskDrawMesh(mesh, 0);
    moskCgDisableTexture(ps_pillar, "texture1");
    moskCgDisableTexture(ps_pillar, "normal");
    moskCgEnd(true);
}

// Pillars with their shell, the centre object and the floor.
static void drawShrine(const ShrineView &v, bool final) {
    const float *L = v.light;
    moskSetFog(v.fogColour, 0.0f, v.nearFogEnd);
    glPushMatrix();
    glScalef(0.035f, 0.035f, 0.035f);
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    const float s = 28.571428571428573f;  // 1 / 0.035: the light in the pillars' space
    const float pillarLight[3] = {L[0] * s, L[1] * s, L[2] * s};
    drawStone(shrinePillarsMesh, pillarLight, v.brie);
    moskBindTexture(enviFooTexture, TexSphereMap);
    if (final) glColor3f(v.I, v.I, v.I);
    // The shell is the same pillar mesh, 2 % larger, blended over the stone already drawn.
    glScalef(1.02f, 1.02f, 1.02f);
    moskDrawMesh(shrinePillarsMesh, BlendAlpha | NoDepthTest);
    if (final) glColor3f(1.0f, 1.0f, 1.0f);
    glPopMatrix();
    glPushMatrix();
    glTranslatef(0.0f, -0.1f, 0.0f);
    glScalef(0.25f, 0.25f, 0.25f);
    const float centreLight[3] = {4.0f * L[0], 4.0f * L[1], 4.0f * L[2]};
    drawStone(shrineCentreMesh, centreLight, v.brie);
    // These transforms continue from those of the centre object, inside its scale of 0.25: the
    // floor lies at -0.1 - 0.0275 = -0.1275 and its factor of 150 amounts to 37.5.
    glTranslatef(0.0f, -0.11f, 0.0f);
    glColor4f(v.I, v.I, v.I, 1.0f);
    glScalef(150.0f, 1.0f, 150.0f);
    moskSetFog(v.fogColour, 0.0f, v.farFogEnd);
    moskBindTexture(stoneTexture, 0);
    moskDrawMesh(floorGridMesh, 0);
    glPopMatrix();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

// Fifty sparks swirling out of the light; the final edition draws them
// unfogged, coloured, and not at all after U = 1.9.
static void drawSparks(const ShrineView &v, float T, float U, bool final) {
    const float *L = v.light;
    if (final) moskSetFog(v.fogColour, 0.0f, 1000.0f);
    updateSparks(L[0], L[1], L[2], T);
    if (final) {
        // The near fog range is set before the early return, and fog is switched off only after
        // it, so later drawing finds fog enabled with this range whether or not sparks are drawn.
        moskSetFog(v.fogColour, 0.0f, v.nearFogEnd);
        if (!sparksShown(U, 1)) return;
        glDisable(GL_FOG);
    }
    moskDrawParticles(sparkParticles.positions, nullptr, sparkParticles.sizes,
                      final ? sparkParticles.colours : nullptr, sparkCount, &v.camera,
                      shrineSparkTexture, final ? 0.25f : 0.15f, final ? 0.5f : v.I,
                      ParticleSort | ParticleRotate, BlendAdd);
    if (final) glEnable(GL_FOG);
}

void sceneShrine(float sinceStart, float sinceFlash, float brightness) {
    const float T = sinceStart;
    const float U = sinceFlash;
    const float I = brightness;
    bool final = screenInfo.finalVersion != 0;
    ShrineView v = shrineView(T, U, I, final);
    moskSetCamera(&v.camera);
    moskFillScreen(v.fogColour, 0);
    // Must come before the shadow step, which takes the particle positions as its input.
    rippleField(T, U);
    float *shadow = shadowField(v.light);
    moskStepMark("shrine: fill, ripples, shadow");
    moskSetFog(v.fogColour, 0.0f, v.farFogEnd);
    drawSkyShells(T, 1.0f, v.I);
    moskStepMark("shrine: sky shells");
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    drawShrine(v, final);
    moskStepMark("shrine: stone");
    moskSetFog(v.fogColour, 0.0f, v.nearFogEnd);
    moskDrawParticles(shrineField.positions, shrineField.rotations, shrineField.sizes, shadow,
                      shrineFieldCount, &v.camera, shrineAtlas, 0.3f, v.I,
                      ParticleSort | ParticleRotate, BlendAlpha);
    moskStepMark("shrine: ground field");
    drawSparks(v, T, U, final);
    // The growth's own clock starts at 0 here, at the same U where the final edition stops its
    // sparks and holds its light constant. Its state changes are kept between a push and a pop.
    if (U > 1.9f) {
        moskPushState();
        drawGrowth(U - 1.9f, 1.25f * v.I, true, v.camera);
        moskPopState();
    }
    moskStepMark("shrine: sparks, growth");
    free(shadow);
}
