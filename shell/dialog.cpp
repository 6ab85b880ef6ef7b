/*
 * Runs the setup dialog and carries the user's choices into screenInfo. moskSetupDialog reads the
 * display modes, lets moskListModes keep the usable ones, shows the dialog and passes the result
 * to moskApplyDialogChoices. Rows in the dialog are not mode numbers, so the same ModeList must
 * serve both for showing the list and for reading the answer.
 */
#include "shell/dialog.h"
#include "base/datafolder.h"

#include <cstdio>
#include <cstdlib>

#include "base/files.h"
#include "base/report.h"
#include "base/screen.h"
#include "platform/dialog.h"
#include "platform/platform.h"
#include "production/image_list.h"

static const char *const caption = "zrk - vessels, final version (MOSK)";
static const char *const shapeLines[] = {"4:3", "16:10", "16:9"};
// Runs parallel to shapeLines: the row picked there is the index here, so both arrays and
// shapeCount must change together.
static const float shapeAspects[] = {4.0f / 3.0f, 1.6f, 16.0f / 9.0f};
enum { shapeCount = 3 };

bool moskTrueColour(int bitsPerPixel) { return bitsPerPixel == 24 || bitsPerPixel == 32; }

std::string moskModeLine(int index, const char *device, const PlatMode &m) {
    char line[256];
    // 24-bit modes are shown as 32 bpp, so both true-colour depths read alike.
    int bits = moskTrueColour(m.bitsPerPixel) ? 32 : m.bitsPerPixel;
    snprintf(line, sizeof line, "%i - %s: %d x %d, %d bpp %d Hz", index, device, m.width, m.height,
             bits, m.refreshRate);
    return line;
}

ModeList moskListModes(const std::vector<PlatMode> &modes, const char *device) {
    ModeList list;
    for (int n = 0; n < (int)modes.size(); n++) {
        const PlatMode &m = modes[n];
        if (m.width <= 639 || !moskTrueColour(m.bitsPerPixel)) continue;
        // Taken before the line is added, so it is that line's own row. If several modes are 640 x
        // 480, the last one stays selected.
        if (m.width == 640 && m.height == 480) list.selected = (int)list.lines.size();
        list.lines.push_back(moskModeLine(n, device, m));
        // Maps the row back to the mode: if mode 0 is too narrow and mode 1 fits, row 0 holds 1.
        list.modeIndices.push_back(n);
    }
    return list;
}

void moskApplyDialogChoices(const ModeList &modes, const DialogChoices &c) {
    ScreenInfo &s = screenInfo;
    s.fullscreen = c.fullscreen;
    s.loop = c.loop;
    s.fsaa = c.antiAlias;
    s.finalVersion = !c.compo;
    // A row outside the list, such as a negative one, must not reach the lookup below.
    if (c.modeRow < 0 || c.modeRow >= (int)modes.modeIndices.size()) moskFatal("Error 7678");
    s.modeIndex = modes.modeIndices[c.modeRow];
    if (c.shapeRow < 0) moskFatal("Error 9822");
    if (c.shapeRow >= shapeCount) moskFatal("Error 9218");
    s.aspect = shapeAspects[c.shapeRow];
    // The shape relative to 16:9: 1 for 16:9 itself, 0.9 for 16:10 and 0.75 for 4:3.
    s.letterbox = (float)((double)s.aspect / 1.7777777777777777);
}

static std::vector<PlatMode> displayModes() {
    std::vector<PlatMode> modes;
    int n = platModeCount();
    for (int i = 0; i < n; i++) {
        PlatMode m;
        // Stopping rather than skipping keeps each mode's place in the vector equal to its
        // platform index, on which modeIndex depends.
        if (!platGetMode(i, &m)) break;
        modes.push_back(m);
    }
    // Without a display there is nothing to list, and nowhere to show a dialog.
    if (n == 0 && *platLastError())
        moskFatalf("Could not open the setup dialog: %s", platLastError());
    return modes;
}

void moskSetupDialog() {
    ModeList modes = moskListModes(displayModes(), platDisplayName());
    if (modes.lines.empty()) moskFatalf("Could not find any suitable display modes");
    std::vector<const char *> lines;
    // Only pointers are collected, so modes.lines must stay unchanged until the dialog has
    // returned.
    for (const std::string &l : modes.lines) lines.push_back(l.c_str());
    const std::string splash = moskDataPath(splashPath);
    // The defaults of DialogChoices set how the check boxes start.
    const DialogChoices start;
    PlatDialog d = {caption,
                    splash.c_str(),
                    lines.data(),
                    (int)lines.size(),
                    modes.selected,
                    shapeLines,
                    shapeCount,
                    0,
                    {"Fullscreen", "Loop", "Anti-alias", "Compo version"},
                    {start.fullscreen, start.loop, start.antiAlias, start.compo},
                    "Exit",
                    "Run"};
    PlatDialogResult r = platRunDialog(d);
    if (r.end == PlatDialogNoDisplay) moskFatalf("Could not open the setup dialog: %s", r.error);
    if (r.end == PlatDialogNoSplash)
        moskFatalf("Error 1299: %s: %s", moskDescribePath(splashPath).c_str(), r.error);
    if (r.end == PlatDialogExit) {
        fflush(stdout);
        exit(0);
    }
    DialogChoices c;
    c.modeRow = r.modeRow;
    c.shapeRow = r.shapeRow;
    // The checked entries follow the order of the four labels given above, so a change there must
    // be made here as well.
    c.fullscreen = r.checked[0];
    c.loop = r.checked[1];
    c.antiAlias = r.checked[2];
    c.compo = r.checked[3];
    moskApplyDialogChoices(modes, c);
}
