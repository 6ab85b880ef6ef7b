/*
 * Draws soft-edged shapes into float planes, blurs planes and images, and derives normal maps,
 * sphere maps and sprite sheets from them. The shape functions pass a bounding box to forBox,
 * which clips it and calls back with each pixel's index and centre. Stamps keep the larger of the
 * old and new value, so overlaps do not add up, while addGlow sums. Both blurs run one kernel
 * along rows and then columns, and dofSheet uses them to make its increasingly blurred copies.
 */
#include "draw.h"

#include <algorithm>
#include <cmath>

// The edges must differ, since their gap is the divisor. Between 0 and 1, x = 0.25 gives 0.0625 *
// 2.5 = 0.156.
float smoothstep(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Reaches three sigmas to each side, at least one sample: sigma 0.5 gives radius 2 and five
// weights. Dividing by the sum keeps flat areas at their value.
static std::vector<float> gaussKernel(float sigma, int &radius) {
    radius = std::max(1, int(std::ceil(sigma * 3)));
    std::vector<float> k(2 * radius + 1);
    float sum = 0;
    for (int i = -radius; i <= radius; i++)
        sum += k[i + radius] = std::exp(-0.5f * i * i / (sigma * sigma));
    for (float &v : k) v /= sum;
    return k;
}

// Blurs `count` lines of `len` samples spaced `step` apart, lines `stride` apart.
static void blurLines(float *data, int count, int len, size_t step, size_t stride,
                      const std::vector<float> &k, int radius, bool wrap) {
    std::vector<float> line(len);
    for (int l = 0; l < count; l++) {
        float *base = data + l * stride;
        // Works from a copy, because results overwrite the line while later samples still need the
        // old values.
        for (int i = 0; i < len; i++) line[i] = base[i * step];
        for (int i = 0; i < len; i++) {
            float acc = 0;
            for (int j = -radius; j <= radius; j++) {
                int s = i + j;
                if (s < 0 || s >= len) {
                    // Samples beyond an unwrapped border count as zero and the weights are not
                    // rescaled, so values fade toward it.
                    if (!wrap) continue;
                    // The double remainder also holds when the radius exceeds the line length.
                    s = ((s % len) + len) % len;
                }
                acc += k[j + radius] * line[s];
            }
            base[i * step] = acc;
        }
    }
}

void blurPlane(Plane &p, float sigma, bool wrap) {
    if (sigma <= 0.01f) return;
    int r;
    std::vector<float> k = gaussKernel(sigma, r);
    // A Gaussian splits into two one-dimensional passes; the second swaps step and stride to walk
    // down the columns.
    blurLines(p.v.data(), p.h, p.w, 1, p.w, k, r, wrap);
    blurLines(p.v.data(), p.w, p.h, p.w, 1, k, r, wrap);
}

void blurImage(Rgb &img, float sigma, bool wrap) {
    if (sigma <= 0.01f) return;
    int r;
    std::vector<float> k = gaussKernel(sigma, r);
    for (int c = 0; c < 3; c++) {
        // Channels are interleaved, so a sample's neighbour in the row is three floats away.
        blurLines(img.v.data() + c, img.h, img.w, 3, size_t(img.w) * 3, k, r, wrap);
        blurLines(img.v.data() + c, img.w, img.h, size_t(img.w) * 3, 3, k, r, wrap);
    }
}

template <class F> static void forBox(Plane &p, float x0, float y0, float x1, float y1, F f) {
    // A box wholly outside the plane leaves an empty range, so shapes may lie partly or fully off
    // the picture.
    int ix0 = std::max(0, int(std::floor(x0))), iy0 = std::max(0, int(std::floor(y0)));
    int ix1 = std::min(p.w - 1, int(std::ceil(x1))), iy1 = std::min(p.h - 1, int(std::ceil(y1)));
    for (int y = iy0; y <= iy1; y++)
        for (int x = ix0; x <= ix1; x++) f(x, y, x + 0.5f, y + 0.5f);
}

void stampDisc(Plane &p, float cx, float cy, float radius, float soft, float value) {
    float reach = radius + soft + 1;
    forBox(
        p, cx - reach, cy - reach, cx + reach, cy + reach, [&](int x, int y, float px, float py) {
            float d = std::hypot(px - cx, py - cy);
            // The ramp is centred on the radius and 1 + soft wide: radius 10 with soft 2 fades
            // from 8.5 to 11.5.
            float a = 1 - smoothstep(radius - 0.5f - soft * 0.5f, radius + 0.5f + soft * 0.5f, d);
            p.at(x, y) = std::max(p.at(x, y), a * value);
        });
}

void stampRing(Plane &p, float cx, float cy, float radius, float width, float value) {
    float reach = radius + width + 2;
    forBox(p, cx - reach, cy - reach, cx + reach, cy + reach,
           [&](int x, int y, float px, float py) {
               // Distance to the circle line itself, so the band spreads half the width inward and
               // half outward.
               float d = std::fabs(std::hypot(px - cx, py - cy) - radius);
               float a = 1 - smoothstep(width * 0.5f - 0.5f, width * 0.5f + 0.5f, d);
               p.at(x, y) = std::max(p.at(x, y), a * value);
           });
}

void stampSegment(Plane &p, float x0, float y0, float x1, float y1, float width, float value) {
    float reach = width + 2;
    // The floor on the squared length avoids dividing by zero when both ends coincide; the segment
    // then becomes a dot.
    float dx = x1 - x0, dy = y1 - y0, len2 = std::max(dx * dx + dy * dy, 1e-6f);
    forBox(p, std::min(x0, x1) - reach, std::min(y0, y1) - reach, std::max(x0, x1) + reach,
           std::max(y0, y1) + reach, [&](int x, int y, float px, float py) {
               // Clamping to the nearest end gives the segment round caps.
               float t = clamp01(((px - x0) * dx + (py - y0) * dy) / len2);
               float d = std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
               float a = 1 - smoothstep(width * 0.5f - 0.5f, width * 0.5f + 0.5f, d);
               p.at(x, y) = std::max(p.at(x, y), a * value);
           });
}

void stampRect(Plane &p, float x0, float y0, float x1, float y1, float value) {
    forBox(p, x0 - 1, y0 - 1, x1 + 1, y1 + 1, [&](int x, int y, float px, float py) {
        // Coverage of the pixel along one axis: with x0 = 2.25, the pixel centred at 2.5 gets
        // 0.75.
        float ax = clamp01(std::min(px - x0 + 0.5f, x1 - px + 0.5f));
        float ay = clamp01(std::min(py - y0 + 0.5f, y1 - py + 0.5f));
        p.at(x, y) = std::max(p.at(x, y), ax * ay * value);
    });
}

void addGlow(Plane &p, float cx, float cy, float sigma, float amount) {
    // At 3.5 sigmas the glow is down to about 0.2 percent, so the cut at the box hardly shows.
    float reach = sigma * 3.5f;
    forBox(p, cx - reach, cy - reach, cx + reach, cy + reach,
           [&](int x, int y, float px, float py) {
               float d2 = (px - cx) * (px - cx) + (py - cy) * (py - cy);
               p.at(x, y) += amount * std::exp(-0.5f * d2 / (sigma * sigma));
           });
}

Rgb normalMap(const Plane &height, float strength, bool wrap) {
    Rgb out(height.w, height.h);
    auto h = [&](int x, int y) {
        if (wrap) {
            // Neighbours are at most one step outside, so adding the size once is enough.
            x = (x + height.w) % height.w;
            y = (y + height.h) % height.h;
        } else {
            x = std::clamp(x, 0, height.w - 1);
            y = std::clamp(y, 0, height.h - 1);
        }
        return height.at(x, y);
    };
    for (int y = 0; y < height.h; y++)
        for (int x = 0; x < height.w; x++) {
            // Rows run downward in the file, so "up" is toward smaller y.
            float dx = (h(x + 1, y) - h(x - 1, y)) * 0.5f * strength;
            float dy = (h(x, y - 1) - h(x, y + 1)) * 0.5f * strength;
            float nx = -dx, ny = -dy, nz = 1;
            float len = std::sqrt(nx * nx + ny * ny + nz * nz);
            // Packs -1..1 into 0..1; flat ground becomes (0.5, 0.5, 1).
            out.set(x, y, {0.5f + 0.5f * nx / len, 0.5f + 0.5f * ny / len, 0.5f + 0.5f * nz / len});
        }
    return out;
}

Rgb sphereMap(int size, const std::function<Col(float, float, float)> &env) {
    Rgb out(size, size);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            float nx = (x + 0.5f) / size * 2 - 1, ny = 1 - (y + 0.5f) / size * 2;
            float r2 = nx * nx + ny * ny;
            if (r2 > 0.998f) {  // outside the disc: the rim's direction
                // Pulling r2 back to 0.998 keeps the root below real and nz at about 0.045 or
                // more, so the corners repeat the rim.
                float s = std::sqrt(0.998f / r2);
                nx *= s, ny *= s, r2 = 0.998f;
            }
            float nz = std::sqrt(1 - r2);
            // Reflect the view ray (0, 0, -1) about the normal.
            float rx = 2 * nz * nx, ry = 2 * nz * ny, rz = 2 * nz * nz - 1;
            // The centre looks up (0, 0, 1), and the rim nearly (0, 0, -1).
            out.set(x, y, env(rx, ry, rz));
        }
    return out;
}

