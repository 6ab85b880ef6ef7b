// Developer aids: the information panel in the built-in 4 x 8 font,
// numbered screenshots and the tick recorder.
#pragma once
#include <cstdint>

struct Texture;

enum { tickTableSize = 1024, fontAtlasSize = 128, infoPanelSize = 128 };
// The font and the panel (shell/infopanel.cpp), made once by
// moskInitDebugFont and kept until exit:
//   fontAtlas       128 x 128 bytes; glyph c in the 8 x 8 cell at column
//                   8 * (c % 16), row 8 * (c / 16): 255 where set, else 0
//   infoPanelImage  128 x 128 RGBA, row 0 at the top; 9 pixel rows a line
//   infoPanelTexture the panel's texture, transparent black at start
extern unsigned char fontAtlas[fontAtlasSize * fontAtlasSize];
extern unsigned char infoPanelImage[infoPanelSize * infoPanelSize * 4];
extern Texture *infoPanelTexture;
// Process-wide state of the developer aids (shell/devaids.cpp): the ticks
// recorded by Space (moskRecordTick), kept for the whole run and written on
// Escape. The screenshot number is private to the unit. All zero at start;
// moskTestResetDevAids puts them back.
extern int ticktable[tickTableSize];
extern int tickCount;

// Builds fontAtlas and creates infoPanelTexture.
void moskInitDebugFont();
// Writes the five panel lines for DemoTime t (clock and row, frame rate,
// vertex and triangle counts, colour and alpha bits, depth and stencil
// bits) and draws the panel at the top left of the picture, blended so
// that its black leaves the picture as it is.
void moskDrawInfoPanel(float t);
// Writes the back buffer to "qbx%05i.bmp" (numbered from 0 each run).
void moskScreenshot();
// Writes the recorded ticks to "ticks.inc" as a C table.
void moskWriteTicks();

// ---- Internals: for the shell, the tools and the tests; a scene calls none ----
// Records trunc(t * 64); ignored once the table is full.
void moskRecordTick(float t);
// The glyph word of character c: bit 31 - (4 * row + column) is the pixel;
// 0 for every code but the digits, "@" and the letters.
uint32_t moskFontGlyph(int c);
// Writes one text line into infoPanelImage below the lines already written
// this frame (panelLineCount); the first line of a frame clears the image.
void moskPanelLine(const char *text);

// ---- Test hooks: only for the tests ----
// No ticks recorded, screenshots numbered from 0 again.
void moskTestResetDevAids();
// The frame-rate measure of the panel back to its first call.
void moskTestResetInfoPanel();
