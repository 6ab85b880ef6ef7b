// Flight through a ring-lined tube with a strand bundle ahead of the camera;
// the rings burst and a craft grows out of the strands. Everything is a
// function of the scene time x; nothing is kept between frames.
#include "production/scene_tunnel_flight.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/mosk.h"
#include "engine/sincos4.h"
#include "particles/draw.h"
#include "production/drifting_dust.h"
#include "production/explosion.h"
#include "production/resources.h"
#include "production/scenes.h"

static const float pi = 3.14159265358979f;
// The extern declaration in the header gives this constant external linkage; without it, a const
// at namespace scope would be visible in this file only.
const float tunnelBurstTime = 4.95f;
// The orbiting camera, the pulse decay and the fog opening begin here.
static const float orbitTime = 3.7f;
// The craft appears here, and the strand spread E starts to fall at the same time.
static const float craftTime = 5.2f;
// From here the pulse rises and the fog closes in, reaching P = 1 and F = 0 an eighth later, at x
// = 6.7.
static const float closingTime = 6.575f;

static float clampf(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// Pulse and sideways swing of the first phase, from the swing test e.
static void swingValues(float x, TunnelFlightValues &v) {
    // The test is reached when 50 d * d * d is at least 5, so at d of about 0.46. From there the
    // swing is e itself and the pulse is cut to zero.
    if (v.e >= 0.0f) {
        v.W = v.e;
        v.P = 0.0f;
        return;
    }
    // Below the test, e from -5 to 0 becomes 0 to 1, and anything lower gives no swing or pulse at
    // all. The square eases the rise: e = -2.5 gives c = 0.5 and q = 0.75. The swing then bounces
    // eight times per unit of x, with a small sawtooth on top.
    float c = clampf((v.e + 5.0f) / 5.0f, 0.0f, 1.0f);
    float q = 1.0f - (1.0f - c) * (1.0f - c);
    v.P = q;
    v.W = 2.0f * q * (fabsf(cosf(8.0f * pi * x)) + 0.05f * q * fmodf(16.0f * q, 1.0f));
}

static void burstValues(float x, TunnelFlightValues &v) {
    v.U = v.D = v.B = 0.0f;
    v.base = (int)(32.0f * x);
    if (x < tunnelBurstTime) return;
    float u = x - tunnelBurstTime;
    v.U = u * u * u * u + 5.0f * u * u;
    v.D = 2.0f * v.U;
    // The window stays where the burst began: 32 x at the burst time.
    v.base = (int)(32.0f * tunnelBurstTime);
    // The flash climbs until D = 1/16, where b is 1 and both formulas agree, then falls more
    // slowly to zero at D = 1.0625, about a third of a unit after the burst. The squared value
    // peaks at B = 6. At u = 0.1, D is about 0.1, b about 0.96 and B about 5.6.
    float b = 16.0f * v.D;
    if (b > 1.0f) b = 1.0625f - 0.0625f * b;
    b = fmaxf(b, 0.0f);
    v.B = 6.0f * b * b;
}

// Zero before the craft appears, a tenth at x = 5.2, full at 6.4, then a
// slight shrink.
static float craftSize(float x) {
    float V = 0.0f, w = 1.0f;
    if (x >= craftTime) {
        float s = 0.75f * (x - 6.4f);
        V = 1.0f + fminf(0.0f, fmaxf(-1.0f, s));
        // w falls from 1 once x passes 6.4 and its fourth power drives the shrink, which cannot go
        // below 0.875. At x = 6.7, s is 0.225 and w 0.775, so the size is about 0.92.
        w = fmaxf(0.0f, 1.0f - fmaxf(s, 0.0f));
    }
    return V * (1.0f - 0.125f * (1.0f - w * w * w * w));
}

TunnelFlightValues tunnelFlightValues(float sceneTime) {
    const float x = sceneTime;
    TunnelFlightValues v;
    v.d = sinf(pi * x * 0.5f);
    v.e = 50.0f * v.d * v.d * v.d - 5.0f;
    // These defaults hold wherever no branch below applies, from x = 3.95 to 6.575: no swing, no
    // pulse and fully open fog.
    v.W = 0.0f;
    v.P = 0.0f;
    v.F = 1.0f;
    v.k = 0.0f;
    if (x < orbitTime) {
        swingValues(x, v);
    } else if (x < 3.95f) {
        // Runs over a quarter unit, so the factor of 4 takes the pulse from 1 to 0 and the fog
        // from closed to open exactly by x = 3.95, where the defaults take over.
        float p = 1.0f - 4.0f * (x - orbitTime);
        v.P = p * p;
        v.F = 4.0f * (x - orbitTime);
    } else if (x >= closingTime) {
        float p = 8.0f * (x - closingTime);
        v.P = p * p;
        v.F = 1.0f - 8.0f * (x - closingTime);
    }
    if (x >= orbitTime) v.k = 0.1f * (x - orbitTime);
    // Must follow the branches above, since the shake grows with the square of the pulse they
    // chose.
    v.A = 0.2f * v.P * v.P;
    burstValues(x, v);
    // Stays at 0.75, then drops to zero in a straight line over one unit, reaching it at x = 6.2.
    // strandPlace uses it for the radius, length and brightness of the strands.
    v.E = x < craftTime ? 0.75f : 0.75f * fmaxf(0.0f, 1.0f - (x - craftTime));
    v.S = craftSize(x);
    return v;
}

static void setVector(float *out, float a, float b, float c) {
    out[0] = a;
    out[1] = b;
    out[2] = c;
}

Camera tunnelFlightCamera(float sceneTime, const TunnelFlightValues &values) {
    const float x = sceneTime;
    const TunnelFlightValues &v = values;
    Camera c = moskDefaultCamera(1.0f);
    c.nearClip = 0.03f;
    c.farClip = 1000.0f;
    // zoom runs from 0 to 1 and back once per unit of x, so the field of view moves between 54 and
    // 46 degrees. It also shifts the eye by up to 8 along the tunnel in the first phase.
    float zoom = 0.5f + 0.5f * sinf(pi * x + pi * x);
    c.fov = 54.0f - 8.0f * zoom;
    c.roll = 90.0f * x;
    if (x < orbitTime) {
        // The flight advances 32 units per unit of x. The fast sines multiplied by a are the shake
        // and vanish when there is no pulse.
        float s = sinf(pi * x), a = v.A;
        setVector(c.eye, 0.1f * s + 1.3f + v.W + a * sinf(pi * x * 19.7f * 3.0f),
                  0.5f * s + a * sinf(pi * x * 21.7f * 3.0f), 8.0f * zoom + 32.0f * x);
        setVector(c.target,
                  2.0f * (0.5f - 0.5f * sinf(pi * (1.0f - v.P))) + 0.5f * v.W + 2.0f +
                      a * sinf(pi * x * 13.3f * 3.0f),
                  c.eye[1] + a * sinf(pi * x * 17.7f * 3.0f), c.eye[2] + 10.0f);
    } else {
        float k = v.k;
        // The eye now circles the tunnel's axis in growing loops, while the target stays on the
        // axis near 32 x + 20, where the orb, the craft and the strand front are placed.
        setVector(c.eye, 2.0f * (k + 0.2f) * sinf(pi * x * 0.65f) * (1.1f * 2.0f * k + 3.0f),
                  (k + 5.0f) * sinf(pi * x * 0.75f), 32.0f * x + cosf(pi * x * 0.65f) + 10.0f * k);
        setVector(c.target, 0.0f, 0.0f, 32.0f * x + 20.0f - 3.0f * k);
        c.fov += 2.0f * k;
        c.roll = 33.0f;
    }
    if (x >= tunnelBurstTime) {
        // The burst moves the eye forward and the target back, closing the distance between them
        // by 0.35 U.
        c.eye[2] += 0.15f * v.U;
        c.target[2] -= 0.2f * v.U;
    }
    return c;
}

// The flash warms the colour: with no pulse and B = 6, red goes from 0.27 to 0.39 while green
// falls from about 0.34 to 0.26. The fog end keeps a thousandth of its range at F = 0, so it stays
// above the fog start of zero.
void tunnelFlightBackground(float sceneTime, const TunnelFlightValues &values, float colour[4],
                            float *fogEnd) {
    const float x = sceneTime;
    const TunnelFlightValues &v = values;
    colour[0] = (0.2f + 0.2f * v.P) * (1.35f + 0.1f * v.B);
    colour[1] = (0.25f + 0.3f * v.P) * (1.35f - 0.05f * v.B);
    colour[2] = (0.3f + 0.4f * v.P) * (1.35f - 0.05f * v.B);
    colour[3] = 1.0f;
    *fogEnd = (95.0f + 50.9f * sinf(pi * x * 0.25f)) * (0.001f + 0.999f * v.F);
}

float tunnelWidth(float sceneTime) {
    if (sceneTime >= orbitTime) return 1.0f;
    // Held at 0 until x = 0.7, then squared so the narrowing begins gently. At x = 2.2, c is 0.5
    // and the width is about 1.92.
    float c = fmaxf(0.0f, (sceneTime - 0.7f) / 3.0f);
    return 2.0f - 0.33f * c * c;
}

RingPlacement tunnelRing(int ring, float sceneTime, const TunnelFlightValues &values) {
    const int i = ring;
    const float x = sceneTime;
    const TunnelFlightValues &v = values;
    RingPlacement r;
    float fi = (float)i;
    r.spin = 37.0f * fi + 45.0f * x;
    r.turn = 90.0f * fi + 8.0f * v.B;
    // At rest a ring lies at the z of its own number, one unit from its neighbours. After the
    // burst D pulls it back and the flash pushes it forward, and rings further from base lag more:
    // with D = 1 and B left aside, ring base + 10 ends up 2 units back.
    r.z = fi - v.D + 2.0f * v.B - 0.1f * fabsf((float)(i - v.base) * v.D);
    r.tilt = 25.0f * (v.D - 0.5f * v.B);
    // The axis depends on the ring number alone, so a ring tilts about the same axis from frame to
    // frame. It is never all zero: the first part vanishes only for even rings and the second only
    // for odd ones.
    setVector(r.axis, 0.2f * (float)(7 - (i + 3) % 14), 0.3f * (float)(3 - (i - 2) % 6),
              0.4f * (float)(2 - (i + 7) % 4));
    return r;
}

// The caller's array needs room for 25 entries. Strand 1 gives 200, 208 and so on up to 392, so
// the line ends at place 192, short of the last particle.
int strandLineParticles(int strand, int *indices) {
    int n = 0;
    for (int k = 0; k < strandLength; k += strandLineStep) indices[n++] = strandLength * strand + k;
    return n;
}

// Tube of 21 segments, rings and sphere, all with the tube's four textures.
static void drawTube(float x, const TunnelFlightValues &v) {
    moskBindTextures(sentinelT2Texture, 0, mech1TunnelTexture, 0, mech1TunnelTexture, 0,
                     uvtest_envi, TexSphereMap, CombineAddSigned, BlendAdd, CombineAddSigned);
    glPushMatrix();
    glRotatef(90.0f, 0.0f, -1.0f, 0.0f);
    glRotatef(180.0f, 0.0f, 0.0f, 1.0f);
    glScalef(30.0f, 15.0f, 15.0f);
    if (x < orbitTime) glScalef(1.0f, tunnelWidth(x), tunnelWidth(x));
    // Segments are 2 apart inside a scale of 30, so 60 units apart along the tunnel, and they stay
    // fixed while the camera flies through. The rings below move along with base instead.
    for (int i = -10; i <= 10; i++) {
        glPushMatrix();
        glTranslatef(2.0f * (float)i, 0.0f, 0.0f);
        moskDrawMesh(tubeSegmentMesh, CullFront);
        glPopMatrix();
    }
    glPopMatrix();
    for (int i = v.base - 4; i < v.base - 4 + tunnelRingCount; i++) {
        RingPlacement r = tunnelRing(i, x, v);
        glPushMatrix();
        glRotatef(r.spin, 0.0f, 0.0f, 1.0f);
        glRotatef(r.turn, 0.0f, 0.0f, 1.0f);
        glTranslatef(0.0f, 0.0f, r.z);
        // The tilt is innermost, so a ring tips about its own centre rather than about the
        // tunnel's origin.
        glRotatef(r.tilt, r.axis[0], r.axis[1], r.axis[2]);
        moskDrawMesh(ringMesh, 0);
        glPopMatrix();
    }
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, 32.0f * x + 20.0f);
    glScalef(1.5f, 1.5f, 1.5f);
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    moskDrawMesh(orbMesh, 0);
    glPopMatrix();
}