float radialFalloff(float dx, float dy, float radius, float power) {
    float d = std::sqrt(dx * dx + dy * dy) / radius;
    // Returning here also keeps a negative base out of pow, which would give NaN for fractional
    // powers.
    if (d >= 1) return 0;
    return std::pow(1 - d * d, power);
}

// Each row holds one sprite, blurred more from left to right. Needs at least two cells, because
// the column fraction divides by cells - 1. Both outputs are replaced.
void dofSheet(int cells, int cell, float maxSigma, const SpriteFn &sprite, Rgb &colour,
              Plane &alpha) {
    colour = Rgb(cells * cell, cells * cell);
    alpha = Plane(cells * cell, cells * cell);
    for (int row = 0; row < cells; row++) {
        Rgb pre(cell, cell);
        Plane a(cell, cell);
        // The sprite's colour is taken as premultiplied by alpha, since it is divided by alpha
        // further down.
        sprite(row, cell, pre, a);
        // Mean colour of the sprite, used to bleed colour into transparent parts
        // so that filtering does not pull dark fringes in.
        double sr = 0, sg = 0, sb = 0, sa = 1e-6;
        for (int i = 0; i < cell * cell; i++)
            sr += pre.v[i * 3], sg += pre.v[i * 3 + 1], sb += pre.v[i * 3 + 2], sa += a.v[i];
        // The tiny start value of sa turns an empty sprite into black instead of a division by
        // zero.
        Col mean = {float(sr / sa), float(sg / sa), float(sb / sa)};
        for (int col = 0; col < cells; col++) {
            float t = float(col) / (cells - 1);
            // Squaring t puts the finer blur steps in the first columns. With 64-pixel cells,
            // column 0 has sigma 0.256, which is nearly sharp.
            float sigma = (0.004f + maxSigma * t * t) * cell;
            Rgb bp = pre;
            Plane ba = a;
            blurImage(bp, sigma, false);
            blurPlane(ba, sigma, false);
            for (int y = 0; y < cell; y++)
                for (int x = 0; x < cell; x++) {
                    // Cells never bleed into their neighbours: fade the last pixels out.
                    float edge = std::min(std::min(x, cell - 1 - x), std::min(y, cell - 1 - y));
                    // The outermost pixels get 0, the next two rings 0.26 and 0.74, and the rest
                    // 1.
                    float win = smoothstep(0.0f, 3.0f, edge);
                    float al = ba.at(x, y) * win;
                    const float eps = 0.04f;
                    // Divides by the blurred alpha before the edge fade, which matches the blurred
                    // colour. Where alpha is 0 this yields exactly the mean; where it is 1 the
                    // mean weighs only 0.04 against 1.
                    Col c = (bp.get(x, y) + mean * eps) * (1.0f / (ba.at(x, y) + eps));
                    int ox = col * cell + x, oy = row * cell + y;
                    colour.set(ox, oy, c);
                    alpha.at(ox, oy) = al;
                }
        }
    }
}
