// The opening: a bending tunnel of 20,000 sprite particles (250 rings of
// 80) streaming toward the camera, a band of them carrying scrolling text;
// from x = 2.5 the particles gather one after another into a box whose
// text face reads as a panel, while a solid box grows around them.
#include <GL/gl.h>
#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "engine/stepclock.h"
#include "particles/draw.h"
#include "production/opening_tunnel.h"
#include "production/resources.h"
#include "production/scenes.h"

OpeningTunnelState openingTunnel;

void resetOpeningTunnel() { openingTunnel = OpeningTunnelState{}; }

namespace {

const double pi = 3.14159265358979323846;
const float pif = 3.14159265358979f;
enum { ringCount = 250, ringSize = 80 };
// First particle of the text band, and the one just after it.
enum { textFirst = 16245, textLines = 57, afterText = 19494 };

// What stays fixed for every particle: the place around the ring, and the
// lattice noise of each particle (the noise table is fixed after set-up)
// with the three terms the update takes from it, and the spread of the
// noise's depth term over all particles.
struct TunnelPlaces {
    bool ready;
    float ringSin[ringSize], ringCos[ringSize];
    int32_t noise[tunnelParticleCount];
    float sizeNoise[tunnelParticleCount];   // 0.0125 (n mod 64)
    float pushNoise[tunnelParticleCount];   // 32 - n mod 64
    float depthNoise[tunnelParticleCount];  // 0.0004 n
    float depthNoiseLow, depthNoiseHigh;
};
TunnelPlaces places;

void prepareNoiseTerms() {
    places.depthNoiseLow = places.depthNoiseHigh = 0.0004f * (float)places.noise[0];
    for (int i = 0; i < tunnelParticleCount; i++) {
        int32_t n = places.noise[i];
        places.sizeNoise[i] = 0.0125f * (float)(n % 64);
        places.pushNoise[i] = (float)(32 - n % 64);
        places.depthNoise[i] = 0.0004f * (float)n;
        places.depthNoiseLow = std::fmin(places.depthNoiseLow, places.depthNoise[i]);
        places.depthNoiseHigh = std::fmax(places.depthNoiseHigh, places.depthNoise[i]);
    }
}

void preparePlaces() {
    if (places.ready) return;
    for (int k = 0; k < ringSize; k++) {
        float theta = 2.0f * pif * (float)k / 80.0f;
        places.ringSin[k] = sinf(theta);
        places.ringCos[k] = cosf(theta);
    }
    for (int i = 0; i < tunnelParticleCount; i++) {
        int k = i % ringSize;
        float z0 = 0.3f * (float)(i / ringSize);
        places.noise[i] = valueNoise3((int32_t)(653641.0f * places.ringSin[k]) + 1000,
                                      (int32_t)(-717457.0f * places.ringCos[k]) + 1000,
                                      (int32_t)(36957.0f * z0) + 1000);
    }
    prepareNoiseTerms();
    places.ready = true;
}

// The parts of the bend that depend on time only, worked out once a frame.
struct Bend {
    double s93, s123, s75, xGain, s48, s49, yGain;
};

Bend bendAt(float x) {
    double s = ((double)x + 0.5) * pi;
    return {0.93 * s,
            1.23 * s,
            0.75 * s,
            std::sin(0.423 * s) + 3.0,
            0.48 * s,
            0.49 * s,
            std::sin(0.8134 * s) + 3.0};
}

void bendExact(const Bend &b, double zd, double *bx, double *by) {
    *bx = (std::sin(b.s93 + 0.0973 * zd) +
           std::sin(std::sin(b.s123 + 0.04569 * zd) + b.s75 + 0.0525 * zd)) *
          b.xGain;
    *by = (std::sin(0.1297 * zd + b.s48) +
           std::sin(std::sin(0.05724 * zd + b.s123) + b.s49 + 0.0989 * zd)) *
          b.yGain;
}

void bendBy(const Bend &b, float z, float *bx, float *by) {
    double x, y;
    bendExact(b, z, &x, &y);
    *bx = (float)x;
    *by = (float)y;
}

// The exact bend of this frame on a grid of depths first + j step over the
// span the rings cover (a quarter unit apart unless the span is huge).
enum { bendNodesMax = 1024 };
struct BendTable {
    double first, step;
    int count;
    double x[bendNodesMax], y[bendNodesMax];
};
BendTable bendTable;

void fillBendTable(const Bend &b, double low, double high) {
    BendTable &t = bendTable;
    double span = std::fmin(std::fmax(high - low, 0.0), 1e9);  // NaN gives 0
    t.step = std::fmax(0.25, span / (bendNodesMax - 4));
    t.first = low - t.step;
    t.count = (int)(span / t.step) + 4;
    for (int j = 0; j < t.count; j++) bendExact(b, t.first + j * t.step, &t.x[j], &t.y[j]);
}

// The bend over one ring: its particles lie at the ring's depth plus the
// noise's depth term, a span of under half a unit over which the bend is a
// slow curve. The cubic through the four grid points around the span stays
// within about 1e-6 units of it and costs no sines per particle.
struct RingBend {
    double centre, scale;  // t = (z - centre) scale, 0 ... 3 over the four points
    double x[4], y[4];     // coefficients of 1, t, t^2, t^3
};

// Powers of t of the cubic through f[0..3] at t = 0, 1, 2, 3.
void cubicThrough(const double *f, double *c) {
    double d1 = f[1] - f[0], d2 = f[2] - 2.0 * f[1] + f[0];
    double d3 = f[3] - 3.0 * f[2] + 3.0 * f[1] - f[0];
    c[0] = f[0];
    c[1] = d1 - 0.5 * d2 + d3 / 3.0;
    c[2] = 0.5 * (d2 - d3);
    c[3] = d3 / 6.0;
}

RingBend ringBend(float depth) {
    const BendTable &t = bendTable;
    double middle = (double)depth + 0.5 * (places.depthNoiseLow + places.depthNoiseHigh);
    // The span's middle falls between the second and the third point.
    double at = std::floor((middle - t.first) / t.step) - 1.0;
    int j = (int)std::fmin(std::fmax(at, 0.0), t.count - 4.0);
    RingBend rb;
    rb.centre = t.first + j * t.step;
    rb.scale = 1.0 / t.step;
    cubicThrough(t.x + j, rb.x);
    cubicThrough(t.y + j, rb.y);
    return rb;
}

// Sixteen image bytes from index at on, wrapping at the image's end.
__m128i sixteenBytes(int64_t at, int64_t cells) {
    if (at + 16 <= cells) return _mm_loadu_si128((const __m128i *)(tunnelImage + at));
    alignas(16) unsigned char bytes[16];
    for (int q = 0; q < 16; q++) bytes[q] = tunnelImage[(at + q) % cells];
    return _mm_load_si128((const __m128i *)bytes);
}

// Five copies of the grey image, each sliding up and down by up to four
// rows with its own phase, summed cell by cell: cell n adds image index
// (start + n) mod cells of every copy. Sixteen cells at a time, summed in
// 16 bits (5 x 255 fits).
void buildRowGrid(float x) {
    const int64_t w = tunnelImageWidth, cells = w * tunnelImageHeight;
    int64_t start[5];
    for (int c = 0; c < 5; c++) {
        int64_t mc = (int64_t)(std::sin(456.2387 * c + 0.85 * (double)x) * (double)w * 4.0);
        start[c] = (mc + 1000000) % cells;
    }
    int32_t *grid = tunnelRowGrid;
    const __m128i zero = _mm_setzero_si128();
    int64_t n = 0;
    for (; n + 16 <= cells; n += 16) {
        __m128i low = zero, high = zero;
        for (int c = 0; c < 5; c++) {
            int64_t at = start[c] + n;
            __m128i bytes = sixteenBytes(at < cells ? at : at - cells, cells);
            low = _mm_add_epi16(low, _mm_unpacklo_epi8(bytes, zero));
            high = _mm_add_epi16(high, _mm_unpackhi_epi8(bytes, zero));
        }
        _mm_storeu_si128((__m128i *)(grid + n), _mm_unpacklo_epi16(low, zero));
        _mm_storeu_si128((__m128i *)(grid + n + 4), _mm_unpackhi_epi16(low, zero));
        _mm_storeu_si128((__m128i *)(grid + n + 8), _mm_unpacklo_epi16(high, zero));
        _mm_storeu_si128((__m128i *)(grid + n + 12), _mm_unpackhi_epi16(high, zero));
    }
    for (; n < cells; n++) {
        int32_t sum = 0;
        for (int c = 0; c < 5; c++) sum += tunnelImage[(start[c] + n) % cells];
        grid[n] = sum;
    }
}

// Depth of ring r along the tunnel: streams toward the camera and repeats
// every 75 units.
float ringDepth(int r, float scroll) {
    float l = 0.3f * (float)r - scroll;
    if (l < 0.0f) l += 75.0f * truncf(1.0f - l / 75.0f);
    return l;
}

// The particle's place on the tunnel wall: radius of its place around the
// ring (three lobes turning with time), pushed in and out by the noise near
// the camera (push is (10 - depth) / 10 there, else 0), around the bent
// centre line.
inline void wallPosition(const RingBend &rb, float radius, float push, int k, float depth, int i,
                         float *p) {
    radius += places.pushNoise[i] * push * 0.05f;
    p[0] = radius * places.ringSin[k];
    p[1] = -radius * places.ringCos[k];
    p[2] = depth + places.depthNoise[i];
    double t = ((double)p[2] - rb.centre) * rb.scale;
    p[0] += (float)(((rb.x[3] * t + rb.x[2]) * t + rb.x[1]) * t + rb.x[0]);
    p[1] += (float)(((rb.y[3] * t + rb.y[2]) * t + rb.y[1]) * t + rb.y[0]);
}

// Four bends of one ring at the depths z, as wallPosition works them out.
inline __m128d cubicAt(const double *c, __m128d t) {
    __m128d v = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(c[3]), t), _mm_set1_pd(c[2]));
    v = _mm_add_pd(_mm_mul_pd(v, t), _mm_set1_pd(c[1]));
    return _mm_add_pd(_mm_mul_pd(v, t), _mm_set1_pd(c[0]));
}

