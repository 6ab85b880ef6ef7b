// Sprites and depth-of-field sprite sheets: soft round shapes that fade to
// nothing at their cell edges.
#include <algorithm>
#include <cmath>
#include <functional>

#include "draw.h"
#include "makers.h"
#include "noise.h"
#include "tools/toolkit/random.h"

namespace {

// Fire colour by heat: smoke, deep red, orange, yellow, white.
Col fireRamp(float heat) {
    static const Col stops[] = {{0.16f, 0.14f, 0.13f},
                                {0.5f, 0.12f, 0.04f},
                                {0.92f, 0.42f, 0.1f},
                                {1.0f, 0.8f, 0.42f},
                                {1.0f, 0.96f, 0.88f}};
    // Four spans between five stops: heat 0.6 gives t = 2.4, so 40% of the way from orange to
    // yellow. At heat 1, t is 4 and the cap of 3 on i keeps stops[i + 1] inside the table, with a
    // fraction of 1.
    float t = clamp01(heat) * 4;
    int i = std::min(3, int(t));
    return mixCol(stops[i], stops[i + 1], t - i);
}

// Noise around a circle, periodic in the angle.
float ringNoise(float angle, float radius, uint32_t seed, int cells) {
    // One turn spans exactly cells lattice cells, the same as the period, so the noise meets
    // itself at the angle's seam. The radius is untiled.
    return fbm(angle / 6.2831853f * cells, radius, seed, 4, cells, 0);
}

// Paints a square sprite from polar coordinates about its centre: d is the
// distance in half sides (1 at the middle of an edge), ang in 0..2pi.
template <class F> void forEachPolar(int size, F f) {
    forEachCentred(size, size, [&](int x, int y, float dx, float dy) {
        float d = std::sqrt(dx * dx + dy * dy) / (size * 0.5f);
        // Shifts atan2's range of -pi..pi to start at 0.
        float ang = std::atan2(dy, dx) + 3.14159265f;
        f(x, y, d, ang);
    });
}

// Alpha-from-red sheets: the picture is the alpha itself in grey.
void greySheet(Rgb *out, float maxSigma, const std::function<void(int, int, Plane &)> &shape) {
    Rgb colour;
    Plane alpha;
    // The size of one cell comes from the width out[0] already has, an eighth of it, so the caller
    // must size the image first.
    int cell = out[0].w / 8;
    dofSheet(
        8, cell, maxSigma,
        [&](int row, int size, Rgb &pre, Plane &a) {
            // shape fills the alpha alone. The colour follows from it: a grey of value a,
            // premultiplied by alpha a, is a * a.
            shape(row, size, a);
            for (int y = 0; y < size; y++)
                for (int x = 0; x < size; x++) pre.set(x, y, grey(a.at(x, y) * a.at(x, y)));
        },
        colour, alpha);
    // The colour sheet is dropped; the blurred shape is needed as alpha only.
    out[0] = greyImage(alpha);
}

}  // namespace

// Fills out[0] with colour and out[1] with alpha. Both are replaced at the end, after the width of
// out[0] has set the cell size.
void makeExplosionSheet(Rgb *out) {
    Rgb colour;
    Plane alpha;
    dofSheet(
        8, out[0].w / 8, 0.055f,
        [](int row, int c, Rgb &pre, Plane &a) {
            float t = row / 7.0f;  // 0: big billowing fire and smoke, 1: small hot core
            // From 0.4 of the cell in row 0 down to 0.16 in row 7.
            float R = c * (0.4f - 0.24f * t);
            uint32_t seed = 3101 + row * 17;
            // Billows: overlapping puffs, many for the big rows, one for the cores.
            Rng rng = rngMake(seed);
            // Eight puffs in row 0, five in row 3, one in row 7; the 0.5 rounds to nearest.
            int puffs = 1 + int(7 * (1 - t) + 0.5f);
            Plane body(c, c);
            for (int i = 0; i < puffs; i++) {
                // The first puff sits at the centre, so the body has no gap there. The others
                // reach at most 0.6 R + 0.5 R = 1.1 R out, which is 0.44 of the cell in row 0.
                // Adding or reordering draws changes every later puff of the row.
                float ang = rngRange(rng, 0, 6.2831853f),
                      dist = i == 0 ? 0 : R * rngRange(rng, 0.35f, 0.6f);
                float pr = i == 0 ? R * 0.75f : R * rngRange(rng, 0.35f, 0.5f);
                stampDisc(body, c * 0.5f + std::cos(ang) * dist, c * 0.5f + std::sin(ang) * dist,
                          pr, pr * 0.5f, 1);
            }
            forEachCentred(c, c, [&](int x, int y, float dx, float dy) {
                float d = std::sqrt(dx * dx + dy * dy) / R;
                // Dividing by c keeps seven noise cells across the sprite at any resolution.
                float puff = fbm(x * 7.0f / c, y * 7.0f / c, seed + 1, 5);
                // The noise loses its hold as t rises: row 0 scales the body by 0.5 to 1.3, row 7
                // by exactly 1.
                float density = body.at(x, y) * (0.5f + 0.8f * puff * (1 - t) + 0.5f * t);
                // Fire pockets inside the smoke; the small rows are all core.
                float pocket = smoothstep(0.5f, 0.78f, puff + 0.25f * (1 - d));
                // Crossfades from noisy pockets in the early rows to a plain radial core in the
                // last, where heat stays at its full 1 out to d = 0.17.
                float heat =
                    (1 - t) * (0.85f * pocket * (1 - 0.6f * d)) + t * clamp01(1.15f - 0.9f * d);
                float al = clamp01(density * (0.95f - 0.1f * t));
                Col col = fireRamp(heat) * (0.8f + 0.4f * puff);
                // The colour is stored premultiplied by alpha, as in greySheet.
                pre.set(x, y, col * al);
                a.at(x, y) = al;
            });
        },
        colour, alpha);
    out[0] = colour;
    out[1] = greyImage(alpha);
}

