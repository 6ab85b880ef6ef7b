// The output window and its OpenGL context: a primary set and, with
// anti-aliasing, a multisampled set that replaces it.
#pragma once

// Called for every event delivered to the window.
struct PlatEvent;
typedef void (*MoskEventProc)(const PlatEvent &ev);

// Opens the primary window at the chosen mode. Returns a non-null handle on
// success, null on failure.
void *moskOpenWindow(int fullscreen, int depthBits, const char *title, MoskEventProc proc);
// Replaces the primary set with a multisampled one (4 samples). Fatal when
// the driver has none.
void moskOpenWindowFsaa(int fullscreen, int depthBits, const char *title, MoskEventProc proc);
// Releases the current set and restores the display mode. Safe in any state.
void moskCloseWindow();

// Process-wide. Owner: this unit (shell/window.cpp): the procedure of the
// current window, set by each open; never reset.
extern MoskEventProc moskEventProc;
// Non-zero: windows are created hidden (the picture goes offscreen).
extern int windowHidden;