inline void fourBends(const RingBend &rb, __m128 z, __m128 *bx, __m128 *by) {
    const __m128d centre = _mm_set1_pd(rb.centre), scale = _mm_set1_pd(rb.scale);
    __m128d low = _mm_mul_pd(_mm_sub_pd(_mm_cvtps_pd(z), centre), scale);
    __m128d high = _mm_mul_pd(_mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(z, z)), centre), scale);
    *bx = _mm_movelh_ps(_mm_cvtpd_ps(cubicAt(rb.x, low)), _mm_cvtpd_ps(cubicAt(rb.x, high)));
    *by = _mm_movelh_ps(_mm_cvtpd_ps(cubicAt(rb.y, low)), _mm_cvtpd_ps(cubicAt(rb.y, high)));
}

// Four particles' x, y and z written as x y z x y z ...
inline void storeFourXyz(__m128 x, __m128 y, __m128 z, float *p) {
    __m128 xy01 = _mm_unpacklo_ps(x, y), xy23 = _mm_unpackhi_ps(x, y);
    __m128 z0x1 = _mm_shuffle_ps(z, x, _MM_SHUFFLE(1, 1, 0, 0));
    __m128 y1z1 = _mm_shuffle_ps(y, z, _MM_SHUFFLE(1, 1, 1, 1));
    __m128 z2x3 = _mm_shuffle_ps(z, x, _MM_SHUFFLE(3, 3, 2, 2));
    __m128 y3z3 = _mm_shuffle_ps(y, z, _MM_SHUFFLE(3, 3, 3, 3));
    _mm_storeu_ps(p, _mm_shuffle_ps(xy01, z0x1, _MM_SHUFFLE(2, 0, 1, 0)));
    _mm_storeu_ps(p + 4, _mm_shuffle_ps(y1z1, xy23, _MM_SHUFFLE(1, 0, 2, 0)));
    _mm_storeu_ps(p + 8, _mm_shuffle_ps(z2x3, y3z3, _MM_SHUFFLE(2, 0, 2, 0)));
}

