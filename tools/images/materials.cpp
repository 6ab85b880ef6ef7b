// Surface materials: metal plating, stone blocks, the organic tube, water.
// Each is a height field plus colour, so colour and normal map agree.
#include <algorithm>
#include <cmath>

#include "draw.h"
#include "makers.h"
#include "noise.h"
#include "tools/toolkit/random.h"

namespace {

// Builds surface textures from fixed seeds, so each maker repeats its pattern from run to run.
// Plating, stone and organic wall go through builders that return a Material: they lay out panels,
// blocks or ribs, fill colour and height in one pass, then bake light from the finished height
// into the colour. The makers take the picture size from out[0] and put the colour back there;
// where a job wants a normal map, it comes from that same height. Ship ports, grey noise and rust
// streaks have no height and write their pixels directly. Noise gets a repeat count that matches
// its frequency across the tile, which keeps the edges seamless.
const Col rustColour = {0.42f, 0.19f, 0.08f};

struct Material {
    Rgb colour;
    // Zero is not the lowest level: grooves, vents and scratches subtract, and makeSentinel uses
    // negative values to find the seams.
    Plane height;
};

// Bakes a soft light from the upper left into the colour from the height
// slope, so relief reads on the colour map too.
void bakeRelief(Rgb &colour, const Plane &height, float amount, bool wrap) {
    Rgb n = normalMap(height, 1.0f, wrap);
    for (int y = 0; y < colour.h; y++)
        for (int x = 0; x < colour.w; x++) {
            const float *nv = n.at(x, y);
            float nx = nv[0] * 2 - 1, ny = nv[1] * 2 - 1;
            // The normals are stored as 0..1, hence the remapping to -1..1 above. A flat spot
            // gives exactly 1 and keeps its colour; with amount 0.4, nx -0.5 and ny 0.5 give 1.24,
            // and the opposite slope gives 0.76. The floor of 0.2 below stops steep slopes from
            // going black or negative.
            float shade = 1 + amount * (-0.6f * nx + 0.6f * ny);
            colour.set(x, y, colour.get(x, y) * std::max(0.2f, shade));
        }
}

// Offsets the picture so that its mean is `target` (neutral for add-signed use).
void centreMean(Rgb &img, float target) {
    // The sum is a double because a float would lose small values once the total over a large
    // picture has grown. The mean is taken over all channels together, so the shift keeps the hue
    // differences. The picture must not be empty, as its size is the divisor.
    double sum = 0;
    for (float v : img.v) sum += v;
    float shift = target - float(sum / img.v.size());
    // Clamping comes after the shift, so where values clip at 0 or 1 the final mean lands slightly
    // off the target.
    for (float &v : img.v) v = clamp01(v + shift);
}

// Half open: x1 and y1 are the first column and row outside, so neighbouring panels share an edge
// value without sharing a pixel.
struct Rect {
    int x0, y0, x1, y1;
};

// Splits the tile into panels; splits stay inside the tile so it wraps.
void splitPanels(Rect r, int tile, float minFrac, float maxFrac, Rng &rng, std::vector<Rect> &out) {
    // Both limits are fractions of the tile width, also for heights. On a 512 pixel tile with 0.12
    // and 0.4, a longest side above 204.8 must split, one above 122.88 splits with a chance of
    // 0.45, and anything smaller stays whole. maxFrac has to be at least twice minFrac, or
    // mustSplit could be true while maySplit blocks it.
    int w = r.x1 - r.x0, h = r.y1 - r.y0;
    int longest = std::max(w, h);
    bool mustSplit = longest > maxFrac * tile;
    bool maySplit = longest > 2 * minFrac * tile;
    if (maySplit && (mustSplit || rngUnit(rng) < 0.45f)) {
        float at = rngRange(rng, 0.3f, 0.7f);
        if (w >= h) {
            // Rounds the cut down to a multiple of 4 pixels from the panel's edge: 512 * 0.43 =
            // 220.16 gives 220. As a cut may fall at 0.3 of the side, a piece can end up near 0.6
            // * minFrac of the tile, so minFrac is not a strict lower bound.
            int cut = r.x0 + (int(w * at) / 4) * 4;
            splitPanels({r.x0, r.y0, cut, r.y1}, tile, minFrac, maxFrac, rng, out);
            splitPanels({cut, r.y0, r.x1, r.y1}, tile, minFrac, maxFrac, rng, out);
        } else {
            int cut = r.y0 + (int(h * at) / 4) * 4;
            splitPanels({r.x0, r.y0, r.x1, cut}, tile, minFrac, maxFrac, rng, out);
            splitPanels({r.x0, cut, r.x1, r.y1}, tile, minFrac, maxFrac, rng, out);
        }
        return;
    }
    out.push_back(r);
}

// The makers fill this by position, so a field that is added or moved changes the meaning of every
// initialiser list below. Noise layers use seed + 11 to seed + 16; seeds spaced wider than that
// keep two styles from sharing a layer.
struct MetalStyle {
    uint32_t seed;
    Col base;
    float panelMin, panelMax;  // panel size, fraction of the width
    float rivetSpacing;        // pixels; 0 = none
    float rivetRadius;
    float wear, stains, rust;
    int scratches;
    float vents, pipes;  // fraction of panels carrying them
    float tread;         // raised diamond tread
    float relief;        // baked light strength
};

Material metalPlates(int w, int h, const MetalStyle &s) {
    Rng rng = rngMake(s.seed);
    std::vector<Rect> panels;
    splitPanels({0, 0, w, h}, w, s.panelMin, s.panelMax, rng, panels);
    // Panel index per pixel. The splits partition the tile, so each pixel is written exactly once
    // and the colour pass can look up its panel directly.
    std::vector<int> owner(size_t(w) * h);
    for (size_t i = 0; i < panels.size(); i++)
        for (int y = panels[i].y0; y < panels[i].y1; y++)
            for (int x = panels[i].x0; x < panels[i].x1; x++) owner[size_t(y) * w + x] = int(i);

    struct PanelLook {
        float tone;
        bool vertical, vent, pipe;
    };
    std::vector<PanelLook> look(panels.size());
    for (auto &l : look) {
        l.tone = rngRange(rng, -1, 1);
        l.vertical = rngUnit(rng) < 0.5f;
        l.vent = rngUnit(rng) < s.vents;
        // A panel never carries both a vent and a pipe. The random number is drawn only when there
        // is no vent, so changing the vents fraction also shifts every later draw, down to the
        // scratches.
        l.pipe = !l.vent && rngUnit(rng) < s.pipes;
    }

    // Features stamped per panel: rivet domes, vent slots, pipes.
    Plane rivets(w, h), vents(w, h), pipes(w, h), scratch(w, h);
    for (size_t i = 0; i < panels.size(); i++) {
        const Rect &r = panels[i];
        int pw = r.x1 - r.x0, ph = r.y1 - r.y0;
        if (s.rivetSpacing > 0) {
            float inset = s.rivetRadius * 2.6f;
            auto rivetLine = [&](float x0, float y0, float x1, float y1) {
                float len = std::hypot(x1 - x0, y1 - y0);
                // Fits whole intervals into the line and places a rivet at both ends: a length of
                // 200 with spacing 22 gives 9 intervals and 10 rivets, 22.2 pixels apart. At least
                // one interval is needed, because n divides k below.
                int n = std::max(1, int(len / s.rivetSpacing));
                for (int k = 0; k <= n; k++) {
                    float t = float(k) / n;
                    float cx = x0 + (x1 - x0) * t, cy = y0 + (y1 - y0) * t;
                    int ix0 = int(cx - s.rivetRadius - 1), ix1 = int(cx + s.rivetRadius + 1);
                    int iy0 = int(cy - s.rivetRadius - 1), iy1 = int(cy + s.rivetRadius + 1);
                    for (int y = std::max(0, iy0); y <= std::min(h - 1, iy1); y++)
                        for (int x = std::max(0, ix0); x <= std::min(w - 1, ix1); x++) {
                            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / s.rivetRadius;
                            // Hemisphere profile, 1 at the centre and 0 at the rim. Taking the
                            // maximum makes overlaps harmless; the four lines meet at the corners,
                            // so each corner rivet is stamped twice.
                            if (d < 1)
                                rivets.at(x, y) = std::max(rivets.at(x, y), std::sqrt(1 - d * d));
                        }
                }
            };
            // Small panels get no rivets, since opposite rows would crowd each other. With a
            // radius of 3.2 the inset is 8.32, so both sides must exceed 33.28 pixels.
            if (pw > 4 * inset && ph > 4 * inset) {
                rivetLine(r.x0 + inset, r.y0 + inset, r.x1 - inset, r.y0 + inset);
                rivetLine(r.x0 + inset, r.y1 - inset, r.x1 - inset, r.y1 - inset);
                rivetLine(r.x0 + inset, r.y0 + inset, r.x0 + inset, r.y1 - inset);
                rivetLine(r.x1 - inset, r.y0 + inset, r.x1 - inset, r.y1 - inset);
            }
        }
        if (look[i].vent && pw > 40 && ph > 40) {
            // One slot per 14 pixels of height, between 2 and 8. A 100 x 100 panel gets 7 slots
            // inside a margin of 22, which puts them 8 pixels apart with the first centred 26
            // pixels below the top.
            int slots = std::max(2, std::min(8, ph / 14));
            float m = std::min(pw, ph) * 0.22f;
            for (int k = 0; k < slots; k++) {
                float y = r.y0 + m + (ph - 2 * m) * (k + 0.5f) / slots;
                stampSegment(vents, r.x0 + m, y, r.x1 - m, y,
                             std::max(3.0f, (ph - 2 * m) / slots * 0.45f), 1);
            }
        }
        if (look[i].pipe && pw > 30 && ph > 30) {
            float radius = std::min(pw, ph) * rngRange(rng, 0.12f, 0.2f);
            // The pipe follows the longer side and is centred across the shorter one; c is its
            // axis in x or y accordingly. The 3 pixel margin in the loops keeps it clear of the
            // panel seams.
            bool vertical = ph > pw;
            float c = vertical ? r.x0 + pw * 0.5f : r.y0 + ph * 0.5f;
            for (int y = r.y0 + 3; y < r.y1 - 3; y++)
                for (int x = r.x0 + 3; x < r.x1 - 3; x++) {
                    float d = std::fabs((vertical ? x + 0.5f : y + 0.5f) - c) / radius;
                    if (d < 1) pipes.at(x, y) = std::sqrt(1 - d * d);
                }
        }
    }
    for (int i = 0; i < s.scratches; i++) {
        float x = rngRange(rng, 0, w), y = rngRange(rng, 0, h), a = rngRange(rng, 0, 6.283f),
              len = rngRange(rng, 6, 40);
        int strands = 1 + rngBelow(rng, 3);
        for (int k = 0; k < strands; k++) {
            // Moves each further strand 2.5 pixels at right angles to the scratch direction (cos
            // a, sin a), so the strands run parallel.
            float ox = k * 2.5f * std::sin(a), oy = -k * 2.5f * std::cos(a);
            stampSegment(scratch, x + ox, y + oy, x + ox + std::cos(a) * len,
                         y + oy + std::sin(a) * len, rngRange(rng, 0.7f, 1.3f),
                         rngRange(rng, 0.4f, 1));
        }
    }

    Material m{Rgb(w, h), Plane(w, h)};
    int big = 8, mid = 32;
    forEachUv(w, h, [&](int x, int y, float u, float v) {
        int id = owner[size_t(y) * w + x];
        const Rect &r = panels[id];
        const PanelLook &l = look[id];
        // Distance from the pixel centre to the nearest edge of its panel, at least 0.5. Groove,
        // bevel and edge wear are all functions of it: the groove is full at 0.5 and gone from 2.2
        // pixels on, while the bevel climbs until 5.
        float d = std::min(std::min(x + 0.5f - r.x0, r.x1 - x - 0.5f),
                           std::min(y + 0.5f - r.y0, r.y1 - y - 0.5f));
        float grime = fbm(u * big, v * big, s.seed + 11, 5, big);
        // Streaks are stretched noise, about 24 pixels long and 1/256 of the tile thick. With
        // `vertical` set the fast variation is along v, so the streaks run horizontally. The
        // integer division appears in both the scale and the repeat count, which must stay equal
        // for the tile to wrap.
        float brush = l.vertical ? valueNoise(u * (w / 24), v * 256, s.seed + 12, w / 24, 256)
                                 : valueNoise(u * 256, v * (h / 24), s.seed + 13, 256, h / 24);
        float stainN = fbm(u * 4, v * 4, s.seed + 14, 5, 4);
        float stain = smoothstep(0.58f, 0.72f, stainN) * s.stains;
        float groove = 1 - smoothstep(0.6f, 2.2f, d);
        float bevel = smoothstep(0.0f, 5.0f, d);
        float chip = fbm(u * mid, v * mid, s.seed + 15, 3, mid);
        // Bare metal shows in a band that peaks 3 pixels from the edge and fades out by 10, broken
        // up by the chip noise.
        float worn = smoothstep(1.5f, 3.0f, d) * (1 - smoothstep(3.0f, 10.0f, d)) *
                     smoothstep(0.45f, 0.65f, chip);
        float rustN = fbm(u * 16, v * 16, s.seed + 16, 4, 16);
        // Rust gathers in grooves and stains; the 0.25 lets some appear on open plate. A rust
        // setting of 0 switches it off entirely.
        float rustMask =
            clamp01(s.rust * smoothstep(0.45f, 0.75f, rustN) * (0.6f * groove + stain + 0.25f));
        float tread = 0;
        if (s.tread > 0) {
            float a = (x + y) / 18.0f, b = (x - y) / 18.0f;
            float fa = a - std::floor(a) - 0.5f, fb = b - std::floor(b) - 0.5f;
            // Neighbouring cells of the diagonal grid turn their lozenge by a quarter, which gives
            // the alternating tread. Flooring before the parity test keeps the pattern regular
            // where x - y is negative.
            bool alt = (int(std::floor(a)) + int(std::floor(b))) & 1;
            float lozenge = alt ? std::fabs(fa) * 3.2f + std::fabs(fb) * 0.9f
                                : std::fabs(fb) * 3.2f + std::fabs(fa) * 0.9f;
            tread = s.tread * (1 - smoothstep(0.45f, 0.6f, lozenge)) * bevel;
        }

        Col c = s.base * (1 + 0.12f * l.tone) * (0.8f + 0.4f * grime) * (0.94f + 0.12f * brush);
        c = mixCol(c, Col{0.1f, 0.08f, 0.06f}, 0.55f * stain);
        c = mixCol(c, rustColour * (0.7f + 0.6f * rustN), rustMask);
        c = c * (1 - 0.7f * groove) + grey(0.16f * worn * s.wear);
        c = c + grey(0.14f * scratch.at(x, y) * s.wear);
        c = c * (1 - 0.8f * vents.at(x, y)) + grey(0.08f * tread);
        c = c * (0.75f + 0.35f * pipes.at(x, y)) + grey(0.1f * rivets.at(x, y));
        m.colour.set(x, y, c);
        m.height.at(x, y) = 2.0f * bevel + 3.0f * rivets.at(x, y) + 5.0f * pipes.at(x, y) +
                            1.5f * tread - 2.5f * groove - 0.6f * scratch.at(x, y) -
                            3.0f * vents.at(x, y) + 0.8f * grime;
    });
    // Has to follow the full pass, since the slope at a pixel depends on its neighbours' heights.
    bakeRelief(m.colour, m.height, s.relief, true);
    return m;
}

// For jobs with a single picture: the height is dropped once its light is baked in. makeSentinel
// calls metalPlates itself because it still needs the height.
void platingJob(Rgb *out, const MetalStyle &s) {
    out[0] = metalPlates(out[0].w, out[0].h, s).colour;
}

}  // namespace

