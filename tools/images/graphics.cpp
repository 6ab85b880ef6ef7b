// Graphic images: title screens, faces, data displays, flash images,
// splatters, bands, the grade, and the two data images of the opening.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "draw.h"
#include "makers.h"
#include "noise.h"
#include "text.h"
#include "tools/toolkit/random.h"

namespace {

// Full-screen pictures are stored 2:1 and shown at 16:9; shapes and text
// are widened by this factor so they look right on screen.
const float screenStretch = 2.0f / (16.0f / 9.0f);

const Col warmWhite = {0.92f, 0.87f, 0.8f};

// Coverage of an ellipse (centre, radii, rotation) at a point, anti-aliased
// over `aa` units.
float ellipseCover(float x, float y, float cx, float cy, float rx, float ry, float rot, float aa) {
    float c = std::cos(rot), s = std::sin(rot);
    float lx = (x - cx) * c + (y - cy) * s, ly = -(x - cx) * s + (y - cy) * c;
    float d = std::sqrt((lx / rx) * (lx / rx) + (ly / ry) * (ly / ry)) - 1;
    return 1 - smoothstep(-aa, aa, d * std::min(rx, ry));
}

float segmentDistance(float x, float y, float x0, float y0, float x1, float y1) {
    float dx = x1 - x0, dy = y1 - y0;
    float t = clamp01(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy));
    return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy));
}

// Splash of liquid: a lumpy core, spikes ending in droplets, loose drops.
void splat(Plane &p, float cx, float cy, float R, uint32_t seed, int spikes, int drops) {
    Rng rng = rngMake(seed);
    int reach = int(R * 3);
    for (int y = std::max(0, int(cy) - reach); y < std::min(p.h, int(cy) + reach); y++)
        for (int x = std::max(0, int(cx) - reach); x < std::min(p.w, int(cx) + reach); x++) {
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            float ang = std::atan2(dy, dx) + 3.14159265f;
            float edge = R * (0.75f + 0.5f * fbm(ang / 6.2831853f * 7, 0.5f, seed, 4, 7, 0));
            float cov = 1 - smoothstep(edge - 1.5f, edge + 1.5f, std::hypot(dx, dy));
            p.at(x, y) = std::max(p.at(x, y), cov);
        }
    for (int i = 0; i < spikes; i++) {
        float a = rngRange(rng, 0, 6.2831853f), len = R * rngRange(rng, 1.2f, 2.6f);
        float ex = cx + std::cos(a) * len, ey = cy + std::sin(a) * len;
        float wdt = R * rngRange(rng, 0.08f, 0.18f);
        for (int k = 0; k < 6; k++) {  // tapering stroke
            float t0 = k / 6.0f, t1 = (k + 1) / 6.0f;
            stampSegment(p, cx + (ex - cx) * t0, cy + (ey - cy) * t0, cx + (ex - cx) * t1,
                         cy + (ey - cy) * t1, wdt * (1 - 0.7f * t0), 1);
        }
        stampDisc(p, ex, ey, wdt * 0.9f, 1, 1);
    }
    for (int i = 0; i < drops; i++) {
        float a = rngRange(rng, 0, 6.2831853f), dist = R * rngRange(rng, 1.3f, 3.2f);
        stampDisc(p, cx + std::cos(a) * dist, cy + std::sin(a) * dist,
                  R * rngRange(rng, 0.03f, 0.12f), 1, 1);
    }
}

// Makes a picture's border fully black/transparent so clamped sprites do not smear.
void fadeBorder(Plane &p, float margin) {
    for (int y = 0; y < p.h; y++)
        for (int x = 0; x < p.w; x++) {
            float d =
                std::min(std::min(x + 0.5f, p.w - x - 0.5f), std::min(y + 0.5f, p.h - y - 0.5f));
            p.at(x, y) *= smoothstep(1.0f, margin, d);
        }
}

// One splash for `splatters`: centre and radius as fractions of the side.
struct SplatSpec {
    float x, y, radius;
    uint32_t seed;
    int spikes, drops;
};

