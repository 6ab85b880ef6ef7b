// Text set with FreeType from the Debian DejaVu fonts, drawn as coverage
// into a plane. Each thread keeps its own FreeType library.
#pragma once
#include <string>

#include "canvas.h"

struct TextStyle {
    const char *font;       // file name under the DejaVu directory, e.g. "DejaVuSans.ttf"
    float pixelSize;        // em size in pixels
    float stretchX = 1.0f;  // horizontal scale (pictures shown at another aspect)
    float tracking = 0.0f;  // extra advance per glyph, pixels
};

enum class Align { Left, Centre, Right };

// Directory holding the DejaVu fonts; fonts-dejavu-core installs them here.
extern std::string fontDirectory;

// Advance width of a line, pixels.
float textWidth(const TextStyle &style, const std::string &text);
// Draws one line with its baseline at y; x is the left edge, centre or right
// edge by align. Coverage is multiplied by value and blended with max.
// Fails (exits with a message naming the font) if the font cannot be loaded.
void drawText(Plane &p, const TextStyle &style, const std::string &text, float x, float baselineY,
              Align align, float value = 1.0f);