void makeMetal(Rgb *out) {
    platingJob(out, {101,
                     {0.47f, 0.46f, 0.44f},
                     0.12f,
                     0.4f,
                     22,
                     3.2f,
                     1.0f,
                     0.7f,
                     0.35f,
                     140,
                     0.1f,
                     0.05f,
                     0,
                     0.35f});
}

void makeCraftHull(Rgb *out) {
    platingJob(out, {202,
                     {0.54f, 0.43f, 0.31f},
                     0.08f,
                     0.3f,
                     16,
                     2.6f,
                     1.2f,
                     0.5f,
                     0.25f,
                     90,
                     0.15f,
                     0.1f,
                     0,
                     0.4f});
}

void makeShipHull(Rgb *out) {
    platingJob(out, {303,
                     {0.34f, 0.34f, 0.35f},
                     0.1f,
                     0.5f,
                     18,
                     2.8f,
                     0.9f,
                     0.8f,
                     0.6f,
                     120,
                     0.1f,
                     0.1f,
                     0,
                     0.4f});
}

void makeTubePlating(Rgb *out) {
    platingJob(out, {404,
                     {0.42f, 0.34f, 0.26f},
                     0.06f,
                     0.2f,
                     14,
                     2.4f,
                     1.0f,
                     0.6f,
                     0.45f,
                     80,
                     0.3f,
                     0.2f,
                     0,
                     0.45f});
}