// A square plane of splashes, its border faded over `margin` pixels.
Plane splatters(int side, std::initializer_list<SplatSpec> specs, float margin) {
    Plane p(side, side);
    for (const SplatSpec &k : specs)
        splat(p, side * k.x, side * k.y, side * k.radius, k.seed, k.spikes, k.drops);
    fadeBorder(p, margin);
    return p;
}

void radialBackground(Rgb &img, Col centre, Col edge) {
    forEachCentred(img.w, img.h, [&](int x, int y, float cx, float cy) {
        float dx = cx / (img.h * 0.5f * screenStretch);
        float dy = cy / (img.h * 0.5f);
        img.set(x, y, mixCol(centre, edge, smoothstep(0.0f, 1.6f, std::sqrt(dx * dx + dy * dy))));
    });
}

void paint(Rgb &img, const Plane &cover, Col colour) {
    for (int y = 0; y < img.h; y++)
        for (int x = 0; x < img.w; x++)
            img.set(x, y, mixCol(img.get(x, y), colour, clamp01(cover.at(x, y))));
}

}  // namespace

void makeTitleFinal(Rgb *out) {
    Rgb &img = out[0];
    int w = img.w, h = img.h;
    radialBackground(img, {0.06f, 0.045f, 0.035f}, {0.005f, 0.005f, 0.006f});
    Plane text(w, h);
    TextStyle big{"DejaVuSans-ExtraLight.ttf", h * 0.3f, screenStretch, h * 0.03f};
    drawText(text, big, "vessels", w * 0.5f, h * 0.55f, Align::Centre);
    TextStyle small{"DejaVuSans.ttf", h * 0.065f, screenStretch, h * 0.02f};
    drawText(text, small, "zrk", w * 0.5f, h * 0.72f, Align::Centre, 0.9f);
    float zw = textWidth(small, "zrk") * 0.5f + h * 0.05f;
    stampSegment(text, w * 0.5f - zw - h * 0.25f, h * 0.7f, w * 0.5f - zw, h * 0.7f, 1.2f, 0.5f);
    stampSegment(text, w * 0.5f + zw, h * 0.7f, w * 0.5f + zw + h * 0.25f, h * 0.7f, 1.2f, 0.5f);
    paint(img, text, warmWhite * 0.88f);
}

void makeTitleCompo(Rgb *out) {
    // The compo edition's plainer title: flat black, bold type, no rules.
    Rgb &img = out[0];
    int w = img.w, h = img.h;
    img = Rgb(w, h, {0.01f, 0.01f, 0.01f});
    Plane text(w, h);
    drawText(text, {"DejaVuSans-Bold.ttf", h * 0.2f, screenStretch, 0}, "vessels", w * 0.5f,
             h * 0.55f, Align::Centre);
    drawText(text, {"DejaVuSans-Bold.ttf", h * 0.06f, screenStretch, 0}, "zrk", w * 0.5f, h * 0.68f,
             Align::Centre);
    paint(img, text, grey(0.78f));
}

