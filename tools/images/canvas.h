// Float pictures the generators draw into: one-channel planes and RGB
// images, values nominally 0..1 (clamped only when encoded).
#pragma once
#include <cstddef>
#include <vector>

using std::size_t;

struct Col {
    float r, g, b;
};
inline Col operator+(Col a, Col b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Col operator-(Col a, Col b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Col operator*(Col a, float s) { return {a.r * s, a.g * s, a.b * s}; }
inline Col operator*(Col a, Col b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Col mixCol(Col a, Col b, float t) { return a + (b - a) * t; }
inline Col grey(float v) { return {v, v, v}; }

struct Plane {
    int w = 0, h = 0;
    std::vector<float> v;
    Plane() = default;
    Plane(int width, int height, float fill = 0.0f)
        : w(width), h(height), v(size_t(width) * height, fill) {}
    float &at(int x, int y) { return v[size_t(y) * w + x]; }
    float at(int x, int y) const { return v[size_t(y) * w + x]; }
    // Bilinear sample at pixel coordinates (pixel centres at +0.5); wraps or clamps.
    float sample(float x, float y, bool wrap) const;
};

struct Rgb {
    int w = 0, h = 0;
    std::vector<float> v;  // r, g, b per pixel, rows from the top
    Rgb() = default;
    Rgb(int width, int height, Col fill = {0, 0, 0});
    float *at(int x, int y) { return &v[(size_t(y) * w + x) * 3]; }
    const float *at(int x, int y) const { return &v[(size_t(y) * w + x) * 3]; }
    void set(int x, int y, Col c) {
        float *p = at(x, y);
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
    }
    Col get(int x, int y) const {
        const float *p = at(x, y);
        return {p[0], p[1], p[2]};
    }
};

// Grey picture of a plane, or a plane coloured between two colours.
Rgb greyImage(const Plane &p);
Rgb rampImage(const Plane &p, Col low, Col high);
// Red channel of an image (the production's alpha-from-red convention).
Plane redPlane(const Rgb &img);