void makeWalkerFloor(Rgb *out) {
    platingJob(out, {505,
                     {0.38f, 0.37f, 0.35f},
                     0.25f,
                     0.5f,
                     24,
                     3.5f,
                     1.1f,
                     0.8f,
                     0.4f,
                     200,
                     0,
                     0,
                     1.0f,
                     0.45f});
}

void makeMechDetail(Rgb *out) {
    platingJob(
        out,
        {606, {0.5f, 0.5f, 0.5f}, 0.06f, 0.25f, 14, 2.4f, 0.8f, 0.3f, 0, 60, 0.4f, 0.4f, 0, 0.6f});
    centreMean(out[0], 0.3f);
}

void makeSentinel(Rgb *out) {
    const int w = out[0].w, h = out[0].h;
    MetalStyle s{
        707, {0.52f, 0.4f, 0.28f}, 0.04f, 0.16f, 12, 2.2f, 1.2f, 0.6f, 0.5f, 400, 0.15f, 0.15f, 0,
        0.4f};
    Material m = metalPlates(w, h, s);
    out[0] = m.colour;

    // Damage: light (neutral under multiplication) with scorch, cracks and
    // darkened seams following the same panels.
    Rgb &damage = out[1];
    forEachUv(w, h, [&](int x, int y, float u, float v) {
        float burn = smoothstep(0.56f, 0.78f, fbm(u * 6, v * 6, 808, 6, 6));
        CellSample c = worley(u * 24, v * 24, 809, 24);
        float crackZone = smoothstep(0.5f, 0.7f, fbm(u * 3, v * 3, 810, 4, 3));
        // f2 - f1 approaches zero on the border between two cells, so this draws thin lines along
        // cell borders, and only inside the crack zones.
        float crack = (1 - smoothstep(0.0f, 0.06f, c.f2 - c.f1)) * crackZone;
        // Only heights below zero count. A groove pixel at about -2 gives 0.5, which adds 0.15 to
        // the darkness, while the plate surface gives none.
        float seam = clamp01(-m.height.at(x, y) * 0.25f);
        float grain = fbm(u * 64, v * 64, 811, 3, 64);
        float dark = clamp01(0.75f * burn + 0.8f * crack + 0.3f * seam);
        Col light = Col{0.93f, 0.9f, 0.85f} * (0.94f + 0.08f * grain);
        damage.set(x, y, mixCol(light, Col{0.2f, 0.13f, 0.08f}, dark));
    });
    out[2] = normalMap(m.height, 1.2f, true);
}

