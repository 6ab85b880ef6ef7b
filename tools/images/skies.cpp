// Skies (panoramas with clouds and a glowing horizon band) and environment
// maps (mirror-ball views of a simple world: sky, horizon glow, ground, lights).
#include <cmath>

#include "draw.h"
#include "makers.h"
#include "noise.h"

namespace {

// Filled by position in the makers below, so the order of the fields matters.
struct SkyStyle {
    uint32_t seed;
    Col zenith, horizon, ground, glow;
    Col cloudDark, cloudLit;
    float cloudCover;  // 0..1
    // The glow falls to 1/e at this elevation, and the cloud lighting at three times it. It is a
    // divisor, so it must not be 0.
    float glowWidth;   // in elevation units
};

// Cloud density of a flat layer seen at elevation e (-1..1) and azimuth u (0..1).
float cloudLayer(float u, float e, uint32_t seed, float cover) {
    // A flat layer recedes as 1 / elevation. The 0.1 caps the distance at 10 on the horizon, where
    // it would otherwise be infinite; straight up it is about 0.91.
    float dist = 1.0f / (std::fabs(e) + 0.1f);
    // The 16 cells round the azimuth match the period of 16, so u = 0 and u = 1 meet. The other
    // axis is untiled; dist * 1.6 stays within 16, so the offset of 40 gives the lower layer noise
    // of its own.
    float n = fbm(u * 16, dist * 1.6f + (e < 0 ? 40.0f : 0.0f), seed, 6, 16, 0);
    float fade = smoothstep(0.0f, 0.05f, std::fabs(e));  // haze swallows the layer at the horizon
    if (e < 0)
        fade *=
            1 - 0.8f * smoothstep(0.2f, 0.7f, -e);  // the layer below thins out toward the nadir
    // More cover lowers both thresholds: at 0 clouds build from 0.62 to 0.9, at 1 from 0.32 to
    // 0.6.
    return smoothstep(0.62f - 0.3f * cover, 0.9f - 0.3f * cover, n) * fade;
}

// Layers the colour from back to front: gradient, horizon glow, then clouds, which therefore cover
// the glow. Exponents below 1 make the colour leave the horizon quickly: at e = 0.1 it is already
// 28% of the way to the zenith.
Col skyAt(const SkyStyle &s, float u, float e) {
    Col c = e > 0 ? mixCol(s.horizon, s.zenith, std::pow(e, 0.55f))
                  : mixCol(s.horizon, s.ground, std::pow(-e, 0.45f));
    float band = std::exp(-(e * e) / (s.glowWidth * s.glowWidth));
    // The second coordinate is fixed, so the brightness varies with azimuth alone, between 0.75
    // and 1.25, and repeats after a full turn.
    float flicker = 0.75f + 0.5f * fbm(u * 8, 0.5f, s.seed + 5, 4, 8, 0);
    c = c + s.glow * (band * flicker);
    float cloud = cloudLayer(u, e, s.seed, s.cloudCover);
    // Clouds near the horizon take the lit colour, those high up or far below the dark one.
    float lit = std::exp(-std::fabs(e) / (s.glowWidth * 3));
    Col cc = mixCol(s.cloudDark, s.cloudLit, lit);
    // The 0.85 leaves some sky showing through the densest cloud.
    return mixCol(c, cc, cloud * 0.85f);
}

// u stops one column short of 1, since that column would repeat u = 0. Rows are sampled at their
// centres from top to bottom: a height of 4 gives e = 0.75, 0.25, -0.25, -0.75.
void panorama(Rgb &img, const SkyStyle &s) {
    for (int y = 0; y < img.h; y++)
        for (int x = 0; x < img.w; x++)
            img.set(x, y, skyAt(s, float(x) / img.w, 1 - 2 * (y + 0.5f) / img.h));
}

// A direction of any non-zero length, since envAt divides by it. A sharpness of 0 marks an empty
// slot, which is what {} gives.
struct Light {
    float x, y, z;
    Col colour;
    float sharpness;
};

struct EnvStyle {
    uint32_t seed;
    Col zenith, horizon, ground, glow;
    float glowWidth;
    float windows;  // bright panels around the horizon (corridor lights)
    // How far clouds replace the sky colour, 0..1; at 0 they are skipped.
    float clouds;
    Light lights[3];
};

// Expects a unit direction with y up: ry serves directly as the elevation, and the light cosines
// stay within 1 only then.
Col envAt(const EnvStyle &s, float rx, float ry, float rz) {
    float e = ry;
    Col c = e > 0 ? mixCol(s.horizon, s.zenith, std::pow(e, 0.5f))
                  : mixCol(s.horizon, s.ground, std::pow(-e, 0.4f));
    c = c + s.glow * std::exp(-(e * e) / (s.glowWidth * s.glowWidth));
    // 0..1 round the horizon, with +z at 0.5 and the seam at -z. The cloud period of 8 and the 12
    // panels are whole numbers per turn, so neither shows that seam.
    float az = std::atan2(rx, rz) / 6.2831853f + 0.5f;
    if (s.clouds > 0 && e > 0) {
        float cl = smoothstep(0.5f, 0.8f, fbm(az * 8, e * 4, s.seed, 5, 8, 0));
        c = mixCol(c, s.horizon * 1.05f, cl * s.clouds);
    }
    if (s.windows > 0) {
        float f = az * 12 - std::floor(az * 12);
        // Lights a narrow slice of each twelfth, roughly f = 0.04 to 0.18, with soft sides.
        float strip = smoothstep(0.02f, 0.05f, f) * (1 - smoothstep(0.16f, 0.19f, f));
        float rows = smoothstep(0.05f, 0.1f, e) * (1 - smoothstep(0.45f, 0.5f, e));
        c = c + grey(s.windows * strip * rows);
    }
    for (const Light &l : s.lights) {
        // Must come before the division: an empty slot has length 0.
        if (l.sharpness <= 0) continue;
        float len = std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z);
        float d = (rx * l.x + ry * l.y + rz * l.z) / len;
        // Lights behind the direction add nothing, which also keeps pow from a negative base.
        // Higher sharpness gives a smaller spot: at d = 0.9, an exponent of 8 leaves 0.43 but 60
        // only 0.002.
        if (d > 0) c = c + l.colour * std::pow(d, l.sharpness);
    }
    return c;
}