// The craft: beam, hull and two fins, drawn even while its size is zero.
static void drawCraft(float x, float S) {
    glColor3f(S * S, S * S, S * S);
    moskBindTextures(saha2Texture, 0, frameCopyTexture, TexSphereMap, saha2Texture, 0,
                     metalCraftTexture, TexSphereMap, BlendMultiply, CombineAddSigned,
                     BlendMultiply);
    // Width eases out while length follows the cube of S, so the craft starts as a flat disc and
    // lengthens later: S = 0.1 gives a width factor of 0.271 and a length factor of 0.001.
    float grow = 1.0f - (1.0f - S) * (1.0f - S) * (1.0f - S);
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, 32.0f * x + 20.0f);
    glRotatef(180.0f, 0.0f, 1.0f, 0.0f);
    glRotatef(1080.0f * x, 0.0f, 0.0f, -S * S * S);
    glScalef(0.25f, 0.25f, 0.25f);
    glScalef(grow, grow, S * S * S);
    glPushMatrix();
    glScalef(4.0f, 4.0f, 40.0f);
    // This step lies inside the scale of 40, so it moves the beam 40 craft units along its length.
    glTranslatef(0.0f, 0.0f, 1.0f);
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    moskDrawMesh(beamMesh, CullFront);
    glPopMatrix();
    moskDrawMesh(craftHullMesh, 0);
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, 1.0f);
    glScalef(1.35f, 1.35f, 1.0f);
    glRotatef(540.0f * x, 0.0f, 0.0f, -1.0f);
    moskDrawMesh(craftFinMesh, 0);
    glPopMatrix();
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, -8.0f);
    glScalef(1.125f, 1.125f, 1.75f);
    // Turns as fast as the hull but the opposite way, so this fin does not roll with it. The fin
    // before it turns in the hull's direction and adds half its speed.
    glRotatef(1080.0f * x, 0.0f, 0.0f, 1.0f);
    moskDrawMesh(craftFinMesh, 0);
    glPopMatrix();
    glPopMatrix();
}