namespace {

// The sentinel's mask, light on dark. Angry: slanted sockets and brows, red eyes.
void face(Rgb &img, bool angry) {
    int w = img.w, h = img.h;
    const float aa = 0.006f;
    Col eyeColour = angry ? Col{1.0f, 0.16f, 0.07f} : Col{1.0f, 0.84f, 0.58f};
    forEachCentred(w, h, [&](int x, int y, float dx, float dy) {
        float X = dx / (h * 0.5f * screenStretch);
        float Y = dy / (h * 0.5f);
        float ax = std::fabs(X);
        float head = ellipseCover(X, Y, 0, 0.02f, 0.46f, 0.86f, 0, aa);
        float jaw = ellipseCover(X, Y, 0, 0.45f, 0.3f, 0.42f, 0, aa);
        head = std::max(head * (1 - smoothstep(0.4f, 0.6f, Y)), jaw);
        float r =
            std::sqrt((X / 0.46f) * (X / 0.46f) + ((Y - 0.02f) / 0.86f) * ((Y - 0.02f) / 0.86f));
        float rim = smoothstep(0.78f, 0.98f, r) * (1 - smoothstep(0.98f, 1.02f, r));
        float metal = fbm(X * 12, Y * 12, angry ? 4102 : 4101, 4);
        float surface = 0.22f + 0.22f * clamp01(0.8f - Y) + 0.12f * metal;
        float tilt = angry ? 0.38f : 0.1f;
        float socket = ellipseCover(ax, Y, 0.19f, -0.1f, 0.14f, angry ? 0.06f : 0.075f,
                                    angry ? tilt : -tilt, aa);
        float eyeD = std::hypot(ax - 0.19f, Y + 0.1f);
        float eye = socket * (std::exp(-eyeD * eyeD / (2 * 0.03f * 0.03f)) +
                              0.35f * std::exp(-eyeD * eyeD / (2 * 0.07f * 0.07f)));
        float browY = angry ? -0.2f - 0.18f * (ax - 0.05f) * 1.2f : -0.22f;
        float brow = 1 - smoothstep(0.012f, 0.02f,
                                    segmentDistance(ax, Y, 0.05f, angry ? -0.25f : -0.22f, 0.36f,
                                                    browY + (angry ? 0.0f : 0.0f)));
        float seam =
            (1 - smoothstep(0.003f, 0.008f, ax)) * (Y < -0.3f ? 1.0f : 0.0f) +
            (1 - smoothstep(0.003f, 0.008f, std::fabs(Y + 0.45f))) * (ax < 0.32f ? 1.0f : 0.0f);
        float nose = (1 - smoothstep(0.006f, 0.012f, segmentDistance(X, Y, 0, -0.02f, 0, 0.22f)));
        float mouthW = angry ? 0.16f : 0.12f;
        float mouth =
            1 - smoothstep(0.008f, 0.016f,
                           segmentDistance(ax, Y, 0, 0.44f, mouthW, angry ? 0.48f : 0.44f));
        float vents = 0;
        for (int k = 0; k < 3; k++)
            vents = std::max(vents, 1 - smoothstep(0.006f, 0.012f,
                                                   segmentDistance(ax, Y, 0.24f, 0.16f + k * 0.06f,
                                                                   0.34f, 0.14f + k * 0.06f)));
        // The middle socket, empty: the director zooms the mask into its
        // centre and adds it over the frame, so a dark centre keeps that
        // from washing the picture out; its lit rim shows on the way in.
        float middle = ellipseCover(X, Y, 0, -0.03f, 0.085f, 0.1f, 0, aa);
        float middleR = std::hypot(X / 0.085f, (Y + 0.03f) / 0.1f);
        float middleRim = smoothstep(0.8f, 1.0f, middleR) * (1 - smoothstep(1.0f, 1.3f, middleR));
        float v = head * (surface + 0.45f * rim + 0.25f * brow + 0.15f * nose * (1 - middle) +
                          0.3f * middleRim);
        v *= (1 - 0.9f * socket) * (1 - 0.93f * middle) * (1 - 0.85f * mouth) * (1 - 0.55f * seam) *
             (1 - 0.7f * vents);
        Col c = Col{0.78f, 0.7f, 0.62f} * v + eyeColour * clamp01(eye);
        img.set(x, y, c + grey(0.012f));
    });
}

}  // namespace

void makeFaceCalm(Rgb *out) { face(out[0], false); }
void makeFaceAngry(Rgb *out) { face(out[0], true); }