// A ring wholly on the wall: wallPosition four particles at a time, with
// the same operations in each lane.
void wallRing(const RingBend &rb, const float *radius, float push, float depth, int first) {
    const __m128 pushBy = _mm_set1_ps(push), share = _mm_set1_ps(0.05f);
    const __m128 depths = _mm_set1_ps(depth), sign = _mm_set1_ps(-0.0f);
    for (int k = 0; k < ringSize; k += 4) {
        int i = first + k;
        __m128 noise = _mm_mul_ps(_mm_loadu_ps(places.pushNoise + i), pushBy);
        __m128 r = _mm_add_ps(_mm_loadu_ps(radius + k), _mm_mul_ps(noise, share));
        __m128 x = _mm_mul_ps(r, _mm_loadu_ps(places.ringSin + k));
        __m128 y = _mm_mul_ps(_mm_xor_ps(r, sign), _mm_loadu_ps(places.ringCos + k));
        __m128 z = _mm_add_ps(depths, _mm_loadu_ps(places.depthNoise + i));
        __m128 bx, by;
        fourBends(rb, z, &bx, &by);
        storeFourXyz(_mm_add_ps(x, bx), _mm_add_ps(y, by), z, openingTunnel.positions + 3 * i);
    }
}

// A ring wholly gathering: each particle moves the share m of the way from
// where it was toward its target, m = min(gather - 0.000025 i, 1) > 0,
// four particles (twelve floats) at a time.
void gatherRing(float gather, int first) {
    float *p = openingTunnel.positions + 3 * first;
    const float *target = tunnelParticles.targets + 3 * first;
    const __m128 step = _mm_set1_ps(0.000025f), one = _mm_set1_ps(1.0f);
    for (int k = 0; k < ringSize; k += 4, p += 12, target += 12) {
        int i = first + k;
        __m128 numbers = _mm_cvtepi32_ps(_mm_setr_epi32(i, i + 1, i + 2, i + 3));
        __m128 m = _mm_min_ps(_mm_sub_ps(_mm_set1_ps(gather), _mm_mul_ps(step, numbers)), one);
        const __m128 share[3] = {_mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 0, 0, 0)),
                                 _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 2, 1, 1)),
                                 _mm_shuffle_ps(m, m, _MM_SHUFFLE(3, 3, 3, 2))};
        for (int q = 0; q < 3; q++) {
            __m128 from = _mm_loadu_ps(p + 4 * q), to = _mm_loadu_ps(target + 4 * q);
            _mm_storeu_ps(p + 4 * q, _mm_add_ps(from, _mm_mul_ps(share[q], _mm_sub_ps(to, from))));
        }
    }
}

