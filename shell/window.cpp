#include "shell/window.h"

#include <cstdio>

#include "platform/platform.h"
#include "shell/report.h"
#include "shell/runstate.h"
#include "shell/screen.h"

ScreenInfo screenInfo;
MoskEventProc moskEventProc;
int windowHidden;

PictureArea moskPictureArea() {
    const ScreenInfo &s = screenInfo;
    PictureArea a;
    a.x = 0;
    a.y = (int)(s.height * (1 - s.letterbox) * 0.5f);
    a.width = s.width;
    a.height = (int)(s.height * s.letterbox);
    return a;
}

void moskSetAspect(float aspect) {
    screenInfo.aspect = aspect;
    screenInfo.letterbox = (float)((double)aspect / (16.0 / 9.0));
}

int moskPow2(int n) {
    if (n <= 1 || n > 65536) return 0;
    int p = 2;
    while (p < n) p <<= 1;
    return p;
}

// Fills width/height from the chosen display mode (when there is one) and
// opens a window of that size.
static bool openSet(int fullscreen, int depthBits, const char *title, int x, int y, int samples) {
    ScreenInfo &s = screenInfo;
    if (s.modeIndex >= 0) {
        PlatMode mode;
        if (!platGetMode(s.modeIndex, &mode)) return false;
        s.width = mode.width;
        s.height = mode.height;
    }
    PlatWindowRequest req = {title,           s.width,     s.height,  x,       y,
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

void *moskOpenWindow(int fullscreen, int depthBits, const char *title, int x, int y,
                     MoskEventProc proc) {
    moskEventProc = proc;
    if (!openSet(fullscreen, depthBits, title, x, y, 0)) {
        fprintf(stderr, "vessels: %s\n", platLastError());
        return nullptr;
    }
    return (void *)&screenInfo;
}

int moskOpenWindowFsaa(int fullscreen, int depthBits, const char *title, int x, int y,
                       MoskEventProc proc) {
    moskEventProc = proc;
    // Replacing the window must not look like the user closing it.
    suppressQuit = 1;
    platCloseWindow();
    suppressQuit = 0;
    if (!openSet(fullscreen, depthBits, title, x, y, 4)) {
        fprintf(stderr, "vessels: %s\n", platLastError());
        moskFatal("Did not find any suitable pixelformats with multisampling, try without FSAA");
    }
    return 1;
}

void moskCloseWindow() {
    platCloseWindow();
    platShowCursor(true);
}