void makePictureOverlay(Rgb *out) {
    // A ritual vessel in a ring of ticks, with its own soft alpha.
    Rgb &img = out[0];
    int s = img.w;
    Plane lines(s, s);
    float c = s * 0.5f;
    stampRing(lines, c, c, s * 0.4f, 2.0f, 0.9f);
    stampRing(lines, c, c, s * 0.43f, 1.0f, 0.5f);
    for (int i = 0; i < 72; i++) {
        float a = i * 6.2831853f / 72, r0 = s * (i % 6 == 0 ? 0.36f : 0.38f);
        stampSegment(lines, c + std::cos(a) * r0, c + std::sin(a) * r0, c + std::cos(a) * s * 0.4f,
                     c + std::sin(a) * s * 0.4f, 1.2f, 0.7f);
    }
    // Vessel profile: foot, body, neck, lip; radius by height.
    auto radius = [](float t) {  // t = 0 at the lip, 1 at the foot
        float body = 0.16f * std::exp(-std::pow((t - 0.58f) / 0.22f, 2.0f));
        float neck = 0.045f + 0.02f * std::exp(-std::pow((t - 0.02f) / 0.05f, 2.0f));
        float foot = 0.06f * smoothstep(0.88f, 1.0f, t);
        return neck + body + foot;
    };
    Plane fill(s, s);
    const int steps = 60;
    for (int i = 0; i < steps; i++) {
        float t0 = float(i) / steps, t1 = float(i + 1) / steps;
        float y0 = s * (0.22f + 0.56f * t0), y1 = s * (0.22f + 0.56f * t1);
        for (int side = -1; side <= 1; side += 2)
            stampSegment(lines, c + side * radius(t0) * s, y0, c + side * radius(t1) * s, y1, 2.2f,
                         1.0f);
        stampRect(fill, c - radius(t0) * s, y0, c + radius(t0) * s, y1, 0.35f + 0.3f * (1 - t0));
    }
    stampSegment(lines, c - radius(0) * s, s * 0.22f, c + radius(0) * s, s * 0.22f, 2.2f, 1.0f);
    stampSegment(lines, c - radius(1) * s, s * 0.78f, c + radius(1) * s, s * 0.78f, 2.2f, 1.0f);
    Plane glow = lines;
    blurPlane(glow, 4, false);
    Plane alpha(s, s);
    forEachCentred(s, s, [&](int x, int y, float dx, float dy) {
        float v = std::max(std::max(lines.at(x, y), fill.at(x, y)), clamp01(1.5f * glow.at(x, y)));
        float halo = 0.25f * radialFalloff(dx, dy, s * 0.46f, 2);
        img.set(x, y, Col{1.0f, 0.9f, 0.74f} * clamp01(v + 0.4f * halo));
        alpha.at(x, y) = clamp01(v + halo);
    });
    fadeBorder(alpha, 8);
    out[1] = greyImage(alpha);
}

void makeDataReadout(Rgb *out) {
    // Added as thin strips stretched sideways: horizontal structure carries it.
    Rgb &img = out[0];
    int w = img.w, h = img.h;
    Plane p(w, h);
    Rng rng = rngMake(4201);
    for (int y = 0; y < h; y += 3) stampSegment(p, 0, y + 0.5f, float(w), y + 0.5f, 1, 0.07f);
    for (int x = 32; x < w; x += 64) stampSegment(p, x + 0.5f, 0, x + 0.5f, float(h), 1, 0.18f);
    TextStyle mono{"DejaVuSansMono.ttf", 11, 1, 0};
    const int rows = 24;
    for (int r = 0; r < rows; r++) {
        float y = (r + 0.5f) * h / rows;
        float len = rngRange(rng, 0.15f, 0.85f) * (w - 130);
        // Dim bars: the middle of the readout, stretched over the frame,
        // adds their level to the whole picture.
        stampRect(p, 70, y - 4, 70 + len, y + 4, rngRange(rng, 0.25f, 0.4f));
        stampSegment(p, 70 + len + 6, y - 6, 70 + len + 6, y + 6, 1.5f, 0.9f);
        char num[32];
        snprintf(num, sizeof num, "%05.3f", rngRange(rng, 0, 9.999f));
        drawText(p, mono, num, 6, y + 4, Align::Left, 0.85f);
        snprintf(num, sizeof num, "%03d", rngBelow(rng, 1000));
        drawText(p, mono, num, float(w - 6), y + 4, Align::Right, 0.7f);
    }
    // Centre scale: ticks of three lengths. The director magnifies the
    // centre row to the whole frame when the picture is darkest, so the
    // ticks sit half a step off it: there the readout adds only its ground.
    for (int y = 4; y < h; y += 8) {
        const float half = (y - 4) % 64 == 0 ? 40.0f : (y - 4) % 32 == 0 ? 24.0f : 10.0f;
        stampSegment(p, w * 0.5f - half, y + 0.5f, w * 0.5f + half, y + 0.5f, 1.2f, 0.8f);
    }
    img = rampImage(p, grey(0), Col{0.84f, 0.88f, 0.9f});
}

