/*
 * Keeps the screen record and derives the letterbox band from it: a 640x480 window after
 * moskSetAspect(4/3) has letterbox 0.75, so y 60 and height 360.
 */
#include "base/screen.h"

ScreenInfo screenInfo;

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