// Sprite sizes of a ring: (depth - noise term) 30 / 250, kept within 0 ... 1.
void ringSizes(float depth, int first) {
    const __m128 depths = _mm_set1_ps(depth), zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    for (int k = 0; k < ringSize; k += 4) {
        int i = first + k;
        __m128 size =
            _mm_mul_ps(_mm_sub_ps(depths, _mm_loadu_ps(places.sizeNoise + i)), _mm_set1_ps(30.0f));
        size = _mm_div_ps(size, _mm_set1_ps(250.0f));
        // max gives 0 for NaN, as fmax does.
        _mm_storeu_ps(tunnelParticles.sizes + i, _mm_min_ps(_mm_max_ps(size, zero), one));
    }
}

// s^3 of the growing box, s = min(1.75 g, 1); 0 while there is no box.
float boxCube(float x) {
    float g = 2.0f * x - 5.0f;
    if (!(g > 0.5f)) return 0.0f;
    float s = std::fmin(1.75f * g, 1.0f);
    return s * s * s;
}

void drawTunnelBox(float x) {
    float s3 = boxCube(x), scale = 20.0f * s3;
    if (s3 <= 0.0f) return;
    glPushMatrix();
    glScalef(scale, scale, scale);
    glTranslatef(0.0f, 0.0f, 1.0f - 2.0f * s3);
    glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
    const float turns[4] = {270.0f, 180.0f, 90.0f, 0.0f};
    for (float turn : turns) {
        glPushMatrix();
        if (turn != 0.0f) glRotatef(turn, 1.0f, 0.0f, 0.0f);
        glTranslatef(0.0f, 0.0f, 1.0f);
        glTranslatef(-0.5f, -0.5f, -0.5f);
        glScalef(0.01979978f, 0.01979978f, 0.01979978f);
        moskDrawMesh(panelMeshA, 0);
        glPopMatrix();
    }
    glPopMatrix();
}

}  // namespace

