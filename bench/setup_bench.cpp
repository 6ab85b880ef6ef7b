// The whole resource set-up (offscreen 640 x 360, loading display running)
// beside the work no set-up can avoid, measured in the same run: decoding
// the same JPEG files and uploading each with its mip-maps, once per
// distinct pair of files (the set-up shares repeated loads; the two data
// images only decoded). Runs alternate; medians of several. Every run's
// set-up loads its files afresh, as at start-up. Needs a display
// (xvfb-run). The last line holds both times and their ratio.
// Usage: setup_bench [runs] (default 5).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "base/runstate.h"
#include "engine/mosk.h"
#include "harness.h"
#include "production/resources.h"
#include "production/setup.h"
#include "shell/loop.h"
#include "shell/options.h"
#include "shell/run.h"
#include "shell/window.h"

namespace {

// Every image load of the final variant's set-up, in its order:
// colour file and alpha file (or null).
const char *const loads[][2] = {
    {"data/titlescreen_final.jpg", nullptr},
    {"data/ball_t2.jpg", nullptr},
    {"data/ball_t4.jpg", nullptr},
    {"data/envi4.jpg", nullptr},
    {"data/saha2.jpg", nullptr},
    {"data/metal.jpg", nullptr},
    {"data/moko2.jpg", nullptr},
    {"data/silma.jpg", nullptr},
    {"data/metal.jpg", nullptr},
    {"data/altarlight.jpg", nullptr},
    {"data/dataoverlay.jpg", nullptr},
    {"data/altarlight.jpg", nullptr},
    {"data/ten_c4.jpg", "data/ten_a2.jpg"},
    {"data/floor.jpg", nullptr},
    {"data/Mech1.jpg", nullptr},
    {"data/Sentinel_Tex_1024x1024.jpg", nullptr},
    {"data/lmap.jpg", nullptr},
    {"data/skysphere1.jpg", "data/skysphere1a.jpg"},
    {"data/skysphere1.jpg", nullptr},
    {"data/tanto.jpg", nullptr},
    {"data/kuva03.jpg", "data/kuva03_a.jpg"},
    {"data/tanto_viha.jpg", nullptr},
    {"data/dataoverlay.jpg", nullptr},
    {"data/dataoverlay2.jpg", nullptr},
    {"data/olay2.jpg", nullptr},
    {"data/metal.jpg", nullptr},
    {"data/metal.jpg", nullptr},
    {"data/explotex1.jpg", "data/explotex1b_a.jpg"},
    {"data/dust1a.jpg", "data/dust1a.jpg"},
    {"data/explotex1.jpg", "data/explotex1b_a.jpg"},
    {"data/ShockWaves_ripples1.jpg", "data/altarlight.jpg"},
    {"data/suolib2.jpg", nullptr},
    {"data/suolin2.jpg", nullptr},
    {"data/Sentinel_Tex_1024x1024_damaged2.jpg", nullptr},
    {"data/sentinel_t2.jpg", nullptr},
    {"data/Mech1.jpg", nullptr},
    {"data/ten_c4.jpg", "data/ten_a2.jpg"},
    {"data/sentinel_tex_1024x1024.jpg", nullptr},
    {"data/uvtest_envi.jpg", nullptr},
    {"data/EnviGolden.jpg", nullptr},
    {"data/eyetex.jpg", nullptr},
    {"data/eyetex_red.jpg", nullptr},
    {"data/sentinel_normalmap_3.jpg", nullptr},
    {"data/ten_c4.jpg", "data/ten_a2.jpg"},
    {"data/flower.jpg", "data/flower.jpg"},
    {"data/taivas2.jpg", nullptr},
    {"data/splatter.jpg", nullptr},
    {"data/splatter2.jpg", nullptr},
    {"data/bligsplatter2.jpg", nullptr},
    {"data/sky2.jpg", nullptr},
    {"data/metal.jpg", nullptr},
    {"data/pers2.jpg", nullptr},
    {"data/water1.jpg", nullptr},
    {"data/fire2.jpg", nullptr},
    {"data/pwave.jpg", nullptr},
    {"data/pwave3.jpg", nullptr},
    {"data/skysdarke.jpg", nullptr},
    {"data/noise1.jpg", nullptr},
    {"data/noise1.jpg", nullptr},
    {"data/Mech1.jpg", nullptr},
    {"data/blackband.jpg", nullptr},
    {"data/whiteband.jpg", nullptr},
    {"data/tunnel_wall.jpg", "data/tunnel_wall.jpg"},
    {"data/shrineground.jpg", "data/shrineground.jpg"},
    {"data/stone.jpg", nullptr},
    {"data/stone_normal.jpg", nullptr},
    {"data/envi3.jpg", nullptr},
    {"data/altarlight.jpg", nullptr},
    {"data/envifoo.jpg", "data/envifoo.jpg"},
    {"data/flower.jpg", "data/flower.jpg"},
    {"data/sweetjesus_biblikal.jpg", "data/sweetjesus_biblikal_alfa.jpg"},
    {"data/sweetjesus_middle2.jpg", "data/sweetjesus_middle_alfa2.jpg"},
    {"data/sweetjesus_blood.jpg", "data/sweetjesus_blood_alfa.jpg"},
};
const char *const dataImages[] = {"data/tunnel_texture.jpg", "data/teksti.jpg"};

double nowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Decode, compose RGBA at power-of-two size, upload with GLU's mip-maps.
// The texture is kept, as the set-up keeps its own: the driver's storage
// is fresh memory for both.
GLuint decodeAndUpload(const char *colourPath, const char *alphaPath) {
    int w, h, aw = 0, ah = 0;
    unsigned char *alpha = alphaPath ? moskLoadJpeg(alphaPath, &aw, &ah) : nullptr;
    unsigned char *colour = moskLoadJpeg(colourPath, &w, &h);
    int W = moskPow2(w), H = moskPow2(h);
    std::vector<unsigned char> texels((size_t)W * H * 4, 255);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            size_t i = (size_t)y * w + x;
            unsigned char *t = &texels[((size_t)y * W + x) * 4];
            memcpy(t, colour + 3 * i, 3);
            t[3] = alpha ? alpha[3 * i] : 255;
        }
    free(colour);
    free(alpha);
    GLuint name;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, W, H, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return name;
}

