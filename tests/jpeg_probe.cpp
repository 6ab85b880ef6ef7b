// Test helper: loads one image in a child process, so that the loaders'
// fatal reports (and their memory use) can be checked from outside.
//   jpeg_probe colour|- alpha|- [atlas]   opens the window like the demo and
//                                         loads a texture (or a blur atlas);
//                                         prints the texture size
//   jpeg_probe data FILE                  decodes an image used as data (no
//                                         window); prints its size
//   jpeg_probe tight FILE                 the same with 8 MB of address space
//                                         to spare, so that large pixel
//                                         buffers cannot be had
//   jpeg_probe refused                    makes an upload the GL refuses and
//                                         checks it as the loaders do
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "base/runstate.h"
#include "engine/mosk.h"
#include "platform/platform.h"
#include "shell/loop.h"
#include "shell/options.h"
#include "shell/run.h"
#include "shell/window.h"
#include "tools/toolkit/fail.h"

static void openWindow() {
    std::vector<std::string> args = {"jpeg_probe",         "--windowed", "--no-dialog",
                                     "--no-message-boxes", "--mode",     "640x480"};
    std::vector<char *> av;
    for (std::string &a : args) av.push_back(a.data());
    platInitProcess();
    if (moskParseOptions((int)av.size(), av.data()) >= 0) exit(2);
    moskInit();
}

// Leaves the process `spare` bytes of address space beyond what it has.
static void limitAddressSpace(size_t spare) {
    FILE *f = fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (!f || fscanf(f, "%lu", &pages) != 1) exit(2);
    fclose(f);
    rlim_t bytes = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + spare;
    rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0) exit(2);
}

int main(int argc, char **argv) {
    if (argc == 3 && !strcmp(argv[1], "tight")) limitAddressSpace(8 << 20);
    if (argc == 3 && (!strcmp(argv[1], "data") || !strcmp(argv[1], "tight"))) {
        int w = 0, h = 0;
        free(moskLoadJpeg(argv[2], &w, &h));
        printf("%dx%d\n", w, h);
        return 0;
    }
    if (argc == 2 && !strcmp(argv[1], "refused")) {
        openWindow();
        int side = moskMaxTextureSide() * 2;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        moskCheckUpload("refused.jpg", side, 2);
        printf("accepted\n");
        return 0;
    }
    if (argc < 3)
        toolFail("usage: jpeg_probe colour|- alpha|- [atlas] | data|tight FILE | refused");
    openWindow();
    const char *colour = strcmp(argv[1], "-") ? argv[1] : nullptr;
    const char *alpha = strcmp(argv[2], "-") ? argv[2] : nullptr;
    Texture *t = argc > 3 ? moskLoadBlurAtlas(colour, alpha, nullptr, 0, TexNoMipmap)
                          : moskLoadTexture(colour, alpha, nullptr, 1, 1, 1, 0);
    printf("%dx%d\n", t->width, t->height);
    moskCloseWindow();
    platShutdown();
    return 0;
}
