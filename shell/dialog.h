// Setup dialog: before any window exists the user picks the display mode,
// the screen's shape, full screen, looping, anti-aliasing and the variant.
// The widgets are the platform's (platform/dialog.h); what is listed, what
// starts selected and what a choice writes into screenInfo is decided here.
#pragma once
#include <string>
#include <vector>

struct PlatMode;

// The display modes offered: the lines shown and, row by row, the mode
// index each one stands for.
struct ModeList {
    std::vector<std::string> lines;
    std::vector<int> modeIndices;
    int selected = -1;  // the last 640 x 480 mode listed, -1 when none
};

// What the user left in the dialog when pressing Run; rows are -1 when
// nothing is selected.
struct DialogChoices {
    int modeRow = -1, shapeRow = -1;
    bool fullscreen = false, loop = false, antiAlias = true, compo = false;
};

// Shows the dialog. Returns after Run with the choices in screenInfo; ends
// the process with exit code 0 after Exit or when the dialog is closed.
void moskSetupDialog();

// ---- Internals: for the shell, the tools and the tests; a scene calls none ----
// True colour: 8 bits a channel. SDL counts 24 bits for the common 32-bit
// pixel, so 24 and 32 both qualify.
bool moskTrueColour(int bitsPerPixel);
// "%i - %s: %d x %d, %d bpp %d Hz" (true colour shown as 32 bpp).
std::string moskModeLine(int index, const char *device, const PlatMode &mode);
// The modes wider than 639 pixels in true colour, in the order given.
ModeList moskListModes(const std::vector<PlatMode> &modes, const char *device);
// Writes fullscreen, loop, fsaa, finalVersion, modeIndex, aspect and
// letterbox; fatal "Error 7678" without a mode, "Error 9822" without a
// shape, "Error 9218" for a shape row beyond the three shapes.
void moskApplyDialogChoices(const ModeList &modes, const DialogChoices &choices);
