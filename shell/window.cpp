#include "shell/window.h"

#include <cstdio>

#include "base/report.h"
#include "base/runstate.h"
#include "base/screen.h"
#include "platform/platform.h"

MoskEventProc moskEventProc;
int windowHidden;

// Fills width/height from the chosen display mode (when there is one) and
// opens a window of that size.
static bool openSet(int fullscreen, int depthBits, const char *title, int samples) {
    ScreenInfo &s = screenInfo;
    if (s.modeIndex >= 0) {
        PlatMode mode;
        if (!platGetMode(s.modeIndex, &mode)) return false;
        s.width = mode.width;
        s.height = mode.height;
    }
    PlatWindowRequest req = {title,           s.width,     s.height,  0,       0,
                             fullscreen != 0, s.modeIndex, depthBits, samples, windowHidden != 0};
    if (!platOpenWindow(req)) return false;
    // Where the display cannot switch modes the window comes out at another
    // size; the picture follows the real back buffer.
    int w, h;
    platDrawableSize(&w, &h);
    if (w > 0 && h > 0) {
        s.width = w;
        s.height = h;
    }
    platShowCursor(!fullscreen);
    return true;
}

void *moskOpenWindow(int fullscreen, int depthBits, const char *title, MoskEventProc proc) {
    moskEventProc = proc;
    if (!openSet(fullscreen, depthBits, title, 0)) {
        fprintf(stderr, "vessels: %s\n", platLastError());
        return nullptr;
    }
    return (void *)&screenInfo;
}

void moskOpenWindowFsaa(int fullscreen, int depthBits, const char *title, MoskEventProc proc) {
    moskEventProc = proc;
    // Replacing the window must not look like the user closing it.
    suppressQuit = 1;
    platCloseWindow();
    suppressQuit = 0;
    if (!openSet(fullscreen, depthBits, title, 4)) {
        fprintf(stderr, "vessels: %s\n", platLastError());
        moskFatal("Did not find any suitable pixelformats with multisampling, try without FSAA");
    }
}

void moskCloseWindow() {
    platCloseWindow();
    platShowCursor(true);
}