void makeDustSheet(Rgb *out) {
    greySheet(out, 0.09f, [](int row, int c, Plane &a) {
        Rng rng = rngMake(3201 + row);
        // Three, four or five blobs, cycling with the row.
        int blobs = 3 + row % 3;
        Plane p(c, c);
        for (int i = 0; i < blobs; i++) {
            float r = c * rngRange(rng, 0.1f, 0.14f);
            addGlow(p, c * 0.5f + rngRange(rng, -0.1f, 0.1f) * c,
                    c * 0.5f + rngRange(rng, -0.1f, 0.1f) * c, r, rngRange(rng, 0.3f, 0.45f));
        }
        forEachCentred(c, c, [&](int x, int y, float dx, float dy) {
            float grain = 0.8f + 0.4f * fbm(x * 5.0f / c, y * 5.0f / c, 3202 + row, 3);
            // The cap comes before the falloff, so a centre clipped flat at 0.8 still fades
            // smoothly outwards.
            a.at(x, y) =
                std::min(0.8f, p.at(x, y) * grain) * radialFalloff(dx, dy, c * 0.42f, 1.0f);
        });
    });
}

void makeTunnelWallSheet(Rgb *out) {
    // Rows follow the tunnel image's brightness: faint specks up to bright lenses.
    greySheet(out, 0.07f, [](int row, int c, Plane &a) {
        float t = row / 7.0f;
        float R = c * (0.14f + 0.14f * t);
        // Stands outside the clamp below, so it is the row's peak alpha: 0.3 in row 0, 1 in row 7.
        float v = 0.3f + 0.7f * t;
        forEachCentred(c, c, [&](int x, int y, float dx, float dy) {
            float d = std::sqrt(dx * dx + dy * dy) / R;
            float core = radialFalloff(dx, dy, R, 1.5f);
            // A bright ring at 0.8 of the radius. The cut at 1.2 is invisible because the curve
            // has already dropped to about 0.00001. Its later factor t leaves row 0 without a rim.
            float rim = std::exp(-std::pow((d - 0.8f) / 0.12f, 2.0f)) * (d < 1.2f ? 1.0f : 0.0f);
            a.at(x, y) = v * clamp01(0.7f * core + 0.45f * rim * t);
        });
    });
}

// Writes colour to out[0] and alpha to out[1], using the width of out[0] for both, so they must be
// square and equal in size. The colour is not multiplied by alpha.
void makeStrandSprite(Rgb *out) {
    int c = out[0].w;
    forEachCentred(c, c, [&](int x, int y, float dx, float dy) {
        float core = radialFalloff(dx, dy, c * 0.18f, 1.5f);
        float halo = radialFalloff(dx, dy, c * 0.48f, 2.5f);
        float al = clamp01(0.95f * core + 0.55f * halo);
        Col col = mixCol(Col{0.62f, 0.78f, 0.9f}, Col{1.0f, 0.93f, 0.8f}, clamp01(core * 1.4f));
        out[0].set(x, y, col);
        out[1].set(x, y, grey(al));
    });
}

