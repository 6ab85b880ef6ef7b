/*
 * Draws a small text panel over the picture with the time, the frame rate, geometry counts and the
 * framebuffer's bit depths, in a 4 x 8 pixel font. moskInitDebugFont has to run first: it spreads
 * the glyph art into fontAtlas and makes the panel's texture. moskPanelLine then copies glyphs
 * from the atlas into infoPanelImage, one text line below the other. moskDrawInfoPanel adds its
 * own five lines, uploads the image and blends it over the frame. Lines written earlier for the
 * same panel stay above those five, because all of them share panelLineCount.
 */
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/screen.h"
#include "engine/mosk.h"
#include "platform/platform.h"
#include "shell/devaids.h"

unsigned char fontAtlas[fontAtlasSize * fontAtlasSize];
unsigned char infoPanelImage[infoPanelSize * infoPanelSize * 4];
Texture *infoPanelTexture;

// Frame-rate state: time of the previous panel, panels drawn so far, the
// sum of the rates measured, the latest rate and their mean.
static double panelPreviousMs;
// Before its increment in measureFrameRate this is also the number of intervals between panels,
// which is what the mean divides by.
static int panelCalls;
static double panelRateSum, panelRate, panelRateMean;

// 4 x 8 glyphs, rows from the top; '#' a set pixel. "A" and "0" are the
// originals; the others are drawn to match: capitals and digits five rows
// high from row 1, lower case three rows high from row 3 with ascenders
// from row 1 and descenders to row 7.
struct GlyphArt {
    char c;
    // Eight groups of four marks, 32 in all; the spaces only separate the rows. moskFontGlyph
    // gives each mark one bit of a 32-bit word, so a 33rd mark would make its shift count
    // negative.
    const char *rows;
};
static const GlyphArt glyphArt[] = {
    {'0', ".... .##. #.#. #.#. #.#. ##.. .... ...."},
    {'1', ".... .#.. ##.. .#.. .#.. ###. .... ...."},
    {'2', ".... ##.. ..#. .#.. #... ###. .... ...."},
    {'3', ".... ##.. ..#. .#.. ..#. ##.. .... ...."},
    {'4', ".... #.#. #.#. ###. ..#. ..#. .... ...."},
    {'5', ".... ###. #... ##.. ..#. ##.. .... ...."},
    {'6', ".... .##. #... ###. #.#. ###. .... ...."},
    {'7', ".... ###. ..#. .#.. .#.. .#.. .... ...."},
    {'8', ".... ###. #.#. ###. #.#. ###. .... ...."},
    {'9', ".... ###. #.#. ###. ..#. ##.. .... ...."},
    {'@', ".... .#.. #.#. ###. #... .##. .... ...."},
    {'A', ".... .#.. #.#. ###. #.#. #.#. .... ...."},
    {'B', ".... ##.. #.#. ##.. #.#. ##.. .... ...."},
    {'C', ".... .##. #... #... #... .##. .... ...."},
    {'D', ".... ##.. #.#. #.#. #.#. ##.. .... ...."},
    {'E', ".... ###. #... ##.. #... ###. .... ...."},
    {'F', ".... ###. #... ##.. #... #... .... ...."},
    {'G', ".... .##. #... #.#. #.#. .##. .... ...."},
    {'H', ".... #.#. #.#. ###. #.#. #.#. .... ...."},
    {'I', ".... ###. .#.. .#.. .#.. ###. .... ...."},
    {'J', ".... ..#. ..#. ..#. #.#. .#.. .... ...."},
    {'K', ".... #.#. #.#. ##.. #.#. #.#. .... ...."},
    {'L', ".... #... #... #... #... ###. .... ...."},
    {'M', ".... #.#. ###. ###. #.#. #.#. .... ...."},
    {'N', ".... ##.. #.#. #.#. #.#. #.#. .... ...."},
    {'O', ".... .#.. #.#. #.#. #.#. .#.. .... ...."},
    {'P', ".... ##.. #.#. ##.. #... #... .... ...."},
    {'Q', ".... .#.. #.#. #.#. ##.. .##. .... ...."},
    {'R', ".... ##.. #.#. ##.. #.#. #.#. .... ...."},
    {'S', ".... .##. #... .#.. ..#. ##.. .... ...."},
    {'T', ".... ###. .#.. .#.. .#.. .#.. .... ...."},
    {'U', ".... #.#. #.#. #.#. #.#. ###. .... ...."},
    {'V', ".... #.#. #.#. #.#. #.#. .#.. .... ...."},
    {'W', ".... #.#. #.#. ###. ###. #.#. .... ...."},
    {'X', ".... #.#. #.#. .#.. #.#. #.#. .... ...."},
    {'Y', ".... #.#. #.#. .#.. .#.. .#.. .... ...."},
    {'Z', ".... ###. ..#. .#.. #... ###. .... ...."},
    {'a', ".... .... .... .##. #.#. .##. .... ...."},
    {'b', ".... #... #... ##.. #.#. ##.. .... ...."},
    {'c', ".... .... .... .##. #... .##. .... ...."},
    {'d', ".... ..#. ..#. .##. #.#. .##. .... ...."},
    {'e', ".... .... .#.. #.#. ##.. .##. .... ...."},
    {'f', ".... .##. #... ##.. #... #... .... ...."},
    {'g', ".... .... .... .##. #.#. .##. ..#. ##.."},
    {'h', ".... #... #... ##.. #.#. #.#. .... ...."},
    {'i', ".... .#.. .... .#.. .#.. .#.. .... ...."},
    {'j', ".... ..#. .... ..#. ..#. ..#. #.#. .#.."},
    {'k', ".... #... #... #.#. ##.. #.#. .... ...."},
    {'l', ".... #... #... #... #... .#.. .... ...."},
    {'m', ".... .... .... ###. ###. #.#. .... ...."},
    {'n', ".... .... .... ##.. #.#. #.#. .... ...."},
    {'o', ".... .... .... .#.. #.#. .#.. .... ...."},
    {'p', ".... .... .... ##.. #.#. ##.. #... #..."},
    {'q', ".... .... .... .##. #.#. .##. ..#. ..#."},
    {'r', ".... .... .... #.#. ##.. #... .... ...."},
    {'s', ".... .... .... .##. .#.. ##.. .... ...."},
    {'t', ".... .#.. ###. .#.. .#.. ..#. .... ...."},
    {'u', ".... .... .... #.#. #.#. .##. .... ...."},
    {'v', ".... .... .... #.#. #.#. .#.. .... ...."},
    {'w', ".... .... .... #.#. ###. ###. .... ...."},
    {'x', ".... .... .... #.#. .#.. #.#. .... ...."},
    {'y', ".... .... .... #.#. #.#. .##. ..#. ##.."},
    {'z', ".... .... .... ##.. .#.. .##. .... ...."},
};

