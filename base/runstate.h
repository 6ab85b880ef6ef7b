// Ground layer: includes nothing of ours, so every layer may read the run
// state without pulling in the main loop (defined in base/runstate.cpp).
#pragma once
#include <atomic>

// Process-wide run state, advanced by the main loop (shell/loop.cpp); all zero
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

// ---- Test hooks: only for the tests ----
// Every word above back to its start value.
void moskTestResetRun();
