// Start-up, main loop, keyboard commands and shutdown.
#pragma once
#include <atomic>
#include <string>

struct PlatEvent;

// Ends the main loop once non-zero; incremented by Escape, window close and
// the end of a non-looping music stream (from the audio thread).
extern std::atomic<int> quitRequested;
extern int showInfo;
extern unsigned char muted;
extern int suppressQuit;
extern int loadingDone;
extern int loadSteps;
// Frames presented by the main loop so far.
extern long framesPresented;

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
};
extern RunOptions runOptions;

// Parses the command line into runOptions. Returns -1 to go on, or the exit
// code to end with (0 after --help/--version, 2 on a bad option).
int moskParseOptions(int argc, char **argv);
// Turns runOptions into the ScreenInfo choices (display mode, aspect...).
void moskApplyOptions();

// Start-up up to a ready context and the base textures.
void moskInit();
// Handles one event: the keyboard commands and window close.
void moskWindowProc(const PlatEvent &ev);
// Renders one frame, always to the end, and checks for GL errors.
void moskRenderFrame();
// One turn of the main loop: handle one event, or render one frame when
// the queue is empty.
void moskLoopTurn();
// Runs the loop until quitRequested; then shuts down. Returns the exit code.
int moskMainLoop();
// Entry point body; returns the process exit code.
int moskRun(int argc, char **argv);