void tunnelBend(float depth, float sceneTime, float *bx, float *by) {
    bendBy(bendAt(sceneTime), depth, bx, by);
}

void tunnelBackground(float sceneTime, float colour[4]) {
    const float x = sceneTime;
    float b = 0.25f * (float)std::sin(12.0 * pi * x) + 0.75f;
    colour[0] = 0.5f * (0.025f * b * b + 0.05f);
    colour[1] = 0.525f * (0.0325f * b * b + 0.065f);
    colour[2] = 0.55f * (0.05f * b + 0.075f);
    colour[3] = 1.0f;
    if (x > 3.125f) {
        float q = 4.0f * (x - 3.125f), p = std::fmin(q * q * q, 1.0f);
        colour[0] += 0.5f * p;
        colour[1] += 0.75f * p;
        colour[2] += p;
    }
}

Camera tunnelCamera(float sceneTime) {
    const float x = sceneTime;
    float a = 0.45f * (float)std::sin(4.0 * pi * x) + 0.55f;
    float b = 0.25f * (float)std::sin(12.0 * pi * x) + 0.75f;
    float d = x >= 2.0f ? (x - 2.0f) * (x - 2.0f) : 0.0f;
    Camera c = moskDefaultCamera(0.0f);
    c.nearClip = 0.03f;
    c.farClip = 1000.0f;
    float ez = 0.75f * a * (12.0f - 20.0f * (float)std::sin(0.2 * pi * x)) - 5.0f;
    c.eye[0] = 0.5f * (float)std::sin(0.5 * pi * x);
    c.eye[1] = 0.5f * (float)std::sin(0.3 * pi * x) - 2.0f * d;
    c.eye[2] = ez;
    c.target[0] = (float)std::sin(0.5 * pi * x);
    c.target[1] = 0.5f - std::fmod(0.25f * x, 1.0f) + (float)std::sin(0.15 * pi * x) - 0.75f * d;
    c.target[2] = ez + 10.0f;
    c.fov = 10.0f * a + (55.0f - b) + 10.0f * d;
    float bx, by;
    tunnelBend(c.eye[2], x, &bx, &by);
    c.eye[0] += bx;
    c.eye[1] += by;
    tunnelBend(c.target[2], x, &bx, &by);
    c.target[0] += bx;
    c.target[1] += by;
    return c;
}

float tunnelGatherAmount(float gather, int particle) {
    float m = gather - 0.000025f * (float)particle;
    return m > 0.0f ? std::fmin(m, 1.0f) : 0.0f;
}

float tunnelBoxScale(float sceneTime) { return 20.0f * boxCube(sceneTime); }

int tunnelSpriteRow(int32_t gridValue) {
    int row = gridValue >> 6;
    return row > 7 ? 7 : row;
}

int tunnelTextValue(int scroll, int line, int column) {
    const int64_t w = textImageWidth, h = textImageHeight;
    int64_t index = w * (h - (int64_t)line * h / textLines) + scroll + 137 - column;
    return index >= 0 && index < w * h ? textImage[index] : 0;
}

int tunnelTextScroll(float sceneTime) { return (int)(1000.0f * sceneTime) % textImageWidth; }