// The terms of place k that all sixteen strands share.
struct StrandPlace {
    // Place as a fraction of the strand, k / 200: 0 at the root and 0.995 at the last particle.
    float s;
    float h;        // radius before the per-strand swirl
    float cosBend;  // 1 - g cos(psi)
    float sinBend;  // 1 - g sin(psi)
    float z[2];     // odd strands, even strands
    float glow[3];  // colour factors of the envelope along the strand
    float O;        // 0 at root and tip, 1 in the middle
    float size[2];  // odd strands, even strands
};

static StrandPlace strandPlace(int k, float x, const TunnelFlightValues &v) {
    StrandPlace p;
    const float fk = (float)k, s = fk / 200.0f, B = v.B, E = v.E;
    p.s = s;
    // Halves the radius near the root and lets it widen to the full value between s of about 0.13
    // and 0.29.
    float m = fmaxf(0.5f, fminf(1.0f, 2.0f * (1.0f - (1.0f - s) * (1.0f - s))));
    float r = 2.0f * (1.0f + v.P) * (1.0f + 3.0f * (1.0f - s) * B) * (0.99f * E + 0.01f) * s * m;
    p.h = r * (0.55f + 0.45f * sinf(s * pi * 0.5f)) * (0.951f + 0.049f * sinf(2.0f * fk * 0.01f));
    // Stays near zero while the strands are spread, 0.0156 at E = 0.75, and reaches 1 when E is 0.
    // Then the bend factors swing between 0 and 2 along the strand.
    float g = (1.0f - E) * (1.0f - E) * (1.0f - E);
    float psi = 0.05f * 2.0f * fk + 2.0f * s * x;
    p.cosBend = 1.0f - g * cosf(psi);
    p.sinBend = 1.0f - g * sinf(psi);
    float wave = sinf(4.0f * sinf(x) + 4.0f * s) + 1.1f;
    float front = 32.0f * x + 20.0f;
    // Strands trail back from the front. At E = 0.75 and without flash, the last place of an odd
    // strand is about 10 units behind its root and that of an even one about 8.4; at E = 0 these
    // lengths double.
    p.z[0] = front - 0.25f * (1.0f - 0.75f * (1.0f - s) * B) *
                         (wave + 0.045f * 3.0f * fk * (3.0f - 2.0f * E));
    p.z[1] = front - 0.5f * (wave + 0.045f * 1.25f * fk * (3.0f - 2.0f * E));
    float o = 2.0f * (1.0f - s * s);
    // Folding at 1 turns a falling curve into one that is zero at both ends; doubling and clamping
    // then gives a plateau from s = 0.5 to about 0.87. At s = 0.25, o goes from 1.875 to 0.125 and
    // O is 0.25.
    if (o > 1.0f) o = 2.0f - o;
    p.O = fminf(1.0f, fmaxf(0.0f, 2.0f * o));
    // With E at 0, g is 1 and G is 0, so the strands have gone black by x = 6.2.
    float G = 1.0f - g + 0.25f * E * s, flare = (1.0f - s) * B;
    p.glow[0] = p.O * (flare + 0.5f * B * B + 1.0f) * G;
    p.glow[1] = p.O * (flare + 0.325f * B * B * B + 1.0f) * G;
    p.glow[2] = p.O * (flare + 0.75f * B + 1.0f) * G;
    p.size[0] = 2.0f * (1.0f - s) * 0.85f;
    p.size[1] = 0.5f * (1.0f - s) * 0.85f;
    return p;
}

