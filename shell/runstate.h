// Ground header: includes nothing of ours, so every layer may read the run
// state without pulling in the main loop. It stays beside the loop that owns
// and defines these words (shell/shell.cpp, shell/options.cpp).
#pragma once
#include <atomic>
#include <string>

// Process-wide run state. Owner: the main loop (shell/shell.cpp); all zero
// at start and never reset in a run (the counters only grow).
//
// Ends the main loop once non-zero; incremented by Escape, window close and
// the end of a non-looping music stream (from the audio thread).
extern std::atomic<int> quitRequested;
// Information panel on; toggled by the `i` key.
extern int showInfo;
// Sound muted; toggled by the `m` key.
extern unsigned char muted;
// Set only while the window is replaced, so that closing it does not quit.
extern int suppressQuit;
// 1 once resource set-up has finished; loading steps then draw nothing.
extern int loadingDone;
// Loading steps performed so far; advanced by moskLoadingStep.
extern int loadSteps;
// Frames presented by the main loop so far; the --fixed-fps clock reads it.
extern long framesPresented;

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
    // --reference-passes: the director's passes as fixed-function quads and
    // copies, the reference the fused passes are compared with.
    bool referencePasses = false;
    // --data DIR: the data folder to read (an argv string); null when not given.
    const char *dataFolder = nullptr;
};
// Owner: moskParseOptions (shell/options.cpp), written once before start-up.
extern RunOptions runOptions;

// ---- Test hooks: only for the tests ----
// Every word above back to its start value, runOptions to the defaults.
void moskTestResetRun();