// About half: the echo the streak pass adds doubles the frame just before.
const Col dataGround{0.56f, 0.54f, 0.52f};

void makeDataGrid(Rgb *out) {
    // Multiplied over the whole frame: most of the time the director magnifies
    // it so far that only the centre shows, so the ground value is the
    // picture's exposure before the self-screen and self-multiply expand its
    // contrast; darker instrument lines show while the view zooms out.
    Rgb &img = out[0];
    int w = img.w, h = img.h;
    Plane ink(w, h);
    for (int x = 0; x < w; x += 32)
        stampSegment(ink, x + 0.5f, 0, x + 0.5f, float(h), 1, x % 128 == 0 ? 0.35f : 0.18f);
    for (int y = 0; y < h; y += 32)
        stampSegment(ink, 0, y + 0.5f, float(w), y + 0.5f, 1, y % 128 == 0 ? 0.35f : 0.18f);
    for (int y = 0; y < h; y += 2) stampSegment(ink, 0, y + 0.5f, float(w), y + 0.5f, 1, 0.04f);
    float cx = w * 0.5f, cy = h * 0.5f;
    stampRing(ink, cx, cy, h * 0.3f, 1.5f, 0.45f);
    stampRing(ink, cx, cy, h * 0.12f, 1.2f, 0.4f);
    stampSegment(ink, cx - h * 0.45f, cy, cx - 24, cy, 1.5f, 0.5f);
    stampSegment(ink, cx + 24, cy, cx + h * 0.45f, cy, 1.5f, 0.5f);
    stampSegment(ink, cx, cy - h * 0.4f, cx, cy - 24, 1.5f, 0.5f);
    stampSegment(ink, cx, cy + 24, cx, cy + h * 0.4f, 1.5f, 0.5f);
    TextStyle mono{"DejaVuSansMono.ttf", 14, screenStretch, 0};
    Rng rng = rngMake(4301);
    for (int x = 128; x < w; x += 128) {
        char num[16];
        snprintf(num, sizeof num, "%+04d", (x - w / 2) / 4);
        drawText(ink, mono, num, x + 4.0f, h - 8.0f, Align::Left, 0.55f);
    }
    for (int y = 128; y < h; y += 128) {
        char num[16];
        snprintf(num, sizeof num, "%.2f", rngRange(rng, 0, 1));
        drawText(ink, mono, num, 6, y - 4.0f, Align::Left, 0.55f);
    }
    float prev = 0;
    for (int x = 40; x < 360; x += 2) {  // trace of a signal in the lower left
        float v = h * 0.82f - 40 * std::sin(x * 0.05f) * std::exp(-(x - 40) / 300.0f) -
                  10 * (hash2(x, 0, 4302) - 0.5f);
        if (x > 40) stampSegment(ink, x - 2.0f, prev, float(x), v, 1.5f, 0.5f);
        prev = v;
    }
    for (int i = 0; i < 12; i++)  // bars at the right
        stampRect(ink, w - 200.0f + i * 14, h * 0.85f - rngRange(rng, 20, 110), w - 190.0f + i * 14,
                  h * 0.85f, 0.3f);
    forEachCentred(w, h, [&](int x, int y, float dx, float dy) {
        float clear = smoothstep(20, 28, std::hypot(dx, dy * screenStretch));
        float v = 1 - ink.at(x, y) * clear;
        img.set(x, y, dataGround * v);
    });
}