void makeFlower(Rgb *out) {
    // Alpha comes from red: petals keep red high, the background is black.
    Rgb &img = out[0];
    int c = img.w;
    float R = c * 0.45f;
    forEachCentred(c, c, [&](int x, int y, float dx, float dy) {
        float d = std::sqrt(dx * dx + dy * dy);
        float ang = std::atan2(dy, dx) + 1.5707963f;
        // The absolute cosine repeats every 72 degrees, giving five petals. It also hides the jump
        // in atan2: a full turn moves the argument by 5 pi, which merely flips the cosine's sign.
        float lobe = std::pow(std::fabs(std::cos(2.5f * ang)), 0.8f);
        // The outline runs from 0.42 R in the notches to R at the petal tips.
        float edge = R * (0.42f + 0.58f * lobe);
        float cover = 1 - smoothstep(edge - 1.5f, edge + 0.5f, d);
        float t = d / R;
        // The sine peaks where the cosine is 0, so these thin lines run along the notches between
        // petals, starting at 0.2 R.
        float vein = std::pow(std::fabs(std::sin(2.5f * ang)), 40.0f) * smoothstep(0.2f, 0.5f, t);
        Col petal =
            mixCol(Col{1.0f, 0.9f, 0.86f}, Col{0.96f, 0.58f, 0.62f}, smoothstep(0.25f, 0.95f, t));
        // Takes away green and blue but no red, because red serves as the alpha; the dots below do
        // the same.
        petal = petal - Col{0, 0.15f, 0.12f} * vein;
        float centre = 1 - smoothstep(c * 0.1f, c * 0.13f, d);
        petal = mixCol(petal, Col{1.0f, 0.78f, 0.3f}, centre);
        // Hashing x / 3 and y / 3 gives blocks of 3 by 3 pixels, of which about 30% are dotted.
        float dots = centre * (hash2(x / 3, y / 3, 3301) > 0.7f ? 0.25f : 0.0f);
        img.set(x, y, (petal - Col{0, dots, dots}) * cover);
    });
}

void makeAltarLight(Rgb *out) {
    Rgb &img = out[0];
    int c = img.w;
    forEachCentred(c, c, [&](int x, int y, float dx, float dy) {
        float core = std::exp(-(dx * dx + dy * dy) / (2 * (c * 0.07f) * (c * 0.07f)));
        float halo = radialFalloff(dx, dy, c * 0.5f, 2.0f);
        // The sum can reach 1.25, so the clamp flattens the very centre. The last falloff then
        // dims everything towards the edge.
        float v = clamp01(0.75f * core + 0.5f * halo) * radialFalloff(dx, dy, c * 0.5f, 0.5f);
        img.set(x, y, Col{1.0f, 0.9f, 0.76f} * v);
    });
}

void makeRipples(Rgb *out) {
    Rgb &img = out[0];
    int c = img.w;
    forEachPolar(c, [&](int x, int y, float d, float ang) {
        // Moves the rings by at most 0.01 of the half side, so they look uneven without touching.
        float wobble = 0.02f * (ringNoise(ang, d * 2, 3401, 8) - 0.5f);
        // Crests lie at multiples of 1/7 of the half side; the cube narrows them and widens the
        // dark gaps.
        float wave = std::pow(0.5f + 0.5f * std::cos(6.2831853f * ((d + wobble) * 7)), 3.0f);
        float v = wave * (1 - smoothstep(0.6f, 1.0f, d)) * (0.4f + 0.6f * d);
        // A warm glowing core: the end's growth draws these sprites through
        // a soft round alpha that is strongest at the centre, so the core
        // is what makes its points shine rather than darken.
        float core = std::exp(-(d / 0.22f) * (d / 0.22f));
        // and a wide warm halo between the rings, so that each point glows
        // into the dark round it instead of sitting in a black disc
        float halo = 0.6f * std::exp(-(d / 0.55f) * (d / 0.55f)) * (1 - smoothstep(0.7f, 1.0f, d));
        // The halo's curve is still near 0.04 at the edge, so its smoothstep factor is what brings
        // it to black there.
        img.set(x, y,
                Col{0.78f, 0.88f, 1.0f} * v + Col{1.0f, 0.85f, 0.6f} * core +
                    Col{1.0f, 0.78f, 0.5f} * halo);
    });
}

void makeGroundSprite(Rgb *out) {
    Rgb &img = out[0];
    int c = img.w;
    forEachCentred(c, c, [&](int x, int y, float dx, float dy) {
        float v = 0.92f * radialFalloff(dx, dy, c * 0.45f, 2.5f);
        img.set(x, y, Col{1.0f, 0.84f, 0.62f} * v);
    });
}