namespace {

// Weathered stone blocks in staggered courses; tiles both ways.
Material stoneBlocks(int w, int h, uint32_t seed) {
    Rng rng = rngMake(seed);
    const int courses = 6;
    struct Course {
        std::vector<float> cuts;  // sorted, in [0, w)
    };
    std::vector<Course> rows(courses);
    for (auto &r : rows) {
        int n = 2 + rngBelow(rng, 3);
        float offset = rngRange(rng, 0, float(w));
        // Cuts sit at even steps with a jitter of up to 0.18 of a step, so two neighbours stay at
        // least 0.64 of a step apart. Adding w keeps fmod's argument positive: w 512, n 2, offset
        // 10 and jitter -0.18 give 10 - 46.08 + 512 = 475.92, a cut wrapped in from the left edge.
        for (int i = 0; i < n; i++)
            r.cuts.push_back(
                std::fmod(offset + w * (i + rngRange(rng, -0.18f, 0.18f)) / n + w, float(w)));
        std::sort(r.cuts.begin(), r.cuts.end());
    }
    Material m{Rgb(w, h), Plane(w, h)};
    float courseH = float(h) / courses;
    forEachUv(w, h, [&](int x, int y, float u, float v) {
        int ci = int((y + 0.5f) / courseH);
        const Course &c = rows[ci];
        float px = x + 0.5f;
        // Nearest cut (wrapping) and the block index to the left of px.
        float dx = 1e9f;
        // Pixels left of the first cut belong to the block that starts at the last cut and wraps
        // round the tile edge, so that is the starting value. The loop then keeps the last cut at
        // or before px, which relies on the cuts being sorted.
        int block = int(c.cuts.size()) - 1;
        for (size_t i = 0; i < c.cuts.size(); i++) {
            float d = std::fabs(px - c.cuts[i]);
            dx = std::min(dx, std::min(d, w - d));
            if (px >= c.cuts[i]) block = int(i);
        }
        float dy = std::min(y + 0.5f - ci * courseH, (ci + 1) * courseH - y - 0.5f);
        float wobble = 3.0f * (fbm(u * 16, v * 16, seed + 1, 3, 16) - 0.5f);
        // The noise pushes the joint line in and out so that the blocks look worn. d may turn
        // negative here; smoothstep then yields 0, the bottom of the joint.
        float d = std::min(dx, dy) + wobble;
        float round = smoothstep(1.0f, 14.0f, d);
        float weather = fbm(u * 8, v * 8, seed + 2, 6, 8);
        CellSample pit = worley(u * 40, v * 40, seed + 3, 40);
        float pits = (1 - smoothstep(0.0f, 0.25f, pit.f1)) * smoothstep(0.5f, 0.7f, weather);
        // Hashed from course and block, so the tone is constant within a block, also across the
        // tile edge.
        float tone = hash2(ci, block, seed + 4) - 0.5f;
        m.height.at(x, y) = 6.0f * std::sqrt(round) + 3.0f * weather - 2.0f * pits;
        Col base = Col{0.5f, 0.47f, 0.42f} * (1 + 0.25f * tone) * (0.7f + 0.5f * weather);
        base = mixCol(base, Col{0.27f, 0.27f, 0.2f},
                      0.5f * smoothstep(0.6f, 0.8f, fbm(u * 5, v * 5, seed + 5, 5, 5)));
        base = base * (0.35f + 0.65f * round) * (1 - 0.4f * pits);
        m.colour.set(x, y, base);
    });
    bakeRelief(m.colour, m.height, 0.3f, true);
    return m;
}

// Wet, ribbed organic wall: ribs along the tube, veins, bumps; tiles both ways.
Material organicWall(int w, int h, uint32_t seed, Col flesh, Col crease, int ribs) {
    Material m{Rgb(w, h), Plane(w, h)};
    forEachUv(w, h, [&](int x, int y, float u, float v) {
        float warp = 0.08f * (fbm(u * 4, v * 4, seed, 4, 4) - 0.5f);
        // ribs is a whole number, so the sine completes full cycles over v and the tile closes.
        // The warp repeats as well and only bends the ribs.
        float rib = 0.5f + 0.5f * std::sin(6.2831853f * (ribs * (v + warp)));
        rib = std::pow(rib, 1.5f);
        float veins = ridged(u * 6, v * 6, seed + 1, 4, 6);
        CellSample c = worley(u * 14, v * 14, seed + 2, 14);
        float bumps = 1 - smoothstep(0.0f, 0.8f, c.f1);
        float slime = fbm(u * 16, v * 16, seed + 3, 4, 16);
        float hgt = 4.0f * rib + 2.5f * std::pow(veins, 4.0f) + 1.5f * bumps + slime;
        m.height.at(x, y) = hgt;
        // 0 on rib crests and bump centres, rising to 1 in the hollows, where the crease colour
        // takes over.
        float deep = clamp01(1 - (0.6f * rib + 0.4f * bumps));
        Col col = mixCol(flesh, crease, deep);
        col = mixCol(col, rustColour * 1.1f,
                     0.4f * smoothstep(0.55f, 0.75f, fbm(u * 5, v * 5, seed + 4, 5, 5)));
        col = col * (0.8f + 0.35f * slime) + Col{0.25f, 0.08f, 0.05f} * std::pow(veins, 6.0f);
        m.colour.set(x, y, col);
    });
    bakeRelief(m.colour, m.height, 0.35f, true);
    // Wet highlights on the crests.
    Rgb n = normalMap(m.height, 1.0f, true);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const float *nv = n.at(x, y);
            // Dot product with a light direction of nearly unit length. The power of 40 leaves
            // only slopes that face the light: a flat spot gives 0.77 to the 40th, about 0.00003.
            // Without the clamp the even power would also light slopes facing away. It is added
            // after bakeRelief, so the baked shade does not dim it.
            float spec = std::pow(clamp01(-0.45f * (nv[0] * 2 - 1) + 0.45f * (nv[1] * 2 - 1) +
                                          0.77f * (nv[2] * 2 - 1)),
                                  40.0f);
            m.colour.set(x, y, m.colour.get(x, y) + Col{0.5f, 0.42f, 0.36f} * spec);
        }
    return m;
}

}  // namespace

