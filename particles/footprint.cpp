#include "particles/footprint.h"

#include <cmath>
#include <cstdlib>

#include "base/scratch.h"
#include "engine/mosk.h"
#include "particles/quads.h"

// The farthest from the centre of the repeats of one texel centre that a
// sample inside the square can reach: those within a texel of its edges
// on both axes. ds and dt are in half-widths, the period in each too.
static float farthestRepeat(float ds, float dt, float periodS, float periodT, float texelS,
                            float texelT) {
    float farthest2 = -1.0f;
    for (int i = -1; i <= 1; i++) {
        float s = ds + (float)i * periodS;
        if (!(std::fabs(s) < 1.0f + texelS)) continue;
        for (int j = -1; j <= 1; j++) {
            float t = dt + (float)j * periodT;
            if (std::fabs(t) < 1.0f + texelT) farthest2 = std::fmax(farthest2, s * s + t * t);
        }
    }
    return farthest2;
}

float moskFootprintRadius(const unsigned char *alpha, int w, int h, float scaleS, float scaleT) {
    // In half-widths of the square: the texture repeats every 2 / scale,
    // and one texel is that over its count.
    const float periodS = 2.0f / scaleS, periodT = 2.0f / scaleT;
    const float texelS = periodS / (float)w, texelT = periodT / (float)h;
    const float centreS = 0.5f * scaleS, centreT = 0.5f * scaleT;
    float farthest2 = -1.0f;
    for (int y = 0; y < h; y++) {
        float dt = ((float)y + 0.5f) / (float)h - centreT;
        dt = (dt - std::floor(dt + 0.5f)) * periodT;
        for (int x = 0; x < w; x++) {
            if (!alpha[(size_t)y * w + x]) continue;
            float ds = ((float)x + 0.5f) / (float)w - centreS;
            ds = (ds - std::floor(ds + 0.5f)) * periodS;
            farthest2 =
                std::fmax(farthest2, farthestRepeat(ds, dt, periodS, periodT, texelS, texelT));
        }
    }
    if (farthest2 < 0.0f) return 0.0f;
    return std::sqrt(farthest2) + std::sqrt(texelS * texelS + texelT * texelT);
}

// Footprints by GL texture name, made on first use.
enum { footprintCacheSize = 16 };
struct FootprintCache {
    unsigned int names[footprintCacheSize];
    SpriteFootprint footprints[footprintCacheSize];
    int count;
};
static FootprintCache footprintCache;

static void readFootprint(const Texture *texture, SpriteFootprint *f) {
    GLint oldBinding = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &oldBinding);
    glBindTexture(GL_TEXTURE_2D, texture->glName);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    f->levels = 0;
    float reach = 0.0f;
    const int levels = (texture->flags & TexNoMipmap) ? 1 : footprintMaxLevels;
    for (int k = 0; k < levels; k++) {
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, k, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, k, GL_TEXTURE_HEIGHT, &h);
        if (w <= 0 || h <= 0) break;
        unsigned char *alpha = (unsigned char *)malloc((size_t)w * h);
        if (!alpha) moskFatalf("out of memory for a %dx%d sprite footprint", w, h);
        glGetTexImage(GL_TEXTURE_2D, k, GL_ALPHA, GL_UNSIGNED_BYTE, alpha);
        f->radius[k] = moskFootprintRadius(alpha, w, h, texture->scaleS, texture->scaleT);
        free(alpha);
        reach = std::fmax(reach, f->radius[k]);
        f->reach[k] = reach;
        if (k == 0) f->texelsAcross = (float)w * texture->scaleS;
        f->levels = k + 1;
    }
    glBindTexture(GL_TEXTURE_2D, (GLuint)oldBinding);
}

const SpriteFootprint *moskSpriteFootprint(const Texture *texture) {
    FootprintCache &c = footprintCache;
    for (int i = 0; i < c.count; i++)
        if (c.names[i] == texture->glName) return &c.footprints[i];
    // A full cache starts again: a scene uses a handful of sprite textures.
    if (c.count == footprintCacheSize) c.count = 0;
    readFootprint(texture, &c.footprints[c.count]);
    c.names[c.count] = texture->glName;
    return &c.footprints[c.count++];
}

float moskFootprintScale(const SpriteFootprint &footprint, float pixelsAcross) {
    if (footprint.levels <= 0 || !(pixelsAcross > 0.0f)) return 1.0f;
    // The level of detail, one up: a rasteriser rounds to the nearest level
    // (half a level) and may take the derivatives' largest component for
    // their length (up to half a level either way).
    float lod = std::log2(footprint.texelsAcross / pixelsAcross) + 1.0f;
    int level = lod < 0.0f                             ? 0
                : lod >= (float)(footprint.levels - 1) ? footprint.levels - 1
                                                       : (int)lod;
    float r = footprint.reach[level];
    return r < 1.0f ? r : 1.0f;
}

void moskTightenParticleQuads(const QuadBatch &batch, const QuadOutput &out,
                              const SpriteFootprint &footprint, float pixelsPerUnit,
                              const float depthRow[4]) {
    // The square's side is s sqrt 2 for corners at distance s.
    const float sideScale = 1.41421356f * batch.sizeScale * pixelsPerUnit;
    for (int j = 0; j < batch.n; j++) {
        const int32_t p = batch.kept[j];
        const float *P = batch.positions + 3 * p;
        float depth = -(depthRow[0] * P[0] + depthRow[1] * P[1] + depthRow[2] * P[2] + depthRow[3]);
        if (!(depth > 0.0f)) continue;
        float side = sideScale * (batch.sizes ? batch.sizes[p] : 1.0f) / depth;
        float r = moskFootprintScale(footprint, std::fabs(side));
        if (!(r < 1.0f)) continue;
        float *c = out.corners + 12 * j;
        for (int k = 0; k < 4; k++)
            for (int a = 0; a < 3; a++) c[3 * k + a] = P[a] + r * (c[3 * k + a] - P[a]);
        float *t = out.texCoords0 + 8 * j;
        for (int k = 0; k < 8; k++) t[k] = 0.5f + r * (t[k] - 0.5f);
    }
}
