// Set-up cost of the texture filters: the windowed-sinc mip-map builder on a
// 1024 x 1024 noise image and the blur atlas of a 512 x 512 image, beside
// GLU's box-filter mip-maps of the same noise image, all in the same run.
// Needs a display (xvfb-run). Median of several runs each; the last line
// holds the three times and the ratio of the mip builders.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "../tests/jpegfixture.h"
#include "base/runstate.h"
#include "engine/mosk.h"
#include "harness.h"
#include "shell/loop.h"
#include "shell/options.h"
#include "shell/run.h"
#include "shell/window.h"

namespace {

const int runs = 5;

double nowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

template <class F> double medianMs(const char *name, F work) {
    std::vector<double> t;
    for (int i = 0; i < runs; i++) {
        double start = nowMs();
        work();
        glFinish();
        t.push_back(nowMs() - start);
    }
    std::sort(t.begin(), t.end());
    printf("%-36s min %8.1f ms  median %8.1f ms  max %8.1f ms\n", name, t.front(), t[runs / 2],
           t.back());
    return t[runs / 2];
}

}  // namespace

int main() {
    harnessOpenWindow();
    loadingDone = 1;  // no loading frames inside the timings

    // Fixed inputs: the engine's own generator from state 0.
    moskTestResetRandom();
    const int n = 1024;
    std::vector<unsigned char> noise((size_t)n * n * 4);
    for (unsigned char &b : noise) b = (unsigned char)(moskRand() & 255);
    std::string path = makeTempDir() + "/atlas.jpg";
    writeJpeg(path, 512, 512, 3, [](int x, int y, unsigned char *o) {
        // Soft gradients with a few bright spots, like the production's images.
        bool spot = ((x / 64 + y / 64) % 3 == 0) && (x % 64 < 6) && (y % 64 < 6);
        o[0] = spot ? 255 : (unsigned char)(x / 2);
        o[1] = spot ? 250 : (unsigned char)(y / 2);
        o[2] = spot ? 240 : (unsigned char)((x + y) / 4);
    });

    GLuint tex;
    glGenTextures(1, &tex);
    std::vector<unsigned char> work(noise.size());
    double mip = medianMs("moskBuildMipmaps 1024x1024", [&] {
        work = noise;  // the builder overwrites its buffer
        glBindTexture(GL_TEXTURE_2D, tex);
        moskBuildMipmaps(n, n, work.data());
    });
    double atlas = medianMs("moskLoadBlurAtlas 512x512 blurScale 1",
                            [&] { moskLoadBlurAtlas(path.c_str(), nullptr, nullptr, 1.0f, 0); });
    double glu = medianMs("gluBuild2DMipmaps 1024x1024", [&] {
        work = noise;
        glBindTexture(GL_TEXTURE_2D, tex);
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, n, n, GL_RGBA, GL_UNSIGNED_BYTE, work.data());
    });
    printf("moskBuildMipmaps %.1f ms, moskLoadBlurAtlas %.1f ms, gluBuild2DMipmaps %.1f ms, "
           "ratio moskBuildMipmaps/gluBuild2DMipmaps %.2f\n",
           mip, atlas, glu, mip / glu);
    moskCloseWindow();
    return 0;
}
