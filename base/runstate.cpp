/*
 * Defines the run-state globals, zero at start, and one reset that zeroes all seven again.
 */
#include "base/runstate.h"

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
}
