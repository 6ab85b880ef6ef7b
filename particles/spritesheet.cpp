/*
 * Loads a sprite sheet's texture and works out how far each particle of a batch lies from the
 * focal plane, as a capped fade value. The loader stores the grid's size beside the texture, and
 * the fade code takes its cap from the column count. Particles go four at a time through SSE, the
 * remaining ones through the same formula in scalar code.
 */
#include "particles/spritesheet.h"

#include <cmath>
#include <cstdlib>

#include "base/report.h"
#include "engine/texload.h"
#include "particles/lanes.h"

SpriteSheet *moskLoadSpriteSheet(const char *colourPath, const char *alphaPath, int columns,
                                 int rows, RenderFlags textureFlags) {
    // Cells are picked with a modulo by these counts.
    if (columns < 1 || rows < 1)
        moskFatalf("%s: a sprite sheet needs at least one column and one row (got %d x %d)",
                   colourPath ? colourPath : alphaPath, columns, rows);
    Texture *texture =
        moskLoadTexture(colourPath, alphaPath, nullptr, 1.0f, 1.0f, 1.0f, textureFlags);
    SpriteSheet *sheet = (SpriteSheet *)malloc(sizeof(SpriteSheet));
    if (!sheet) moskFatalf("%s: out of memory for its sprite sheet", colourPath);
    sheet->texture = texture;
    sheet->columns = columns;
    sheet->rows = rows;
    return sheet;
}

void moskComputeFade(const SpriteSheet *sheet, const float *positions, float *fade, int count,
                     const Camera *camera, float focusRange) {
    const float *eye = camera->eye;
    float a[3] = {camera->target[0] - eye[0], camera->target[1] - eye[1],
                  camera->target[2] - eye[2]};
    float length = sqrtf(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    float l2 = length * length;
    // With 8 columns the cap is 7/8 = 0.875, so fade times columns reaches at most 7, the last
    // cell; one column makes it 0.
    float limit = (float)(sheet->columns - 1) / (float)sheet->columns;
    int i = 0;
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), top = _mm_set1_ps(limit);
    const __m128 sign = _mm_set1_ps(-0.0f);
    for (; i + 4 <= count; i += 4) {
        __m128 d = _mm_div_ps(fourAlongAxis(positions + 3 * i, eye, a), _mm_set1_ps(l2));
        // Clearing the sign bit gives |1 - d|: with focusRange 2, d = 0.5 yields 0.25.
        __m128 f = _mm_div_ps(_mm_andnot_ps(sign, _mm_sub_ps(one, d)), _mm_set1_ps(focusRange));
        __m128 over = _mm_cmpgt_ps(f, top);
        f = _mm_or_ps(_mm_and_ps(over, top), _mm_andnot_ps(over, f));
        // The comparison yields all-one or all-zero bits, so lanes at or behind the eye plane
        // become 0.
        _mm_storeu_ps(fade + i, _mm_and_ps(_mm_cmpgt_ps(d, zero), f));
    }
    for (; i < count; i++) {
        const float *p = positions + 3 * i;
        float d = ((p[0] - eye[0]) * a[0] + (p[1] - eye[1]) * a[1] + (p[2] - eye[2]) * a[2]) / l2;
        if (d > 0.0f) {
            float f = fabsf(1.0f - d) / focusRange;
            fade[i] = f > limit ? limit : f;
        } else {
            fade[i] = 0.0f;
        }
    }
}