// The colour particle w starts from, before the envelopes.
static void strandBaseColour(int w, int even, float *c) {
    // The sine advances by half a period over the 200 particles of a strand, so its sign
    // alternates from strand to strand.
    float sigma = sinf(((float)w / 3200.0f) * 16.0f * pi);
    c[0] = 0.3f * (0.7f + 0.25f * sigma) + 0.7f;
    c[1] = 0.3f * (0.8f + 0.175f * sigma) + 0.7f;
    c[2] = 0.3f * (0.9f + 0.1f * sigma) + 0.7f;
    float a = 1.0f + 0.2f * sinf(0.05f * (float)w), b = 1.0f + 0.2f * cosf(0.05f * (float)w);
    c[0] *= a;
    c[1] *= a;
    c[2] *= b;
    if (even)
        for (int n = 0; n < 3; n++) c[n] *= 8.0f;
}

// The terms of strand j that all its places share.
struct StrandRoot {
    float rootX, rootY;  // 0.5 (cos, sin) of the root angle
    float cosPhi, sinPhi;
    float swayX, swayY;  // the s-weighted sway terms of rx and ry
};

static StrandRoot strandRoot(int j, float x) {
    StrandRoot r;
    // Roots are spaced 22.5 degrees apart around a circle. phi adds x * x / 16, so the strands
    // turn about the axis faster as time goes on.
    float fj = (float)j, rho = 2.0f * (fj * 0.0625f * pi), phi = x * 0.0625f * x + rho;
    r.rootX = 0.5f * cosf(rho);
    r.rootY = 0.5f * sinf(rho);
    r.cosPhi = cosf(phi);
    r.sinPhi = sinf(phi);
    r.swayX = cosf((0.4f * fj + x) * pi * 4.0f);
    r.swayY = sinf((0.32f * fj + x) * pi * 4.0f);
    return r;
}

