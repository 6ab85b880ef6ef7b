// Child-process probe for the loaders' fatal reports:
//   load_probe model <file>   reads and checks one model file
//   load_probe shaders        opens the window and loads every program
//                             from data/shaders/ under the working directory
// Prints a short summary and exits 0 when everything loaded.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/runstate.h"
#include "engine/mosk.h"
#include "platform/platform.h"
#include "shell/loop.h"
#include "shell/options.h"
#include "shell/run.h"
#include "tools/toolkit/fail.h"

int main(int argc, char **argv) {
    if (argc == 3 && !strcmp(argv[1], "model")) {
        const MeshData *d = moskLoadMeshFile(argv[2]);
        printf("model: %d vertices, %d triangles, %d seams\n", d->vertexCount, d->triangleCount,
               d->seamCount);
        return 0;
    }
    if (argc == 2 && !strcmp(argv[1], "shaders")) {
        std::vector<std::string> args = {"load_probe",         "--windowed", "--no-dialog",
                                         "--no-message-boxes", "--mode",     "640x480"};
        std::vector<char *> av;
        for (std::string &a : args) av.push_back(a.data());
        platInitProcess();
        if (moskParseOptions(int(av.size()), av.data()) != -1) return 2;
        moskInit();
        moskInitCgProfiles();
        moskLoadCgPrograms();
        printf("programs: %d\n", int(CgProgramCount));
        return 0;
    }
    toolFail("usage: load_probe model <file> | load_probe shaders");
}
