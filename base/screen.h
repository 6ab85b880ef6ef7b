// ScreenInfo: the display choices and the sizes derived from them.
// Written during start-up (options or setup dialog, window creation),
// read-only afterwards.
//
// Ground layer: includes nothing of ours, so every layer may read the
// screen record; the shell's start-up fills it in (shell/options.cpp,
// shell/window.cpp).
#pragma once

struct ScreenInfo {
    int fullscreen = 1;
    int modeIndex = 0;
    int width = 640, height = 480;  // back-buffer size in pixels
    int pow2Width = 0, pow2Height = 0;
    float aspect = 16.0f / 9.0f;  // physical screen shape
    float letterbox = 1.0f;       // aspect / (16/9): share of the height the picture uses
    int fsaa = 0;
    int loop = 0;
    int finalVersion = 1;
};

// Process-wide (base/screen.cpp). Written by the shell's start-up
// (shell/options.cpp, shell/window.cpp); read-only afterwards, never reset.
extern ScreenInfo screenInfo;

// Smallest power of two p with 2 <= p <= 65536 and p/2 < n <= p; 0 otherwise
// (pow2Width, pow2Height and the texture sizes come from it).
int moskPow2(int n);

// Picture area of the 16:9 picture inside the window (the letterbox band).
struct PictureArea {
    int x, y, width, height;
};
PictureArea moskPictureArea();
// Sets aspect and letterbox from a screen shape (4/3, 1.6 or 16/9).
void moskSetAspect(float aspect);