// Packs a glyph into one word, the top left pixel in bit 31 and the pixel of row j, column k in
// bit 31 - (4j + k). '1' has the rows 0, 4, C, 4, 4, E, 0, 0 in hexadecimal and so gives
// 0x04C44E00. A character without a row in glyphArt, such as the space or ':', gives 0, a blank
// cell.
uint32_t moskFontGlyph(int c) {
    for (const GlyphArt &g : glyphArt) {
        if ((unsigned char)g.c != c) continue;
        uint32_t word = 0;
        int bit = 0;
        for (const char *p = g.rows; *p; p++)
            if (*p != ' ') word |= (uint32_t)(*p == '#') << (31 - bit++);
        return word;
    }
    return 0;
}

// Lays the 256 character codes out as 16 x 16 cells of 8 x 8 bytes, each glyph in the left half of
// its cell. 'A' is 65, so it goes to cell row 4, column 1.
void moskInitDebugFont() {
    for (int c = 0; c < 256; c++) {
        uint32_t glyph = moskFontGlyph(c);
        unsigned char *cell = &fontAtlas[(c / 16) * 8 * fontAtlasSize + (c % 16) * 8];
        // The test k < 4 has to come first: for the right half of a cell the shift would pick bits
        // of the next glyph row, and in the last row its count would be negative.
        for (int j = 0; j < 8; j++)
            for (int k = 0; k < 8; k++)
                cell[j * fontAtlasSize + k] = k < 4 && (glyph >> (31 - (4 * j + k)) & 1) ? 255 : 0;
    }
    infoPanelTexture = moskSolidTexture(infoPanelSize, infoPanelSize, 0, 0, 0, 0, 1, 1, 1, 0);
}