void makeStone(Rgb *out) {
    Material m = stoneBlocks(out[0].w, out[0].h, 1201);
    out[0] = m.colour;
    out[1] = normalMap(m.height, 0.9f, true);
}

void makeTubeFinal(Rgb *out) {
    Material m =
        organicWall(out[0].w, out[0].h, 1301, {0.56f, 0.26f, 0.2f}, {0.12f, 0.04f, 0.04f}, 8);
    out[0] = m.colour;
    out[1] = normalMap(m.height, 1.0f, true);
}

void makeTubeCompo(Rgb *out) {
    Material m = organicWall(out[0].w, out[0].h, 1401, {0.5f, 0.3f, 0.2f}, {0.1f, 0.06f, 0.04f}, 6);
    out[0] = m.colour;
    out[1] = normalMap(m.height, 1.0f, true);
}

void makeCorridorBalls(Rgb *out) {
    // ball_t2: normal map of domes in a grid with grooves between them.
    int w = out[0].w, h = out[0].h;
    Plane height(w, h);
    const int n = 4;
    // Cells are square and sized from the width alone, so the height must be a multiple of w / 4
    // for the grid to close vertically.
    float cell = float(w) / n;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            float fx = std::fmod(x + 0.5f, cell) / cell - 0.5f,
                  fy = std::fmod(y + 0.5f, cell) / cell - 0.5f;
            // 1 at the rim of the dome, whose radius is 0.36 of a cell: 23 pixels for a cell of
            // 64. Outside it the square root would be of a negative number, hence the test below.
            float d = std::sqrt(fx * fx + fy * fy) / 0.36f;
            float dome = d < 1 ? std::sqrt(1 - d * d) : 0;
            float frame = smoothstep(0.44f, 0.47f, std::max(std::fabs(fx), std::fabs(fy)));
            height.at(x, y) =
                40.0f * dome - 6.0f * frame + 2.0f * fbm(x / 16.0f, y / 16.0f, 1501, 3, w / 16);
        }
    out[0] = normalMap(height, 0.35f, true);
    // ball_t4: light pattern the dot product takes as its light vector:
    // dark with a warm mottled glow around each dome.
    Rgb &light = out[1];
    // Reuses w, h and cell from the first picture, so both pictures of the job must have the same
    // size, and the glow lines up with the domes.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            float fx = std::fmod(x + 0.5f, cell) / cell - 0.5f,
                  fy = std::fmod(y + 0.5f, cell) / cell - 0.5f;
            // Gaussian ring, brightest at 0.3 of a cell from the centre, just inside the dome's
            // rim.
            float ring = std::exp(-std::pow((std::sqrt(fx * fx + fy * fy) - 0.3f) / 0.08f, 2.0f));
            float mottle = fbm(x * 8.0f / w, y * 8.0f / h, 1502, 5, 8);
            float v = 0.25f + 0.35f * mottle + 0.3f * ring;
            light.set(x, y, Col{1.0f, 0.9f, 0.78f} * v);
        }
}

