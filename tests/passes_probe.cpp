// Child-process probe for the fused passes' test:
//   passes_probe OUTDIR [demo options...] -- T1 T2 ...
// starts as a single-frame render does (offscreen, the fixed-rate clock),
// with the demo options given (--size, --compo, --reference-passes), and
// writes the frame at each DemoTime, each after a seek, in the order given,
// as OUTDIR/frame000000.png, frame000001.png, ... Two runs that differ only
// in --reference-passes render the same frames from the same states.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/datafolder.h"
#include "base/runstate.h"
#include "base/screen.h"
#include "music/music.h"
#include "platform/platform.h"
#include "production/resources.h"
#include "production/setup.h"
#include "shell/loop.h"
#include "shell/offscreen.h"
#include "shell/options.h"
#include "shell/png.h"
#include "shell/run.h"
#include "shell/still.h"
#include "tools/toolkit/fail.h"

int main(int argc, char **argv) {
    int split = 2;
    while (split < argc && strcmp(argv[split], "--")) split++;
    if (argc < 2 || split >= argc - 1)
        toolFail("usage: passes_probe OUTDIR [demo options] -- T1 T2 ...");
    std::vector<std::string> args = {"passes_probe", "--frame", "0", "--out", "/dev/null"};
    for (int i = 2; i < split; i++) args.push_back(argv[i]);
    std::vector<char *> av;
    for (std::string &a : args) av.push_back(a.data());
    platInitProcess();
    if (moskParseOptions(int(av.size()), av.data()) != -1) return 2;
    moskChooseDataFolder(nullptr);
    moskInit();
    setupResources();
    loadingDone += 1;
    moskMusicPlay("data/veruvad.mp3", 146.0f, 0);
    for (int i = split + 1; i < argc; i++) {
        moskRenderFramesTo((float)atof(argv[i]), false, 0);
        const std::vector<unsigned char> picture = moskReadPicture();
        char path[4096];
        snprintf(path, sizeof path, "%s/frame%06d.png", argv[1], i - split - 1);
        if (!moskWritePng(path, screenInfo.width, screenInfo.height, picture.data()))
            toolFail("cannot write %s", path);
    }
    moskShutDown();
    return 0;
}