void moskPanelLine(const char *text) {
    // The first line of a panel wipes the image, so text of the previous panel does not show
    // through. The count only rises here; a new panel begins once it is back at 0.
    if (panelLineCount == 0) memset(infoPanelImage, 0, sizeof infoPanelImage);
    for (int i = 0; text[i]; i++) {
        const unsigned char c = (unsigned char)text[i];
        for (int j = 0; j < 8; j++)
            for (int k = 0; k < 4; k++) {
                // A text line takes 9 pixel rows of 512 bytes (4608), one of them a gap, and a
                // character 5 pixels of 4 bytes (20), one of them a gap. That leaves room for 25
                // whole characters in a row.
                size_t at = (size_t)panelLineCount * 4608 + j * 512 + k * 4 + i * 20;
                // Lines past the panel's foot are dropped, not written beyond it.
                if (at + 4 > sizeof infoPanelImage) continue;
                // The atlas offset matches the layout of moskInitDebugFont: 1024 bytes per row of
                // cells, 8 per cell, 128 per pixel row. For 'A' the cell starts at 4 * 1024 + 8 =
                // 4104. All four channels get the same value, 0 or 255.
                memset(&infoPanelImage[at], fontAtlas[(c / 16) * 1024 + (c % 16) * 8 + j * 128 + k],
                       4);
            }
    }
    panelLineCount++;
}

static void measureFrameRate() {
    const double now = platNowMs();
    // The first panel has no predecessor to measure from, and a clock that has not moved would
    // divide by zero; both only store the time. Intervals of 20 ms and 10 ms give rates of 50 and
    // 100 and a mean of 75.
    if (panelCalls > 0 && now > panelPreviousMs) {
        panelRate = 1000.0 / (now - panelPreviousMs);
        panelRateSum += panelRate;
        panelRateMean = panelRateSum / panelCalls;
    }
    panelCalls++;
    panelPreviousMs = now;
}

static void writePanelLines(float t) {
    GLint red, green, blue, alpha, depth, stencil;
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_GREEN_BITS, &green);
    glGetIntegerv(GL_BLUE_BITS, &blue);
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    measureFrameRate();
    char line[50];
    // The row is the fraction of t in 64ths: t = 16.25 shows row 16.
    snprintf(line, sizeof line, "time: %5.2f  row:%i", t,
             (int)std::floor((t - std::floor(t)) * 64));
    moskPanelLine(line);
    snprintf(line, sizeof line, "fps: %6.4f avg:%6.4f", panelRate, panelRateMean);
    moskPanelLine(line);
    snprintf(line, sizeof line, "vc:%i pc:%i", vertexCount, triangleCount);
    moskPanelLine(line);
    snprintf(line, sizeof line, "bpp:%i  alpha:%i", red + green + blue, alpha);
    moskPanelLine(line);
    snprintf(line, sizeof line, "zbuffer:%i  stencil:%i", depth, stencil);
    moskPanelLine(line);
}

void moskDrawInfoPanel(float t) {
    writePanelLines(t);
    // The upload builds the mip levels in the buffer it is given.
    static unsigned char upload[sizeof infoPanelImage];
    memcpy(upload, infoPanelImage, sizeof upload);
    moskUpdateTexture(infoPanelTexture, upload);
    moskPushState();
    moskSetOrtho();
    moskBindTexture(infoPanelTexture, TexNearest);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_BLEND);
    // White texels replace the picture and black ones leave it as it is, so the panel needs no
    // alpha: the result is source + picture * (1 - source).
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
    // 128 x 128 pixels at the top left of the picture.
    const float sx = 256.0f / screenInfo.width;
    // The view is 2 units across, so 128 pixels are 256 / size units: 0.4 at a width of 640.
    // Texture row 0 goes to the upper edge because the image is stored top row first.
    const float sy = 256.0f / (screenInfo.height * screenInfo.letterbox);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1 - sy);
    glTexCoord2f(1, 1);
    glVertex2f(sx - 1, 1 - sy);
    glTexCoord2f(1, 0);
    glVertex2f(sx - 1, 1);
    glTexCoord2f(0, 0);
    glVertex2f(-1, 1);
    glEnd();
    moskPopState();
}

// Forgets the frame-rate history only; the atlas, the panel image and the texture stay.
void moskTestResetInfoPanel() {
    panelPreviousMs = 0;
    panelCalls = 0;
    panelRateSum = panelRate = panelRateMean = 0;
}
