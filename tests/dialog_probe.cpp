// Test helper: shows the setup dialog on $DISPLAY and acts on it as a user
// would, one step every 100 ms, then prints the choices it wrote.
// usage: dialog_probe DATA|- STEP...
// Steps: key:NAME (a real key press, e.g. key:Escape), mode:ROW, shape:ROW
// (-1 clears the selection), toggle:N (check box N), run, exit, close.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/datafolder.h"
#include "base/files.h"
#include "base/report.h"
#include "base/screen.h"
#include "platform/dialog.h"
#include "platform/platform.h"
#include "shell/dialog.h"

static char **steps;
static int stepCount;

static bool step(int n) {
    if (n >= stepCount) return false;
    const char *s = steps[n];
    if (!strncmp(s, "key:", 4)) platTestDialogKey(s + 4);
    if (!strncmp(s, "mode:", 5)) platTestDialogSelect(0, atoi(s + 5));
    if (!strncmp(s, "shape:", 6)) platTestDialogSelect(1, atoi(s + 6));
    if (!strncmp(s, "toggle:", 7)) platTestDialogToggle(atoi(s + 7));
    if (!strcmp(s, "run") || !strcmp(s, "exit")) platTestDialogPress(!strcmp(s, "run"));
    if (!strcmp(s, "close")) platTestDialogClose();
    return true;
}

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: dialog_probe DATA|- STEP...\n");
        return 2;
    }
    platInitProcess();
    messageBoxesEnabled = 0;
    moskChooseDataFolder(strcmp(argv[1], "-") ? argv[1] : nullptr);
    steps = argv + 2;
    stepCount = argc - 2;
    platTestDialogScript(step);
    moskSetupDialog();
    const ScreenInfo &s = screenInfo;
    printf("fullscreen=%d loop=%d fsaa=%d finalVersion=%d modeIndex=%d aspect=%.6f "
           "letterbox=%.6f\n",
           s.fullscreen, s.loop, s.fsaa, s.finalVersion, s.modeIndex, s.aspect, s.letterbox);
    return 0;
}