void makeShipPorts(Rgb *out) {
    Rgb &img = out[0];
    int w = img.w, h = img.h;
    Plane lights(w, h), lines(w, h);
    Rng rng = rngMake(1601);
    for (int row = 0; row < 6; row++) {
        float y = (row + 0.5f) * h / 6;
        stampSegment(lines, 0, y + h / 12.0f, float(w), y + h / 12.0f, 1.0f, 0.5f);
        int ports = 4 + rngBelow(rng, 6);
        for (int k = 0; k < ports; k++) {
            float x = (k + 0.5f) * w / ports;
            // Leaves out about three ports in ten but keeps the spacing of the others. A skipped
            // port draws no size or brightness, so this chance also affects the ports after it.
            if (rngUnit(rng) < 0.3f) continue;
            stampDisc(lights, x, y, rngRange(rng, 2.5f, 5.5f), 1.5f, rngRange(rng, 0.6f, 1));
        }
    }
    // A blurred copy, so the sharp lights remain available and both can be summed below.
    Plane glow = lights;
    blurPlane(glow, 6, true);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // The tint is chosen per cell of a 6 x 6 grid over the picture, not per port; about
            // four cells in five are warm.
            float warm = hash2(x * 6 / w, y * 6 / h, 1602) < 0.8f ? 1 : 0;
            Col tint = warm > 0 ? Col{1.0f, 0.75f, 0.45f} : Col{0.45f, 0.7f, 1.0f};
            float v = lights.at(x, y) + 1.5f * glow.at(x, y);
            img.set(x, y, tint * v + grey(0.08f * lines.at(x, y) + 0.03f));
        }
}

