/*
 * Takes the program from the command line to its exit code and handles the events and frames in
 * between. moskRun parses the options, opens the window, loads the resources and starts the music,
 * then hands over to a capture, a still picture or the main loop. Each turn of that loop either
 * handles one event or renders one frame. Key commands, window events and the frame limit do not
 * stop the loop directly: they raise quitRequested, which is tested between turns, so a frame that
 * has begun is finished.
 */
#include "shell/shell.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/frame.h"
#include "engine/mosk.h"
#include "music/files.h"
#include "music/music.h"
#include "particles/scratch.h"
#include "platform/platform.h"
#include "production/director.h"
#include "production/resources.h"
#include "shell/capture.h"
#include "shell/devaids.h"
#include "shell/dialog.h"
#include "shell/extensions.h"
#include "shell/offscreen.h"
#include "shell/still.h"
#include "shell/window.h"

std::atomic<int> quitRequested;
int showInfo;
unsigned char muted;
int suppressQuit;
int loadingDone;
int loadSteps;
long framesPresented;

void moskTestResetRun() {
    quitRequested = 0;
    showInfo = 0;
    muted = 0;
    suppressQuit = 0;
    loadingDone = 0;
    loadSteps = 0;
    framesPresented = 0;
    runOptions = RunOptions();
}

static const char *musicPath = "data/veruvad.mp3";
static const float musicTempo = 146.0f;

void moskInit() {
    moskApplyOptions();
    // The dialog's choices replace those of the command line.
    if (runOptions.showDialog) moskSetupDialog();
    if (!moskOpenWindow(screenInfo.fullscreen, 16, "MOSK", 0, 0, moskWindowProc))
        moskFatal("Error occured while creating a window!");
    // Captures come through here as well, since moskStillMode is also true for them.
    if (moskStillMode()) moskOpenOffscreen(runOptions.frameWidth, runOptions.frameHeight);
    screenInfo.pow2Width = moskPow2(screenInfo.width);
    // The letterbox factor is applied and the fraction dropped before moskPow2 sees the height:
    // 480 lines at 0.75 give 360.
    screenInfo.pow2Height = moskPow2((int)(screenInfo.height * screenInfo.letterbox));
    moskCheckExtensions();
    moskCheckFramebuffer();
    moskInitDebugFont();
    whiteTexture = moskSolidTexture(1, 1, 255, 255, 255, 255, 1.0f, 1.0f, 1.0f, TexNoMipmap);
    screenTexture = moskCreateScreenTexture();
}

// Shared by the Escape key and the --frames limit. Recorded ticks are written out first, and no
// file is asked for when there are none; closing the window does not pass through here.
static void pressEscape() {
    if (tickCount > 0) moskWriteTicks();
    quitRequested++;
}

static void onKey(PlatKey key) {
    switch (key) {
    case PlatKeyPause:
        // Zero stands for "not paused": one press stores the current time, the next puts zero
        // back.
        pauseTime = pauseTime == 0.0f ? moskMusicTime() : 0.0f;
        break;
    case PlatKeyEscape:
        pressEscape();
        break;
    case PlatKeySpace:
        moskRecordTick(moskMusicTime());
        break;
    case PlatKeyPageUp:
        // Jumps land on whole units of the music's time: from 12.7, Page Up goes to 11 and Page
        // Down to 13.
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
        // One text event may hold several characters, and each acts as its own command: "ii" turns
        // the panel on and off again.
        for (const char *c = ev.text; *c; c++) onChar(*c);
        break;
    case PlatEventWindowGone:
        if (!suppressQuit) quitRequested++;
        break;
    default:
        break;
    }
}

void moskCheckFrameBalance() {
    if (uint32_t used = moskTempUsed())
        moskFatalf("scratch heap: %u bytes still taken at the end of a frame", used);
    if (profileScopeTop)
        moskFatalf("profiling scope \"%s\" still open at the end of a frame",
                   profileScopeTop->label);
}

void moskRenderFrame() {
    directorFrame();
    // Drawn after the director's picture so that the panel lies on top of it, and before the frame
    // is ended.
    if (showInfo) moskDrawInfoPanel(moskMusicTime());
    moskEndFrame();
    moskCheckGlError();
    moskCheckFrameBalance();
    // Counted once the frame is complete, so a clock that reads the counter stands still while the
    // frame is drawn.
    framesPresented++;
    // With --frames 3 the third frame brings the count to 3 and asks to quit; zero or a negative
    // number sets no limit.
    if (runOptions.frames > 0 && framesPresented == runOptions.frames) pressEscape();
}

void moskLoopTurn() {
    PlatEvent ev;
    // Waiting events go first, one a turn, so nothing is rendered until the queue is empty.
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

// The count must be final, so this runs after setupResources. A file that cannot be opened is
// passed over and the run goes on.
static void writeLoadSteps() {
    FILE *f = fopen("moskload.inc", "w");
    if (!f) return;
    fprintf(f, "#define MOSKLOADSTEPS %i\n", loadSteps);
    fclose(f);
}

int moskRun(int argc, char **argv) {
    platInitProcess();
    int code = moskParseOptions(argc, argv);
    if (code >= 0) return code;
    moskChooseDataFolder(runOptions.dataFolder);
    if (moskCaptureMode()) moskCheckCaptureOutput();
    moskInit();
    setupResources();
    loadingDone += 1;
    writeLoadSteps();
    moskMusicPlay(musicPath, musicTempo, screenInfo.loop);
    // Must be tested before moskStillMode, which is true for captures too and would send them to
    // moskRunStill.
    if (moskCaptureMode()) return moskRunCapture();
    if (moskStillMode()) return moskRunStill();
    return moskMainLoop();
}
