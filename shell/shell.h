// Start-up, main loop, keyboard commands and shutdown.
#pragma once
#include "shell/runstate.h"

struct PlatEvent;

// Start-up up to a ready context and the base textures.
void moskInit();
// Handles one event: the keyboard commands and window close.
void moskWindowProc(const PlatEvent &ev);

// ---- Port helpers: this implementation's own pieces; a scene calls none ----
// Parses the command line into runOptions. Returns -1 to go on, or the exit
// code to end with (0 after --help/--version, 2 on a bad option).
int moskParseOptions(int argc, char **argv);
// Turns runOptions into the ScreenInfo choices (display mode, aspect...).
void moskApplyOptions();
// Renders one frame, always to the end, and checks for GL errors and
// moskCheckFrameBalance.
void moskRenderFrame();
// Fatal when the frame left scratch memory taken or a profiling scope open:
// either would pile up frame by frame.
void moskCheckFrameBalance();
// One turn of the main loop: handle one event, or render one frame when
// the queue is empty.
void moskLoopTurn();
// Runs the loop until quitRequested; then shuts down. Returns the exit code.
int moskMainLoop();
// Closes the music, the window and the platform, in that order.
void moskShutDown();
// Entry point body; returns the process exit code.
int moskRun(int argc, char **argv);