void makeFireDisc(Rgb *out) {
    Rgb &img = out[0];
    int c = img.w;
    forEachPolar(c, [&](int x, int y, float d, float ang) {
        float flame = ringNoise(ang, d * 5, 3501, 12);
        // The flame ends between 0.55 and 0.9 depending on the angle, which makes the ragged
        // outline.
        float reach = 0.55f + 0.35f * flame;
        float heat =
            clamp01(1 - d / reach) * (0.7f + 0.5f * fbm(x * 8.0f / c, y * 8.0f / c, 3502, 4));
        // fireRamp gives a smoke grey at heat 0, so the smoothstep is needed to fade the cool rim
        // to black.
        Col col = fireRamp(heat * 1.1f) * smoothstep(0.0f, 0.25f, heat);
        img.set(x, y, col * (1 - smoothstep(0.85f, 1.0f, d)));
    });
}

void makePressureRing(Rgb *out) {
    Rgb &img = out[0];
    int c = img.w;
    forEachPolar(c, [&](int x, int y, float d, float ang) {
        float n = 0.65f + 0.35f * ringNoise(ang, d * 3, 3601, 16);
        float ring = std::exp(-std::pow((d - 0.8f) / 0.05f, 2.0f));
        // A faint wake on the inner side only. It stops abruptly at 0.8, where the ring is at its
        // brightest and masks the step.
        float trail = smoothstep(0.3f, 0.8f, d) * (d < 0.8f ? 1.0f : 0.0f) * 0.25f;
        float v = (ring + trail) * n * (1 - smoothstep(0.92f, 0.99f, d));
        img.set(x, y, Col{0.9f, 0.9f, 0.95f} * v);
    });
}

void makePressureColumn(Rgb *out) {
    Rgb &img = out[0];
    for (int y = 0; y < img.h; y++)
        for (int x = 0; x < img.w; x++) {
            float u = float(x) / img.w, t = (y + 0.5f) / img.h;
            // 32 cells across against 2 down stretches the noise into vertical streaks, and the
            // period of 32 joins the left and right edges.
            float streak = 0.35f + 0.65f * fbm(u * 32, t * 2, 3701, 4, 32, 0);
            // Fades both ends to black. Since t stays strictly between 0 and 1, the sine is
            // positive, as the fractional power requires.
            float profile = std::pow(std::sin(3.14159265f * t), 1.5f);
            img.set(x, y, Col{0.88f, 0.82f, 0.76f} * (streak * profile));
        }
}

void makeEye(Rgb *out) {
    Rgb &img = out[0];
    int c = img.w;
    forEachCentred(c, c, [&](int x, int y, float dx, float dy) {
        float d = std::sqrt(dx * dx + dy * dy) / (c * 0.5f);
        float ang = std::atan2(dy, dx) + 3.14159265f;
        // 96 cells round the iris against 6 along the radius make thin radial fibres; the period
        // of 96 closes the circle.
        float fibres = valueNoise(ang / 6.2831853f * 96, d * 6, 3801, 96, 0);
        Col iris =
            mixCol(Col{0.42f, 0.25f, 0.09f}, Col{0.88f, 0.62f, 0.26f}, fibres * (0.5f + 0.5f * d));
        iris = iris * (1 - 0.6f * smoothstep(0.7f, 0.85f, d));  // dark limbal ring
        Col socket =
            Col{0.22f, 0.2f, 0.19f} * (0.8f + 0.4f * fbm(x * 8.0f / c, y * 8.0f / c, 3802, 4));
        // Order matters from here: the socket covers the iris beyond 0.88, the pupil goes over
        // that, and the highlight is added last.
        Col col = mixCol(iris, socket, smoothstep(0.84f, 0.88f, d));
        col = mixCol(col, grey(0.02f), 1 - smoothstep(0.27f, 0.3f, d));  // pupil
        // Centres the highlight at (-0.3, -0.3), about 0.42 from the middle and so just outside
        // the pupil.
        float hx = dx / (c * 0.5f) + 0.3f, hy = dy / (c * 0.5f) + 0.3f;
        col = col + grey(0.8f * std::exp(-(hx * hx + hy * hy) / 0.004f));
        img.set(x, y, col);
    });
}

void makeEyeGlow(Rgb *out) {
    Rgb &img = out[0];
    int c = img.w;
    forEachPolar(c, [&](int x, int y, float d, float) {
        // A central glow plus a half-strength ring at 0.75; the angle is not used, so the result
        // is fully round.
        float v = std::exp(-std::pow(d / 0.3f, 2.0f)) +
                  0.5f * std::exp(-std::pow((d - 0.75f) / 0.06f, 2.0f));
        v *= 1 - smoothstep(0.9f, 1.0f, d);
        img.set(x, y, Col{1.0f, 0.12f, 0.05f} * clamp01(v));
    });
}
