/*
 * Sets single lines of text with FreeType and adds them to a plane as coverage. One layout pass
 * serves both entry points: measuring runs it with a callback that does nothing, and drawing
 * measures first to find the left edge, then runs it again to copy the glyph bitmaps. Opened faces
 * stay in a per-thread cache keyed by full path, so a font is loaded once per thread.
 */
#include "text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <map>

#include "tools/toolkit/fail.h"

std::string fontDirectory = "/usr/share/fonts/truetype/dejavu";

namespace {

struct FontCache {
    FT_Library library = nullptr;
    std::map<std::string, FT_Face> faces;
    ~FontCache() {
        // Faces belong to the library, so they are released before it.
        for (auto &f : faces) FT_Done_Face(f.second);
        if (library) FT_Done_FreeType(library);
    }
};

thread_local FontCache cache;

FT_Face face(const TextStyle &style) {
    if (!cache.library && FT_Init_FreeType(&cache.library)) toolFail("cannot initialise FreeType");
    std::string path = fontDirectory + "/" + style.font;
    auto it = cache.faces.find(path);
    if (it != cache.faces.end()) return it->second;
    FT_Face f;
    if (FT_New_Face(cache.library, path.c_str(), 0, &f))
        toolFail("cannot load font %s (install fonts-dejavu-core)", path.c_str());
    cache.faces[path] = f;
    return f;
}

// Walks the glyphs of a line at 1/64-pixel precision, calling f for each
// rendered glyph bitmap with its pen position.
template <class F> float layout(const TextStyle &style, const std::string &text, F f) {
    FT_Face fc = face(style);
    // At 72 dpi a point equals a pixel, so the size in pixels can be passed as points.
    FT_Set_Char_Size(fc, 0, FT_F26Dot6(std::lround(style.pixelSize * 64)), 72, 72);
    FT_Matrix m = {FT_Fixed(std::lround(style.stretchX * 65536)), 0, 0, 0x10000};
    float pen = 0;
    FT_UInt previous = 0;
    for (unsigned char ch : text) {
        FT_UInt index = FT_Get_Char_Index(fc, ch);
        if (previous && index && FT_HAS_KERNING(fc)) {
            FT_Vector k;
            FT_Get_Kerning(fc, previous, index, FT_KERNING_UNFITTED, &k);
            pen += k.x / 64.0f * style.stretchX;
        }
        // The pen's fraction shifts the outline before rendering and its whole part goes to the
        // callback: a pen of 10.25 gives a delta of 16/64 and position 10.
        FT_Vector delta = {FT_Pos(std::lround((pen - std::floor(pen)) * 64)), 0};
        FT_Set_Transform(fc, &m, &delta);
        if (FT_Load_Glyph(fc, index, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) == 0) {
            f(fc->glyph, std::floor(pen));
            pen += fc->glyph->advance.x / 64.0f + style.tracking;
        }
        previous = index;
    }
    // The cached face is used again by later calls, so it must not keep this style's transform.
    FT_Set_Transform(fc, nullptr, nullptr);
    // Tracking was also added after the last glyph; take that one off.
    return pen - style.tracking;
}

}  // namespace

float textWidth(const TextStyle &style, const std::string &text) {
    return layout(style, text, [](FT_GlyphSlot, float) {});
}

void drawText(Plane &p, const TextStyle &style, const std::string &text, float x, float baselineY,
              Align align, float value) {
    float w = textWidth(style, text);
    float left = align == Align::Left ? x : (align == Align::Centre ? x - w * 0.5f : x - w);
    int ox = int(std::lround(left)), oy = int(std::lround(baselineY));
    layout(style, text, [&](FT_GlyphSlot g, float pen) {
        const FT_Bitmap &b = g->bitmap;
        for (unsigned r = 0; r < b.rows; r++)
            for (unsigned c = 0; c < b.width; c++) {
                int px = ox + int(pen) + g->bitmap_left + int(c);
                // bitmap_top counts upwards from the baseline while plane rows run downwards.
                int py = oy - g->bitmap_top + int(r);
                if (px < 0 || py < 0 || px >= p.w || py >= p.h) continue;
                float cov = b.buffer[r * b.pitch + c] / 255.0f * value;
                if (cov > p.at(px, py)) p.at(px, py) = cov;
            }
    });
}
