// Drawing helpers shared by the picture makers: ramps, blur, anti-aliased
// shapes, normal maps from height fields, sphere-map rendering and
// depth-of-field sprite sheets.
#pragma once
#include <functional>

#include "canvas.h"

inline float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
float smoothstep(float e0, float e1, float x);

// Per-pixel loops over a w x h picture, rows from the top, one call a pixel.
// forEachCentred: f(x, y, dx, dy), the pixel's centre less the picture's centre.
template <class F> void forEachCentred(int w, int h, F f) {
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) f(x, y, x + 0.5f - w * 0.5f, y + 0.5f - h * 0.5f);
}
// forEachUv: f(x, y, u, v) with u = x / w, v = y / h (the pixel's left and top
// edge), so noise of period n sampled at (u * n, v * n) wraps seamlessly.
template <class F> void forEachUv(int w, int h, F f) {
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) f(x, y, float(x) / w, float(y) / h);
}

// Separable Gaussian blur; wrap = tileable picture, else zero outside.
void blurPlane(Plane &p, float sigma, bool wrap);
void blurImage(Rgb &img, float sigma, bool wrap);

// Shapes, blended with max (so overlaps do not get brighter).
void stampDisc(Plane &p, float cx, float cy, float radius, float soft, float value);
void stampRing(Plane &p, float cx, float cy, float radius, float width, float value);
void stampSegment(Plane &p, float x0, float y0, float x1, float y1, float width, float value);
void stampRect(Plane &p, float x0, float y0, float x1, float y1, float value);
// Additive Gaussian spot.
void addGlow(Plane &p, float cx, float cy, float sigma, float amount);

// Tangent-space normal map (x right, y up, z out; 0.5 = zero) of a height field.
Rgb normalMap(const Plane &height, float strength, bool wrap);

// A sphere map: each texel of the disc shows what a mirror ball reflects in
// direction (x, y, z), z toward the viewer; texels outside the disc repeat the rim.
Rgb sphereMap(int size, const std::function<Col(float, float, float)> &env);

// Radial falloff helper: 1 in the centre, 0 at radius and beyond.
float radialFalloff(float dx, float dy, float radius, float power);

// Depth-of-field sheet: `cells` x `cells` cells of `cell` pixels. For each row
// the sprite callback draws the sharp sprite (premultiplied colour and alpha,
// cell-sized, centred); column c shows it blurred with sigma growing to
// maxSigma (a fraction of the cell). Colour is returned unpremultiplied,
// bled toward the sprite's mean colour where alpha is small.
using SpriteFn = std::function<void(int row, int cell, Rgb &premultiplied, Plane &alpha)>;
void dofSheet(int cells, int cell, float maxSigma, const SpriteFn &sprite, Rgb &colour,
              Plane &alpha);