void makeGrade(Rgb *out) {
    Rgb &img = out[0];
    for (int y = 0; y < img.h; y++)
        for (int x = 0; x < img.w; x++) {
            float dx = (x + 0.5f) / img.w * 2 - 1, dy = (y + 0.5f) / img.h * 2 - 1;
            float r = std::sqrt(dx * dx * 0.9f + dy * dy);
            float vig = smoothstep(0.3f, 1.45f, r);
            img.set(x, y, mixCol(Col{1.0f, 0.99f, 0.97f}, Col{0.5f, 0.4f, 0.31f}, vig));
        }
}

void makeFlashBiblical(Rgb *out) {
    // Radiant figure: dark silhouette, halo, rays; its alpha covers all three.
    int s = out[0].w;
    Plane rays(s, s), figure(s, s), halo(s, s);
    float c = s * 0.5f, headY = s * 0.36f;
    for (int y = 0; y < s; y++)
        for (int x = 0; x < s; x++) {
            float dx = x + 0.5f - c, dy = y + 0.5f - headY;
            float ang = std::atan2(dy, dx);
            float d = std::hypot(dx, dy) / s;
            float spokes = std::pow(0.5f + 0.5f * std::cos(ang * 24), 6.0f) *
                           (0.6f + 0.4f * valueNoise(ang * 8 + 20, 0.5f, 4401));
            rays.at(x, y) = clamp01((0.7f * spokes + 0.5f * std::exp(-d * 6)) *
                                    (1 - smoothstep(0.15f, 0.48f, d)));
            float X = (x + 0.5f - c) / s, Y = (y + 0.5f) / s;
            float headC = ellipseCover(X, Y, 0, 0.36f, 0.045f, 0.055f, 0, 0.003f);
            float robeHalf = 0.05f + 0.2f * smoothstep(0.42f, 0.85f, Y);
            float robe = (Y > 0.41f && Y < 0.86f)
                             ? 1 - smoothstep(robeHalf - 0.004f, robeHalf + 0.004f, std::fabs(X))
                             : 0;
            float arms = 1 - smoothstep(0.012f, 0.02f,
                                        std::min(segmentDistance(X, Y, 0, 0.45f, -0.19f, 0.56f),
                                                 segmentDistance(X, Y, 0, 0.45f, 0.19f, 0.56f)));
            figure.at(x, y) = std::max(std::max(headC, robe * (Y < 0.86f ? 1.0f : 0.0f)),
                                       arms * (Y > 0.44f ? 1.0f : 0.0f));
        }
    stampRing(halo, c, headY, s * 0.085f, 4, 1);
    Plane rim = figure;
    blurPlane(rim, 3, false);
    for (int y = 0; y < s; y++)
        for (int x = 0; x < s; x++) {
            float edge = clamp01(rim.at(x, y) * (1 - figure.at(x, y)) * 3);
            Col light = Col{1.0f, 0.9f, 0.7f} * clamp01(rays.at(x, y) + halo.at(x, y) + edge);
            Col col = mixCol(light, Col{0.05f, 0.03f, 0.02f}, figure.at(x, y));
            out[0].set(x, y, col);
            out[1].at(x, y)[0] =
                clamp01(std::max(rays.at(x, y) + halo.at(x, y) + edge, figure.at(x, y)));
        }
    Plane a = redPlane(out[1]);
    fadeBorder(a, 12);
    out[1] = greyImage(a);
    Plane mask = a;  // colour black wherever alpha is gone
    for (int y = 0; y < s; y++)
        for (int x = 0; x < s; x++)
            if (mask.at(x, y) < 0.001f) out[0].set(x, y, grey(0));
}

