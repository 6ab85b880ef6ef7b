// The main loop and its frame function, which the still pictures and the
// captures call too.
#pragma once

struct PlatEvent;

// Handles one event: the keyboard commands and window close.
void moskWindowProc(const PlatEvent &ev);
// Renders one frame, always to the end, and checks for GL errors and
// moskCheckFrameBalance.
void moskRenderFrame();
// One turn of the main loop: handle one event, or render one frame when
// the queue is empty.
void moskLoopTurn();
// Runs the loop until quitRequested; then shuts down. Returns the exit code.
int moskMainLoop();
// Closes the music, the window and the platform, in that order.
void moskShutDown();