// Every particle's base colour, which does not change with time, worked
// out on the first call.
struct StrandBaseColours {
    bool ready;
    float rgb[strandParticleCount][3];
};
// Static storage starts zeroed, so ready is false until baseColours has filled the table.
static StrandBaseColours strandBaseColours;

static const StrandBaseColours &baseColours() {
    StrandBaseColours &b = strandBaseColours;
    if (b.ready) return b;
    for (int w = 0; w < strandParticleCount; w++)
        strandBaseColour(w, (w / strandLength & 1) == 0, b.rgb[w]);
    b.ready = true;
    return b;
}

// The waves of strand j at each place, four places at a time: of rx, of ry
// and the circle the strand's swirl follows.
struct StrandWaves {
    // _mm_store_ps needs 16-byte aligned addresses, so the alignment of these arrays must stay.
    alignas(16) float rx[strandLength];
    alignas(16) float ry[strandLength];
    alignas(16) float cosAlpha[strandLength];
    alignas(16) float sinAlpha[strandLength];
};

static void strandWaves(int j, float x, float M, StrandWaves *out) {
    static_assert(strandLength % 4 == 0, "the places are taken four at a time");
    const float fj = (float)j;
    const __m128 sweep = _mm_set1_ps(15.0f * x), twist = _mm_set1_ps(2.0f * pi * x);
    for (int k = 0; k < strandLength; k += 4) {
        const __m128 twoK = _mm_mul_ps(_mm_set1_ps(2.0f),
                                       _mm_add_ps(_mm_set1_ps((float)k), _mm_setr_ps(0, 1, 2, 3)));
        const __m128 fk = _mm_mul_ps(twoK, _mm_set1_ps(0.5f));
        __m128 phase = _mm_sub_ps(_mm_mul_ps(twoK, _mm_set1_ps(0.015f)), sweep);
        _mm_store_ps(out->rx + k, moskSin4(_mm_add_ps(phase, _mm_set1_ps(0.21f * fj))));
        phase = _mm_sub_ps(_mm_mul_ps(twoK, _mm_set1_ps(0.013f)), sweep);
        _mm_store_ps(out->ry + k, moskCos4(_mm_add_ps(phase, _mm_set1_ps(0.17f * fj))));
        // The swirl angle grows along the strand by 0.05 M per place and makes one full turn per
        // unit of x; strands are offset by 0.3 from one another.
        const __m128 alpha = _mm_add_ps(
            _mm_add_ps(_mm_set1_ps(0.3f * fj), _mm_mul_ps(_mm_set1_ps(0.05f * M), fk)), twist);
        __m128 s, c;
        moskSinCos4(alpha, &s, &c);
        _mm_store_ps(out->cosAlpha + k, c);
        _mm_store_ps(out->sinAlpha + k, s);
    }
}