void makeWater(Rgb *out) {
    Rgb &img = out[0];
    int w = img.w, h = img.h;
    Plane height(w, h);
    // Integer wave vectors keep the tile seamless.
    const int waves[][2] = {{3, 1}, {-2, 3}, {5, -2}, {1, 6}, {-7, 2}, {9, 4}, {-4, -9}, {13, -3}};
    forEachUv(w, h, [&](int x, int y, float u, float v) {
        float sum = 0;
        for (int i = 0; i < 8; i++) {
            float amp = 1.0f / (1 + i * 0.6f);
            float phase = 6.2831853f * (waves[i][0] * u + waves[i][1] * v) + i * 1.7f;
            // The absolute sine repeats every half turn, so halving the phase still gives whole
            // cycles for integer wave vectors. Subtracting it from 1 makes narrow crests and broad
            // troughs. The loop bound of 8 must match the table.
            sum += amp * (1 - std::fabs(std::sin(phase * 0.5f)));
        }
        height.at(x, y) = sum + 1.5f * fbm(u * 16, v * 16, 1701, 4, 16);
    });
    Rgb n = normalMap(height, 6.0f, true);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const float *nv = n.at(x, y);
            float nx = nv[0] * 2 - 1, ny = nv[1] * 2 - 1;
            // The eight amplitudes add up to about 3.4 before noise, so only places where most
            // waves peak together pass 3.2 and turn pale.
            float crest = clamp01((height.at(x, y) - 3.2f) * 0.5f);
            float sky = clamp01(0.5f + 0.9f * ny);  // facing the sky reflects it
            // The clamp keeps negative sums from turning bright under the even power. Flat water
            // gives 0.4 to the 12th, practically nothing; ny 0.8 with nx 0 gives 0.88, which
            // becomes about 0.22.
            float glint = std::pow(clamp01(0.6f * ny - 0.3f * nx + 0.4f), 12.0f);
            Col deep = {0.06f, 0.12f, 0.15f}, lit = {0.36f, 0.45f, 0.5f};
            Col c = mixCol(deep, lit, sky * 0.8f) + grey(0.35f * crest) +
                    Col{0.7f, 0.62f, 0.5f} * glint;
            img.set(x, y, c);
        }
}

