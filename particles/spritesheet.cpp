#include "particles/spritesheet.h"

#include <cmath>
#include <cstdlib>

#include "engine/texture.h"
#include "shell/report.h"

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
    float limit = (float)(sheet->columns - 1) / (float)sheet->columns;
    for (int i = 0; i < count; i++) {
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
