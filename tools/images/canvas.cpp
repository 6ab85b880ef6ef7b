/*
 * Samples float planes between pixels and converts between planes and RGB images, each conversion
 * filling a new picture of the same size without clamping values.
 */
#include "canvas.h"

#include <cmath>

float Plane::sample(float x, float y, bool wrap) const {
    // Centres sit at +0.5, so x = 2.5 becomes 2.0 and returns pixel 2 unblended. Floor keeps the
    // fraction in 0..1 left of the first centre: 0.25 gives x0 = -1, fx = 0.75.
    x -= 0.5f, y -= 0.5f;
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = x - x0, fy = y - y0;
    auto fetch = [&](int px, int py) {
        if (wrap) {
            // C++ remainders keep the sign: with w = 4, -1 stays -1, then becomes 3.
            px = ((px % w) + w) % w;
            py = ((py % h) + h) % h;
        } else {
            px = px < 0 ? 0 : (px >= w ? w - 1 : px);
            py = py < 0 ? 0 : (py >= h ? h - 1 : py);
        }
        return at(px, py);
    };
    float a = fetch(x0, y0) + (fetch(x0 + 1, y0) - fetch(x0, y0)) * fx;
    float b = fetch(x0, y0 + 1) + (fetch(x0 + 1, y0 + 1) - fetch(x0, y0 + 1)) * fx;
    return a + (b - a) * fy;
}

Rgb::Rgb(int width, int height, Col fill) : w(width), h(height), v(size_t(width) * height * 3) {
    for (size_t i = 0; i < v.size(); i += 3) v[i] = fill.r, v[i + 1] = fill.g, v[i + 2] = fill.b;
}

Rgb greyImage(const Plane &p) { return rampImage(p, grey(0), grey(1)); }

Rgb rampImage(const Plane &p, Col low, Col high) {
    Rgb img(p.w, p.h);
    for (int y = 0; y < p.h; y++)
        for (int x = 0; x < p.w; x++) img.set(x, y, mixCol(low, high, p.at(x, y)));
    return img;
}

Plane redPlane(const Rgb &img) {
    Plane p(img.w, img.h);
    for (int y = 0; y < img.h; y++)
        for (int x = 0; x < img.w; x++) p.at(x, y) = img.at(x, y)[0];
    return p;
}