void makeGreyNoise(Rgb *out) {
    Rgb &img = out[0];
    Plane p(img.w, img.h);
    forEachUv(img.w, img.h, [&](int x, int y, float u, float v) {
        float n = fbm(u * 8, v * 8, 1801, 6, 8);
        // Stretches the contrast around mid grey, so 0.7 becomes 0.82, and adds per-pixel grain of
        // up to 0.06 either way. Extremes can pass 0 or 1, hence the clamp.
        p.at(x, y) = clamp01(0.5f + 1.6f * (n - 0.5f) + 0.12f * (hash2(x, y, 1802) - 0.5f));
    });
    img = greyImage(p);
}

void makeRustStreaks(Rgb *out) {
    Rgb &img = out[0];
    int w = img.w, h = img.h;
    forEachUv(w, h, [&](int x, int y, float u, float v) {
        // 48 cells across but only 3 down stretch the noise into vertical streaks. The two scales
        // differ, so each axis passes its own repeat count.
        float streak = fbm(u * 48, v * 3, 1901, 4, 48, 3);
        float drip = smoothstep(0.5f, 0.8f, streak) * (0.6f + 0.4f * fbm(u * 8, v * 8, 1902, 4, 8));
        float grime = fbm(u * 6, v * 6, 1903, 5, 6);
        Col c = Col{0.34f, 0.31f, 0.28f} * (0.7f + 0.6f * grime);
        c = mixCol(c, rustColour * 1.2f, drip);
        img.set(x, y, c);
    });
}