void updateTunnelParticles(float sceneTime, float scroll, float gather) {
    const float x = sceneTime;
    preparePlaces();
    buildRowGrid(x);
    float radius[ringSize];
    int column[ringSize];
    const int w = tunnelImageWidth, h = tunnelImageHeight;
    for (int k = 0; k < ringSize; k++) {
        radius[k] = 0.95f * sinf(2.0f * pif * x + 6.0f * pif * (float)k / 80.0f) + 2.5f;
        column[k] = k * w / ringSize;
    }
    TunnelParticles &tp = tunnelParticles;
    std::fill(tp.colours, tp.colours + 3 * tunnelParticleCount, 1.0f);
    float depths[ringCount];
    double low = INFINITY, high = -INFINITY;
    for (int r = 0; r < ringCount; r++) {
        depths[r] = ringDepth(r, scroll);
        low = std::fmin(low, (double)depths[r] + places.depthNoiseLow);
        high = std::fmax(high, (double)depths[r] + places.depthNoiseHigh);
    }
    // Once the last particle has left the wall, no ring needs the bend.
    if (!(tunnelGatherAmount(gather, tunnelParticleCount - 1) > 0.0f))
        fillBendTable(bendAt(x), low, high);
    for (int r = 0; r < ringCount; r++) {
        const int first = ringSize * r;
        float depth = depths[r];
        float push = depth < 10.0f ? (10.0f - depth) / 10.0f : 0.0f;
        ringSizes(depth, first);
        // Gathering runs in particle order: the ring's first particle is the
        // first to leave the wall, its last the last.
        if (!(tunnelGatherAmount(gather, first) > 0.0f)) {
            wallRing(ringBend(depth), radius, push, depth, first);
        } else if (tunnelGatherAmount(gather, first + ringSize - 1) > 0.0f) {
            gatherRing(gather, first);
        } else {
            RingBend rb = ringBend(depth);
            for (int k = 0; k < ringSize; k++) {
                int i = first + k;
                float *p = openingTunnel.positions + 3 * i;
                float m = tunnelGatherAmount(gather, i);
                if (m > 0.0f) {
                    const float *target = tp.targets + 3 * i;
                    for (int a = 0; a < 3; a++) p[a] += m * (target[a] - p[a]);
                } else {
                    wallPosition(rb, radius[k], push, k, depth, i, p);
                }
            }
        }
        const int32_t *gridRow = tunnelRowGrid + w * (r % h);
        for (int k = 0; k < ringSize; k++) tp.rows[first + k] = tunnelSpriteRow(gridRow[column[k]]);
    }
}

void printTunnelText(float sceneTime) {
    TunnelParticles &tp = tunnelParticles;
    int f = tunnelTextScroll(sceneTime);
    for (int l = 0; l < textLines; l++) {
        for (int m = 0; m < textLines; m++) {
            int p = textFirst + textLines * l + m;
            float v = (float)tunnelTextValue(f, l, m) / 96.0f;
            tp.colours[3 * p] = tp.colours[3 * p + 1] = tp.colours[3 * p + 2] = v;
            if (v > 0.0f) tp.sizes[p] = v;
        }
    }
    tp.sizes[afterText] *= 0.25f;
}

void sceneOpeningTunnel(float sceneTime, float brightness, int) {
    const float x = sceneTime;
    float background[4];
    tunnelBackground(x, background);
    glPushMatrix();
    Camera camera = tunnelCamera(x);
    moskSetCamera(&camera);
    moskFillScreen(background, 0);
    moskSetFog(background, 0.0f, 30.0f);
    updateTunnelParticles(x, 25.0f * pif * x, 2.0f * x - 5.0f);
    printTunnelText(x);
    moskStepMark("opening: fill, particles, text");
    moskBindTexturePair(sentinelTexture, 0, uvtest_envi, TexSphereMap, BlendMultiply);
    drawTunnelBox(x);
    moskStepMark("opening: box");
    TunnelParticles &tp = tunnelParticles;
    const float *positions = openingTunnel.positions;
    moskComputeFade(tunnelWallSheet, positions, tp.fade, tunnelParticleCount, &camera, 1.0f);
    moskDrawSpriteParticles(tunnelWallSheet, positions, nullptr, tp.sizes, tp.colours,
                            tunnelParticleCount, &camera, tp.fade, tp.rows, 0.6f, brightness,
                            SpriteSort | SpriteRotate | SpriteKeep, BlendAlpha);
    moskStepMark("opening: wall sprites");
    glPopMatrix();
}