void strandParticles(float sceneTime, const TunnelFlightValues &values, float *positions,
                     float *sizes, float *colours) {
    const float x = sceneTime;
    const TunnelFlightValues &v = values;
    StrandPlace places[strandLength];
    for (int k = 0; k < strandLength; k++) places[k] = strandPlace(k, x, v);
    // Ranges from 0.01 to 0.5 and sets both the tightness and the radius of the swirl, so the two
    // grow and shrink together.
    const float M = 0.5f * (0.51f + 0.49f * sinf(x * pi * 0.5f));
    const StrandBaseColours &base = baseColours();
    StrandWaves waves;
    for (int j = 0; j < strandCount; j++) {
        const StrandRoot r = strandRoot(j, x);
        const int even = (j & 1) == 0;
        const float shrink = even ? 0.4f : 1.0f;
        strandWaves(j, x, M, &waves);
        for (int k = 0; k < strandLength; k++) {
            const StrandPlace &p = places[k];
            const int w = strandLength * j + k;
            const float fk = (float)k;
            float rx = p.h * (0.75f + 0.25f * waves.rx[k] + 2.0f * fk * 0.01f + p.s * r.swayX);
            float ry = p.h * (0.75f + 0.25f * waves.ry[k] + 2.0f * fk * 0.01f + p.s * r.swayY);
            float *pos = positions + 3 * w;
            pos[0] = (r.rootX + p.cosBend * r.cosPhi * rx) * shrink;
            pos[1] = (r.rootY + p.sinBend * r.sinPhi * ry) * shrink;
            // even is 0 or 1 and picks the matching entry of the two-element arrays in
            // StrandPlace.
            pos[2] = p.z[even];
            // Added after the shrink, so even strands swirl as widely as odd ones although the
            // rest of their cross-section is scaled by 0.4.
            pos[0] += 0.75f * M * waves.cosAlpha[k];
            pos[1] += 0.75f * M * waves.sinAlpha[k];
            float *c = colours + 3 * w;
            // glow already contains O, so the colour follows its square and fades hard towards
            // root and tip: O = 0.25 leaves 2.5 * 0.0625, about 0.16 of the middle's scale of 2.5
            // at 1.
            for (int n = 0; n < 3; n++) c[n] = base.rgb[w][n] * p.glow[n] * (2.5f * p.O);
            sizes[w] = p.size[even];
        }
    }
}

