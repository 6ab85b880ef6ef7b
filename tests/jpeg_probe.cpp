// Test helper: opens the window like the demo, then loads one texture from
// the command line ("-" for no file), so that the loader's fatal reports can
// be checked in a child process. Prints the texture size on success.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/mosk.h"
#include "platform/platform.h"
#include "shell/shell.h"
#include "shell/window.h"
#include "tools/toolkit/fail.h"

int main(int argc, char **argv) {
    if (argc < 3) toolFail("usage: jpeg_probe colour|- alpha|- [atlas]");
    std::vector<std::string> args = {"jpeg_probe",         "--windowed", "--no-dialog",
                                     "--no-message-boxes", "--mode",     "640x480"};
    std::vector<char *> av;
    for (std::string &a : args) av.push_back(a.data());
    platInitProcess();
    if (moskParseOptions((int)av.size(), av.data()) >= 0) return 2;
    moskInit();
    const char *colour = strcmp(argv[1], "-") ? argv[1] : nullptr;
    const char *alpha = strcmp(argv[2], "-") ? argv[2] : nullptr;
    Texture *t = argc > 3 ? moskLoadBlurAtlas(colour, alpha, nullptr, 0, TexNoMipmap)
                          : moskLoadTexture(colour, alpha, nullptr, 1, 1, 1, 0);
    printf("%dx%d\n", t->width, t->height);
    moskCloseWindow();
    platShutdown();
    return 0;
}
