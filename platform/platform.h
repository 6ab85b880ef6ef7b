// Platform layer: the only code that talks to SDL2. Window and GL context,
// display modes, input events, message boxes and process set-up.
// Every function runs on the main thread.
#pragma once
#include <cstdint>

struct PlatMode {
    int width, height, refreshRate;
    int bitsPerPixel;  // colour bits as SDL counts them: 24 for 8-bit RGB in 32-bit pixels
};

// Process-wide set-up before anything else: SDL core, heap tuning.
void platInitProcess();
// Releases SDL at the very end (after the window is closed).
void platShutdown();

// Display modes of display 0, in SDL's order; an index is a modeIndex.
int platModeCount();
bool platGetMode(int index, PlatMode *out);
// Name of display 0 ("" when unknown).
const char *platDisplayName();

// Creates the window and a current compatibility-profile GL context with
// RGBA8, the given depth bits and double buffering; samples > 0 asks for a
// multisampled framebuffer. Full screen switches display 0 to `mode`.
// Returns false on failure (platLastError() says why).
struct PlatWindowRequest {
    const char *title;
    int width, height;  // windowed client size, or the mode's size
    int x, y;           // windowed position
    bool fullscreen;
    int modeIndex;  // display mode used in full screen (-1: none)
    int depthBits;
    int samples;  // 0: no multisampling
    bool hidden;  // never shown (offscreen rendering); needs no display where
                  // SDL's offscreen driver (EGL) works
};
bool platOpenWindow(const PlatWindowRequest &req);
// Destroys window and context; restores the display mode it switched.
void platCloseWindow();
// Size in pixels of the window's drawable (the back buffer).
void platDrawableSize(int *width, int *height);
void platShowCursor(bool show);
void platSwapBuffers();
void *platGetProcAddress(const char *name);
const char *platLastError();

enum PlatKey {
    PlatKeyOther,
    PlatKeyPause,
    PlatKeyEscape,
    PlatKeySpace,
    PlatKeyPageUp,
    PlatKeyPageDown,
    PlatKeyHome,
};

enum PlatEventType {
    PlatEventNone,
    PlatEventQuit,        // window closed, SIGTERM, session end
    PlatEventKeyDown,     // key: a PlatKey
    PlatEventText,        // text: the typed characters (UTF-8)
    PlatEventWindowGone,  // our window was destroyed
};

struct PlatEvent {
    PlatEventType type;
    PlatKey key;
    char text[32];
};

// Removes one pending event; false when the queue is empty.
bool platPollEvent(PlatEvent *ev);

// Modal message box captioned `caption`. Returns false when no box could be
// shown (no display, no dialog helper); the caller then relies on stderr.
bool platMessageBox(const char *caption, const char *text, bool isError);

// Monotonic milliseconds since an arbitrary start.
double platNowMs();
void platSleepMs(int ms);

// ---- Test hooks: only for the tests ----
// Puts a synthetic event on the queue (tests, scripted runs).
void platPushEvent(const PlatEvent &ev);