void makeFlashMiddle(Rgb *out) {
    // Halo and cross: a great ring, a flared cross, fine concentric rings.
    int s = out[0].w;
    float c = s * 0.5f;
    Plane p(s, s);
    stampRing(p, c, c, s * 0.3f, 14, 1);
    stampRing(p, c, c, s * 0.36f, 2, 0.7f);
    stampRing(p, c, c, s * 0.22f, 2, 0.6f);
    forEachCentred(s, s, [&](int x, int y, float dx, float dy) {
        float X = std::fabs(dx) / s, Y = std::fabs(dy) / s;
        float armV = X < 0.03f + 0.06f * std::pow(Y / 0.44f, 3.0f) && Y < 0.44f ? 1.0f : 0.0f;
        float armH = Y < 0.03f + 0.06f * std::pow(X / 0.44f, 3.0f) && X < 0.44f ? 1.0f : 0.0f;
        p.at(x, y) = std::max(p.at(x, y), std::max(armV, armH));
    });
    blurPlane(p, 0.8f, false);  // anti-alias the arms
    for (int i = 0; i < 48; i++) {
        float a = i * 6.2831853f / 48;
        stampSegment(p, c + std::cos(a) * s * 0.37f, c + std::sin(a) * s * 0.37f,
                     c + std::cos(a) * s * 0.42f, c + std::sin(a) * s * 0.42f, 2, 0.8f);
    }
    Plane glow = p;
    blurPlane(glow, 10, false);
    Plane a(s, s);
    for (int y = 0; y < s; y++)
        for (int x = 0; x < s; x++) {
            float v = clamp01(p.at(x, y) + 0.8f * glow.at(x, y));
            out[0].set(x, y,
                       mixCol(Col{0.95f, 0.7f, 0.4f}, Col{1.0f, 0.97f, 0.9f}, p.at(x, y)) * v);
            a.at(x, y) = v;
        }
    fadeBorder(a, 12);
    out[1] = greyImage(a);
}

void makeFlashBlood(Rgb *out) {
    int s = out[0].w;
    Plane p = splatters(s,
                        {{0.5f, 0.5f, 0.16f, 4501, 14, 40},
                         {0.3f, 0.62f, 0.05f, 4502, 5, 10},
                         {0.68f, 0.33f, 0.04f, 4503, 4, 8}},
                        12);
    forEachUv(s, s, [&](int x, int y, float u, float v) {
        float shade = fbm(u * 10, v * 10, 4504, 4);
        Col col = mixCol(Col{0.45f, 0.01f, 0.02f}, Col{0.95f, 0.08f, 0.05f}, shade) * p.at(x, y);
        out[0].set(x, y, col);
    });
    out[1] = greyImage(p);
}

namespace {

// A soft vertical line 0.675 of the way across: the blast field shows a
// thin slice of the image around 0.5 + fmod(b, 1) - 0.825, so the line lies
// over the picture while b is 0 and slides off as b grows.
void band(Rgb &img, bool dark) {
    forEachCentred(img.w, img.h, [&](int x, int y, float dx, float) {
        float across = (dx - 0.175f * img.w) / 5.0f;
        float streak =
            0.8f + 0.2f * fbm(x * 0.25f, y * 16.0f / img.h, dark ? 4602 : 4601, 3, 0, 16);
        float v = std::exp(-0.5f * across * across) * streak;
        img.set(x, y, dark ? grey(1 - 0.9f * v) : grey(v));
    });
}

}  // namespace

void makeWhiteBand(Rgb *out) { band(out[0], false); }
void makeBlackBand(Rgb *out) { band(out[0], true); }

void makeLightSplatter(Rgb *out) {
    Plane p = splatters(out[0].w,
                        {{0.45f, 0.5f, 0.12f, 4701, 10, 30}, {0.7f, 0.7f, 0.05f, 4702, 6, 12}}, 10);
    out[0] = rampImage(p, grey(0), Col{0.78f, 0.72f, 0.64f});
}

void makeDarkSplatter(Rgb *out) {
    Plane p = splatters(
        out[0].w, {{0.5f, 0.45f, 0.13f, 4801, 12, 36}, {0.25f, 0.7f, 0.06f, 4802, 6, 10}}, 10);
    out[0] = rampImage(p, grey(0.97f), Col{0.26f, 0.18f, 0.13f});
}

