// The command line: the options a run was started with, and their effect on
// the screen record.
#pragma once
#include <string>

// A time of a capture's span: patterns of the music, or seconds ("12.5s").
struct SpanTime {
    double value = -1;  // -1: not given
    bool seconds = false;
};

// Options a run was started with (command line; later the setup dialog).
struct RunOptions {
    bool showDialog = true;  // setup dialog before the window
    bool windowed = false;
    bool fullscreen = false;
    int modeWidth = 0, modeHeight = 0;  // --mode WxH
    float aspect = 0;                   // 0: not given
    bool loop = false;
    int fsaa = -1;  // -1 not given, 0 off, 1 on
    bool compo = false;
    long frames = -1;  // --frames N: quit after N frames
    bool noSound = false;
    double fixedFps = 0;  // --fixed-fps R: clock from frame count
    // Still pictures (shell/still.h).
    float frameTime = -1;                     // --frame T: the DemoTime to render (-1: not asked)
    std::string frameOut;                     // --out FILE.png
    float frameFrom = -1;                     // --from T0: play from T0 up to T (-1: seek to T)
    double frameFps = 30;                     // --fps R: rate of the clock for --from
    int frameWidth = 640, frameHeight = 360;  // --size WxH
    float walkStep = 0;                       // --walk STEP (0: no walk)
    float walkFrom = 0, walkTo = -1;          // --walk-from, --walk-to (-1: the track's end)
    std::string frameFpsText;                 // --fps as given (empty: not given)
    // Captures (shell/capture.h).
    std::string captureOut;             // --capture OUT: a .mp4/.mkv file or a folder
    SpanTime captureStart, captureEnd;  // --start, --end (not given: the whole track)
    int captureCrf = 18;                // --crf N: quality of the video
    // Captures split into segments (shell/farm.h).
    long segmentFirst = -1, segmentEnd = -1;  // --segment A-B: frames A .. B-1 of the span
    int capturePlan = 0;                      // --capture-plan N: print N segment jobs
    bool captureJoin = false;                 // --capture-join: join the segments into OUT
    // --reference-passes: the director's passes as fixed-function quads and
    // copies, the reference the fused passes are compared with.
    bool referencePasses = false;
    // --data DIR: the data folder to read (an argv string); null when not given.
    const char *dataFolder = nullptr;
};
// Owner: moskParseOptions, written once before start-up.
extern RunOptions runOptions;

enum CaptureKind { CaptureBad, CaptureVideo, CaptureFolder };

// What OUT names: a video when it ends in .mp4 or .mkv; a folder when it is
// one or its last part has no extension (the folder is then made); anything
// else, a mistaken video name most likely, is bad.
CaptureKind moskCaptureKind(const std::string &out);
// True when the options ask for a capture (shell/capture.h).
bool moskCaptureMode();
// True when the options ask for an offscreen run: a still picture, a walk
// (shell/still.h) or a capture.
bool moskStillMode();

// Parses the command line into runOptions. Returns -1 to go on, or the exit
// code to end with (0 after --help/--version, 2 on a bad option).
int moskParseOptions(int argc, char **argv);
// Turns runOptions into the ScreenInfo choices (display mode, aspect...).
void moskApplyOptions();

// ---- Test hooks: only for the tests ----
// runOptions back to the defaults.
void moskTestResetOptions();