// Shared by drawStrands, which fills it, and drawStrandLines, which picks its vertices from it;
// the lines must therefore be drawn after strandParticles has run.
static float strandPositions[strandParticleCount * 3];
static float strandFade[strandParticleCount];
static int32_t strandRows[strandParticleCount];

static void drawStrandLines() {
    int indices[strandLength / strandLineStep + 1];
    glPushMatrix();
    glLineWidth(1.0f);
    for (int j = 0; j < strandCount; j++) {
        int n = strandLineParticles(j, indices);
        glPushMatrix();
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < n; i++) {
            glColor4f(0.425f, 0.37f, 0.35f, 1.0f);
            glVertex3fv(strandPositions + 3 * indices[i]);
        }
        glEnd();
        glPopMatrix();
    }
    glPopMatrix();
}

static void drawStrands(float x, const TunnelFlightValues &v, const Camera &camera) {
    static float sizes[strandParticleCount], colours[strandParticleCount * 3];
    strandParticles(x, v, strandPositions, sizes, colours);
    drawStrandLines();
    // Cleared before each draw, so the sprites start from zero in both arrays whatever an earlier
    // frame left there.
    memset(strandFade, 0, sizeof strandFade);
    memset(strandRows, 0, sizeof strandRows);
    moskDrawSpriteParticles(strandSheet, strandPositions, nullptr, sizes, colours,
                            strandParticleCount, &camera, strandFade, strandRows, 0.36f, 0.5f,
                            SpriteSort, BlendAlpha | NoDepthWrite);
}

// Four explosions where the burst began, two of them travelling with the
// camera, then the dust once the orbit has begun.
static void drawClosingElements(float x, const Camera &camera) {
    if (x >= tunnelBurstTime) {
        struct Blast {
            float start, z, drift;
            int mode;
            float sizeScale;
        };
        // The last two stay 20.5 and 20.25 ahead of 32 x at the burst time.
        const Blast blasts[4] = {{4.95f, 32.0f * x + 18.5f, 1.0f, 0, 0.5f},
                                 {4.965f, 32.0f * x + 18.25f, 0.9f, 1, 0.65f},
                                 {5.0125f, 178.9f, 1.0f, 0, 0.5f},
                                 {5.015f, 178.65f, 0.8f, 1, 0.65f}};
        // Every blast is passed on from the burst time, along with its own start and the current
        // x, even while x is still short of the later starts.
        for (const Blast &b : blasts) {
            const float position[3] = {0.0f, 0.0f, b.z}, drift[3] = {0.0f, 0.0f, b.drift};
            drawExplosion(b.start, 1.0f, x, camera, position, drift, b.mode, b.sizeScale, 1.0f, 0);
        }
    }
    if (x > orbitTime) {
        const float drift[3] = {0.0f, 0.0f, 24.0f}, box[3] = {0.3f, 0.3f, 1.0f};
        drawDriftingDust(x, camera, camera.eye, camera.target, drift, box, 1.0f);
    }
}

void sceneTunnelFlight(float sceneTime, int) {
    const float x = sceneTime;
    // Worked out once and handed to every step, so camera, rings, strands and craft agree on the
    // same instant.
    const TunnelFlightValues v = tunnelFlightValues(x);
    const Camera camera = tunnelFlightCamera(x, v);
    moskSetCamera(&camera);
    float background[4], fogEnd;
    tunnelFlightBackground(x, v, background, &fogEnd);
    moskFillScreen(background, 0);
    // The fog takes the colour the screen was just filled with, so distant geometry fades into the
    // background without an edge.
    moskSetFog(background, 0.0f, fogEnd);
    glPushMatrix();
    drawTube(x, v);
    drawCraft(x, v.S);
    // Strand sprites are blended without writing depth, so they come after the tube and the craft,
    // whose depth is then already in place.
    drawStrands(x, v, camera);
    glPopMatrix();
    drawClosingElements(x, camera);
}
