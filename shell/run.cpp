// Start-up: options, data folder, window, base textures and resources, then
// the run the options ask for (the main loop, a still picture or a capture).
#include "shell/run.h"

#include <cstdio>

#include "base/datafolder.h"
#include "base/report.h"
#include "base/runstate.h"
#include "base/screen.h"
#include "engine/mosk.h"
#include "music/music.h"
#include "platform/platform.h"
#include "production/fused_passes.h"
#include "production/resources.h"
#include "production/setup.h"
#include "shell/capture.h"
#include "shell/devaids.h"
#include "shell/dialog.h"
#include "shell/extensions.h"
#include "shell/farm.h"
#include "shell/loop.h"
#include "shell/offscreen.h"
#include "shell/options.h"
#include "shell/still.h"
#include "shell/window.h"

static const char *musicPath = "data/veruvad.mp3";
static const float musicTempo = 146.0f;

void moskInit() {
    moskApplyOptions();
    referencePasses = runOptions.referencePasses;
    // The dialog's choices replace those of the command line.
    if (runOptions.showDialog) moskSetupDialog();
    windowHidden = moskStillMode() ? 1 : 0;
    if (!moskOpenWindow(screenInfo.fullscreen, 16, "MOSK", moskWindowProc))
        moskFatal("Error occured while creating a window!");
    if (moskStillMode()) moskOpenOffscreen(runOptions.frameWidth, runOptions.frameHeight);
    screenInfo.pow2Width = moskPow2(screenInfo.width);
    screenInfo.pow2Height = moskPow2((int)(screenInfo.height * screenInfo.letterbox));
    moskCheckExtensions();
    // Multisampling needs a window made for it: the first one served to ask
    // the driver what it can do.
    if (screenInfo.fsaa)
        moskOpenWindowFsaa(screenInfo.fullscreen, 16, "MOSK (FSAA)", moskWindowProc);
    moskCheckFramebuffer();
    moskInitDebugFont();
    whiteTexture = moskSolidTexture(1, 1, 255, 255, 255, 255, 1.0f, 1.0f, 1.0f, TexNoMipmap);
    screenTexture = moskCreateScreenTexture();
}

static void writeLoadSteps() {
    FILE *f = fopen("moskload.inc", "w");
    if (!f) return;
    fprintf(f, "#define MOSKLOADSTEPS %i\n", loadSteps);
    fclose(f);
}

// A plan or a join reads the track, for the frames' values and the sound,
// but draws nothing: no window, no set-up.
static int runFarmCommand() {
    if (runOptions.captureJoin) moskCheckCaptureOutput();
    moskApplyOptions();
    musicClockOptions.fixedFps = runOptions.fixedFps;
    musicClockOptions.silent = true;
    moskMusicPlay(musicPath, musicTempo, 0);
    const int code = moskRunFarmCommand();
    moskMusicClose();
    return code;
}

int moskRun(int argc, char **argv) {
    platInitProcess();
    int code = moskParseOptions(argc, argv);
    if (code >= 0) return code;
    moskChooseDataFolder(runOptions.dataFolder);
    if (runOptions.capturePlan > 0 || runOptions.captureJoin) return runFarmCommand();
    if (runOptions.segmentEnd > 0) moskPrepareSegmentFolder();
    if (moskCaptureMode()) moskCheckCaptureOutput();
    moskInit();
    setupResources();
    loadingDone += 1;
    writeLoadSteps();
    musicClockOptions.fixedFps = runOptions.fixedFps;
    musicClockOptions.silent = runOptions.noSound;
    moskMusicPlay(musicPath, musicTempo, screenInfo.loop);
    if (moskCaptureMode()) return runOptions.segmentEnd > 0 ? moskRunSegment() : moskRunCapture();
    if (moskStillMode()) return moskRunStill();
    return moskMainLoop();
}
