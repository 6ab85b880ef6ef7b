// The main loop: events and keyboard commands, the frame function that the
// still pictures and the captures share, and the shutdown.
#include "shell/loop.h"
#include "shell/extensions.h"

#include <cmath>
#include <cstdio>

#include "base/runstate.h"
#include "base/scratch.h"
#include "engine/mosk.h"
#include "music/music.h"
#include "platform/platform.h"
#include "production/director.h"
#include "shell/devaids.h"
#include "shell/options.h"
#include "shell/window.h"

// Ticks recorded with the space key are written out before the quit is requested. quitRequested is
// a count, and the loop ends as soon as it is not 0.
static void pressEscape() {
    if (tickCount > 0) moskWriteTicks();
    quitRequested++;
}

static void onKey(PlatKey key) {
    switch (key) {
    case PlatKeyPause:
        // pauseTime is also the flag: 0 means not paused, another value is the music time at which
        // the pause began.
        pauseTime = pauseTime == 0.0f ? moskMusicTime() : 0.0f;
        break;
    case PlatKeyEscape:
        pressEscape();
        break;
    case PlatKeySpace:
        moskRecordTick(moskMusicTime());
        break;
    case PlatKeyPageUp:
        // Whole patterns: from 16.25 this goes to 15, and Page Down goes to 17.
        moskMusicSeek(std::floor(moskMusicTime()) - 1);
        break;
    case PlatKeyPageDown:
        moskMusicSeek(std::floor(moskMusicTime()) + 1);
        break;
    case PlatKeyHome:
        moskMusicSeek(0);
        break;
    default:
        break;
    }
}

// Only the lower-case letters act; with Caps Lock nothing happens.
static void onChar(char c) {
    switch (c) {
    case 'i':
        showInfo = (showInfo + 1) % 2;
        break;
    case 'm':
        muted = (muted + 1) & 1;
        moskMusicMute(muted);
        break;
    case 's':
        moskScreenshot();
        break;
    default:
        break;
    }
}

void moskWindowProc(const PlatEvent &ev) {
    switch (ev.type) {
    case PlatEventKeyDown:
        onKey(ev.key);
        break;
    case PlatEventText:
        for (const char *c = ev.text; *c; c++) onChar(*c);
        break;
    case PlatEventWindowGone:
        if (!suppressQuit) quitRequested++;
        break;
    default:
        break;
    }
}

void moskRenderFrame() {
    directorFrame();
    // Drawn after the scene and before moskEndFrame, so that the panel belongs to the same frame.
    if (showInfo) moskDrawInfoPanel(moskMusicTime());
    moskEndFrame();
    moskCheckGlError();
    moskCheckFrameBalance();
    framesPresented++;
    // Equality makes this fire once, at frame N, so the ticks are not written again should more
    // frames follow.
    if (runOptions.frames > 0 && framesPresented == runOptions.frames) pressEscape();
}

void moskLoopTurn() {
    PlatEvent ev;
    // Returning after each event empties the queue before the next frame is drawn.
    if (platPollEvent(&ev)) {
        if (ev.type == PlatEventQuit) quitRequested++;
        moskWindowProc(ev);
        return;
    }
    moskRenderFrame();
}

void moskShutDown() {
    moskMusicClose();
    moskCloseWindow();
    platShutdown();
}

int moskMainLoop() {
    while (quitRequested == 0) moskLoopTurn();
    moskShutDown();
    return 0;
}