std::vector<GLuint> floorWork() {
    std::vector<GLuint> names;
    std::set<std::pair<std::string, std::string>> done;
    for (auto &l : loads)
        if (done.insert({l[0], l[1] ? l[1] : ""}).second)
            names.push_back(decodeAndUpload(l[0], l[1]));
    for (const char *path : dataImages) {
        int w, h;
        free(moskLoadJpeg(path, &w, &h));
    }
    glFinish();
    return names;
}

// CPU time of the process, every thread (the driver's too).
double cpuMs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double median(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    // The single-frame render's start-up: offscreen 640 x 360, no sound.
    harnessOpenWindow({"--frame", "0", "--out", "/dev/null"});
    std::vector<double> setupMs, floorMs, setupCpu, floorCpu;
    for (int i = 0; i < runs; i++) {
        // Every set-up starts from the fresh generator, as at start-up.
        randState = 0;
        moskTestForgetLoadedTextures();
        double start = nowMs(), cpu = cpuMs();
        setupResources();
        glFinish();
        setupMs.push_back(nowMs() - start);
        setupCpu.push_back(cpuMs() - cpu);
        start = nowMs(), cpu = cpuMs();
        std::vector<GLuint> names = floorWork();
        floorMs.push_back(nowMs() - start);
        floorCpu.push_back(cpuMs() - cpu);
        glDeleteTextures((GLsizei)names.size(), names.data());
        printf("run %d: set-up %7.1f ms (cpu %7.1f), decode and upload %7.1f ms (cpu %7.1f)\n",
               i + 1, setupMs.back(), setupCpu.back(), floorMs.back(), floorCpu.back());
        fflush(stdout);
    }
    printf("cpu medians: set-up %.1f ms, decode and upload %.1f ms\n", median(setupCpu),
           median(floorCpu));
    double total = median(setupMs), floor = median(floorMs);
    printf("setup: total_ms=%.1f floor_ms=%.1f ratio=%.2f\n", total, floor, total / floor);
    moskCloseWindow();
    return 0;
}
