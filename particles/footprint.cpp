#include "particles/footprint.h"

#include <cmath>
#include <cstdlib>

#include "base/scratch.h"
#include "engine/mosk.h"
#include "particles/quads.h"

float moskFootprintRadius(const unsigned char *alpha, int w, int h, const float cell[4]) {
    // In half-widths of the cell, about its centre.
    const float unitS = 2.0f / (cell[2] - cell[0]), unitT = 2.0f / (cell[3] - cell[1]);
    const float centreS = 0.5f * (cell[0] + cell[2]), centreT = 0.5f * (cell[1] + cell[3]);
    // A sample at s reads the texels whose centres lie within a texel of it.
    const int x0 = (int)std::floor(cell[0] * (float)w - 1.5f);
    const int x1 = (int)std::ceil(cell[2] * (float)w + 0.5f);
    const int y0 = (int)std::floor(cell[1] * (float)h - 1.5f);
    const int y1 = (int)std::ceil(cell[3] * (float)h + 0.5f);
    float farthest2 = -1.0f;
    for (int y = y0; y <= y1; y++) {
        const unsigned char *row = alpha + (size_t)(((y % h) + h) % h) * w;
        float dt = (((float)y + 0.5f) / (float)h - centreT) * unitT;
        for (int x = x0; x <= x1; x++) {
            if (!row[((x % w) + w) % w]) continue;
            float ds = (((float)x + 0.5f) / (float)w - centreS) * unitS;
            farthest2 = std::fmax(farthest2, ds * ds + dt * dt);
        }
    }
    if (farthest2 < 0.0f) return 0.0f;
    const float texelS = unitS / (float)w, texelT = unitT / (float)h;
    return std::sqrt(farthest2) + std::sqrt(texelS * texelS + texelT * texelT);
}

// Footprints by GL texture name and grid, made on first use.
enum { footprintCacheSize = 16 };
struct FootprintCache {
    unsigned int names[footprintCacheSize];
    TextureFootprint footprints[footprintCacheSize];
    int count;
};
static FootprintCache footprintCache;

// Every cell's radius in level k, its alpha w x h, into f's reach.
static void readLevel(const Texture *texture, int k, int w, int h, TextureFootprint *f) {
    unsigned char *alpha = (unsigned char *)malloc((size_t)w * h);
    if (!alpha) moskFatalf("out of memory for a %dx%d sprite footprint", w, h);
    glGetTexImage(GL_TEXTURE_2D, k, GL_ALPHA, GL_UNSIGNED_BYTE, alpha);
    const float cellS = texture->scaleS / (float)f->columns;
    const float cellT = texture->scaleT / (float)f->rows;
    for (int r = 0; r < f->rows; r++) {
        for (int c = 0; c < f->columns; c++) {
            const float cell[4] = {(float)c * cellS, (float)r * cellT, (float)(c + 1) * cellS,
                                   (float)(r + 1) * cellT};
            int i = r * f->columns + c;
            float radius = moskFootprintRadius(alpha, w, h, cell);
            f->reach[k][i] = k == 0 ? radius : std::fmax(radius, f->reach[k - 1][i]);
        }
    }
    free(alpha);
}

static void readFootprint(const Texture *texture, int columns, int rows, TextureFootprint *f) {
    f->levels = 0;
    f->columns = columns;
    f->rows = rows;
    if (columns < 1 || rows < 1 || columns * rows > footprintMaxCells) return;
    GLint oldBinding = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &oldBinding);
    glBindTexture(GL_TEXTURE_2D, texture->glName);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const int levels = (texture->flags & TexNoMipmap) ? 1 : footprintMaxLevels;
    for (int k = 0; k < levels; k++) {
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, k, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, k, GL_TEXTURE_HEIGHT, &h);
        if (w <= 0 || h <= 0) break;
        if (k == 0) f->texelsAcross = (float)w * texture->scaleS / (float)columns;
        readLevel(texture, k, w, h, f);
        f->levels = k + 1;
    }
    glBindTexture(GL_TEXTURE_2D, (GLuint)oldBinding);
    // The first level no cell's reach keeps inside its square, and the
    // sprite size whose level of detail plus one reaches it.
    int none = f->levels;
    for (int k = f->levels - 1; k >= 0; k--) {
        bool any = false;
        for (int i = 0; i < columns * rows; i++) any = any || f->reach[k][i] < 1.0f;
        if (!any) none = k;
    }
    f->shrinksAbove = f->texelsAcross / std::ldexp(1.0f, none - 1);
}