void environment(Rgb &img, const EnvStyle &s) {
    img = sphereMap(img.w, [&](float x, float y, float z) { return envAt(s, x, y, z); });
}

// Tileable cloud cover of `cells` noise cells across: `clear` where the noise
// is below low, `cloudy` above high.
void cloudTile(Rgb &img, int cells, uint32_t seed, float low, float high, Col clear, Col cloudy) {
    forEachUv(img.w, img.h, [&](int x, int y, float u, float v) {
        // periodY is left out and so follows cells, which makes the noise repeat on both axes.
        float n = fbm(u * cells, v * cells, seed, 6, cells);
        float cloud = smoothstep(low, high, n);
        img.set(x, y, mixCol(clear, cloudy, cloud));
    });
}

}  // namespace

// Fills two images, colour in out[0] and alpha in out[1]; each must already have its size.
void makeSkyShells(Rgb *out) {
    SkyStyle s{2101,
               {0.2f, 0.24f, 0.3f},
               {0.62f, 0.6f, 0.58f},
               {0.14f, 0.13f, 0.13f},
               {0.45f, 0.3f, 0.16f},
               {0.3f, 0.3f, 0.33f},
               {0.85f, 0.72f, 0.58f},
               0.7f,
               0.12f};
    panorama(out[0], s);
    // Alpha: bands along the elevation broken by holes, so stacked shells read as depth.
    Rgb &alpha = out[1];
    forEachUv(alpha.w, alpha.h, [&](int x, int y, float u, float v) {
        float warp = 0.06f * fbm(u * 4, v * 4, 2102, 4, 4, 4);
        // Seven whole cycles over v, so the bands close up where v wraps. The warp shifts them by
        // at most 0.06 * 7 = 0.42 of a cycle.
        float bands = 0.5f + 0.5f * std::sin(6.2831853f * (7 * v + warp * 7));
        bands = smoothstep(0.25f, 0.75f, bands);
        float holes = smoothstep(0.38f, 0.58f, fbm(u * 12, v * 6, 2103, 5, 12, 6));
        // The second term leaves a faint veil between bands, while the holes cut both terms to 0.
        alpha.set(x, y, grey(0.9f * bands * holes + 0.06f * holes));
    });
}