void makeLensDirt(Rgb *out) {
    // Multiplied over the whole picture: mostly light, smudges and specks,
    // heavier toward the edges.
    Rgb &img = out[0];
    int w = img.w, h = img.h;
    Plane dirt(w, h);
    Rng rng = rngMake(4901);
    for (int i = 0; i < 60; i++)
        addGlow(dirt, rngRange(rng, 0, float(w)), rngRange(rng, 0, float(h)), rngRange(rng, 8, 40),
                rngRange(rng, 0.05f, 0.18f));
    Plane splats(w, h);
    for (int i = 0; i < 6; i++) {
        float x =
            rngUnit(rng) < 0.5f ? rngRange(rng, 0, w * 0.2f) : rngRange(rng, w * 0.8f, float(w));
        splat(splats, x, rngRange(rng, 0, float(h)), rngRange(rng, 8, 22), 4902 + i, 6, 12);
    }
    for (int i = 0; i < 400; i++)
        stampDisc(splats, rngRange(rng, 0, float(w)), rngRange(rng, 0, float(h)),
                  rngRange(rng, 0.5f, 2.0f), 0.5f, rngRange(rng, 0.3f, 0.8f));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            float dx = (x + 0.5f) / w * 2 - 1, dy = (y + 0.5f) / h * 2 - 1;
            float edge = smoothstep(0.5f, 1.4f, std::sqrt(dx * dx + dy * dy));
            float grime = fbm(x * 6.0f / w, y * 3.0f / h, 4910, 5);
            float dark = clamp01(dirt.at(x, y) + 0.35f * edge * grime + 0.6f * splats.at(x, y));
            img.set(x, y, mixCol(Col{0.98f, 0.97f, 0.95f}, Col{0.3f, 0.24f, 0.18f}, dark));
        }
}

void makeTunnelGrey(Rgb *out) {
    // Read as data: mean grey well below 90 of 255 so that the sprite rows
    // (five copies summed, / 64) use the whole 0..7 range without saturating.
    Rgb &img = out[0];
    Plane p(img.w, img.h);
    forEachUv(img.w, img.h, [&](int x, int y, float u, float v) {
        float base = std::pow(fbm(u * 6, v * 6, 5001, 5, 6), 2.5f);
        float veins = std::pow(ridged(u * 4, v * 4, 5002, 4, 4), 6.0f);
        p.at(x, y) = clamp01(0.05f + 0.9f * base + 0.55f * veins);
    });
    img = greyImage(p);
}

void makeTextStrip(Rgb *out) {
    // Read as (r + g + b/3) mod 256: an amber whose weighted sum stays at most
    // 0.86 * 255, so edges and compression ringing never wrap to bright values.
    Rgb &img = out[0];
    Plane text(img.w, img.h);
    TextStyle style{"DejaVuSansCondensed-Bold.ttf", img.h * 1.05f, 0.9f, 2};
    const struct {
        const char *word;
        float centre;
    } words[] = {{"zrk", 420}, {"vessels", 1300}, {"zrk", 2200}, {"vessels", 3050}, {"zrk", 3850}};
    for (const auto &wd : words)
        drawText(text, style, wd.word, wd.centre, img.h * 0.86f, Align::Centre);
    for (int y = 0; y < img.h; y++)
        for (int x = 0; x < img.w; x++) {
            float s = 0.86f * text.at(x, y);
            img.set(x, y, {0.5f * s, 0.4f * s, 0.3f * s});
        }
}

void makeSplash(Rgb *out) {
    Rgb &img = out[0];
    int w = img.w, h = img.h;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            float dx = (x + 0.5f - w * 0.5f) / w, dy = (y + 0.5f - h * 0.62f) / h;
            float glow = std::exp(-(dx * dx * 6 + dy * dy * 30));
            float band = std::exp(-std::pow((y + 0.5f - h * 0.62f) / 3.0f, 2.0f)) * 0.25f;
            img.set(x, y,
                    Col{0.03f, 0.025f, 0.022f} +
                        Col{0.42f, 0.3f, 0.18f} * (0.35f * glow + band * glow));
        }
    Plane text(w, h);
    drawText(text, {"DejaVuSans-ExtraLight.ttf", 52, 1, 4}, "vessels", w * 0.5f, h * 0.58f,
             Align::Centre);
    drawText(text, {"DejaVuSans.ttf", 13, 1, 3}, "zrk", w * 0.5f, h * 0.86f, Align::Centre, 0.85f);
    paint(img, text, warmWhite);
}