const TextureFootprint *moskTextureFootprint(const Texture *texture, int columns, int rows) {
    FootprintCache &c = footprintCache;
    for (int i = 0; i < c.count; i++) {
        const TextureFootprint &f = c.footprints[i];
        if (c.names[i] == texture->glName && f.columns == columns && f.rows == rows) return &f;
    }
    // A full cache starts again: a scene uses a handful of sprite textures.
    if (c.count == footprintCacheSize) c.count = 0;
    readFootprint(texture, columns, rows, &c.footprints[c.count]);
    c.names[c.count] = texture->glName;
    return &c.footprints[c.count++];
}

float moskFootprintScale(const TextureFootprint &footprint, int cell, float pixelsAcross) {
    if (footprint.levels <= 0 || !(pixelsAcross > 0.0f)) return 1.0f;
    // The level of detail, one up: a rasteriser rounds to the nearest level
    // (half a level) and may take the derivatives' largest component for
    // their length (up to half a level either way).
    float lod = std::log2(footprint.texelsAcross / pixelsAcross) + 1.0f;
    int last = footprint.levels - 1;
    int level = lod < 0.0f ? 0 : lod >= (float)last ? last : (int)lod;
    float r = footprint.reach[level][cell];
    return r < 1.0f ? r : 1.0f;
}

// The cell of the grid whose centre the square's coordinates (A and C of
// eight) surround, and that centre.
static int cellOf(const TextureFootprint &f, const float *t, float centre[2]) {
    centre[0] = 0.5f * (t[0] + t[4]);
    centre[1] = 0.5f * (t[1] + t[5]);
    int c = (int)std::floor(centre[0] * (float)f.columns);
    int r = (int)std::floor(centre[1] * (float)f.rows);
    c = ((c % f.columns) + f.columns) % f.columns;
    r = ((r % f.rows) + f.rows) % f.rows;
    return r * f.columns + c;
}

static void shrinkCoords(float *t, const float centre[2], float r) {
    for (int k = 0; k < 8; k++) t[k] = centre[k & 1] + r * (t[k] - centre[k & 1]);
}

void moskTightenQuads(const QuadBatch &batch, const QuadOutput &out,
                      const TextureFootprint &footprint, float pixelsPerUnit,
                      const float depthRow[4]) {
    if (footprint.levels <= 0) return;
    // The square's side is s sqrt 2 for corners at distance s.
    const float sideScale = 1.41421356f * batch.sizeScale * pixelsPerUnit;
    for (int j = 0; j < batch.n; j++) {
        const int32_t p = batch.kept[j];
        const float *P = batch.positions + 3 * p;
        float depth = -(depthRow[0] * P[0] + depthRow[1] * P[1] + depthRow[2] * P[2] + depthRow[3]);
        if (!(depth > 0.0f)) continue;
        float side = std::fabs(sideScale * (batch.sizes ? batch.sizes[p] : 1.0f) / depth);
        if (!(side > footprint.shrinksAbove)) continue;
        float *t0 = out.texCoords0 + 8 * j, *t1 = out.texCoords1 ? out.texCoords1 + 8 * j : nullptr;
        float centre0[2], centre1[2];
        float r = moskFootprintScale(footprint, cellOf(footprint, t0, centre0), side);
        if (t1)
            r = std::fmax(r, moskFootprintScale(footprint, cellOf(footprint, t1, centre1), side));
        if (!(r < 1.0f)) continue;
        float *c = out.corners + 12 * j;
        for (int k = 0; k < 4; k++)
            for (int a = 0; a < 3; a++) c[3 * k + a] = P[a] + r * (c[3 * k + a] - P[a]);
        shrinkCoords(t0, centre0, r);
        if (t1) shrinkCoords(t1, centre1, r);
    }
}