void makeSeaSkyDome(Rgb *out) {
    panorama(out[0], {2201,
                      {0.36f, 0.42f, 0.5f},
                      {0.72f, 0.74f, 0.76f},
                      {0.3f, 0.33f, 0.36f},
                      {0.35f, 0.26f, 0.16f},
                      {0.42f, 0.45f, 0.5f},
                      {0.86f, 0.82f, 0.76f},
                      0.55f,
                      0.09f});
}

void makeHazeTile(Rgb *out) {
    cloudTile(out[0], 6, 2301, 0.4f, 0.75f, {0.5f, 0.56f, 0.63f}, {0.82f, 0.8f, 0.76f});
}

void makeDarkSky(Rgb *out) {
    // Multiplied over the picture: mostly light, clouds darken it.
    cloudTile(out[0], 5, 2401, 0.35f, 0.8f, {0.86f, 0.84f, 0.82f}, {0.3f, 0.32f, 0.38f});
}

void makeCorridorEnvironment(Rgb *out) {
    environment(out[0], {2501,
                         {0.5f, 0.55f, 0.62f},
                         {0.78f, 0.78f, 0.76f},
                         {0.28f, 0.26f, 0.25f},
                         {0.1f, 0.08f, 0.06f},
                         0.1f,
                         0.35f,
                         0.3f,
                         {{0, 1, 0.2f, {0.2f, 0.2f, 0.2f}, 8}, {}, {}}});
}

void makeNeutralEnvironment(Rgb *out) {
    environment(out[0], {2601,
                         {0.58f, 0.64f, 0.72f},
                         {0.9f, 0.86f, 0.8f},
                         {0.36f, 0.32f, 0.28f},
                         {0.05f, 0.04f, 0.02f},
                         0.15f,
                         0,
                         0.5f,
                         {{-0.5f, 0.7f, 0.5f, {0.3f, 0.26f, 0.2f}, 30}, {}, {}}});
}

void makeGoldenEnvironment(Rgb *out) {
    environment(out[0], {2701,
                         {0.5f, 0.4f, 0.22f},
                         {0.78f, 0.62f, 0.34f},
                         {0.22f, 0.15f, 0.06f},
                         {0.12f, 0.08f, 0.02f},
                         0.12f,
                         0.2f,
                         0.4f,
                         {{-0.4f, 0.8f, 0.4f, {0.45f, 0.36f, 0.18f}, 40},
                          {0.7f, 0.2f, 0.6f, {0.25f, 0.18f, 0.08f}, 20},
                          {}}});
}

void makePillarEnvironment(Rgb *out) {
    environment(out[0], {2801,
                         {0.42f, 0.47f, 0.55f},
                         {0.74f, 0.68f, 0.6f},
                         {0.12f, 0.1f, 0.08f},
                         {0.3f, 0.2f, 0.1f},
                         0.1f,
                         0,
                         0.6f,
                         {{0.3f, 0.5f, 0.8f, {0.4f, 0.34f, 0.26f}, 60}, {}, {}}});
}

// The second light has a negative y, so it adds its sheen from below the horizon.
void makeShellEnvironment(Rgb *out) {
    // Its red channel is the shell's alpha: dark (clear) with bright sheens.
    environment(out[0], {2901,
                         {0.1f, 0.1f, 0.12f},
                         {0.2f, 0.17f, 0.15f},
                         {0.03f, 0.03f, 0.03f},
                         {0.5f, 0.38f, 0.26f},
                         0.05f,
                         0,
                         0,
                         {{-0.5f, 0.6f, 0.6f, {0.75f, 0.68f, 0.6f}, 24},
                          {0.6f, -0.2f, 0.7f, {0.35f, 0.3f, 0.26f}, 12},
                          {}}});
}

// The glow is black, but its width must still be non-zero, or the horizon would compute 0 / 0.
void makeFloorLightMap(Rgb *out) {
    environment(out[0], {3001,
                         {0.95f, 0.9f, 0.8f},
                         {0.3f, 0.27f, 0.24f},
                         {0.08f, 0.07f, 0.06f},
                         {0, 0, 0},
                         0.1f,
                         0,
                         0,
                         {{0.2f, 1, 0.3f, {0.3f, 0.26f, 0.2f}, 6}, {}, {}}});
}
