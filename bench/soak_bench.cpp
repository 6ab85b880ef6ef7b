// Loop soak: the whole production three times over with Loop on, at
// 160 x 90 on the fixed-rate clock, through the main loop's frame function.
// The rate is 30 frames a second trimmed so that a loop is a whole number
// of frames, and the frames sit half a frame past their slots, so that
// frame k of every loop shows the same DemoTime (to rounding).
//
// Prints resident memory after loop 1 and loop 3 (they should differ by
// less than 1 %), and compares the stateful scenes' deterministic state at
// 32 matching frames of loop 1 and loop 2: the opening tunnel's particle
// positions, the reshaped organic tube and the walker, to within 1e-3 (the
// loops' times differ by rounding). The growths draw
// from the one random generator, which is never reseeded, so only their
// return to the reset state at the loop is compared (after frame 0 of each
// loop). Needs a display (xvfb-run). Takes several minutes.
//
// Last line: soak: rss_loop1_mb= rss_loop3_mb= rss_change_pct= state_mismatches=
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/mosk.h"
#include "harness.h"
#include "music/music.h"
#include "production/overlay_layer.h"
#include "production/resources.h"
#include "production/shrine_state.h"
#include "production/tunnel_state.h"
#include "production/walker_state.h"
#include "shell/shell.h"

namespace {

double residentMb() {
    FILE *f = fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    double kb = 0;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "VmRSS: %lf", &kb) == 1) break;
    fclose(f);
    return kb / 1024;
}

struct Snapshot {
    std::vector<float> tunnel, tube, walker;
};

Snapshot snapshot() {
    Snapshot s;
    const float *p = tunnelParticles.positions;
    s.tunnel.assign(p, p + 3 * tunnelParticleCount);
    s.tube.assign(wavyTubeMesh->positions, wavyTubeMesh->positions + 3 * wavyTubeMesh->vertexCount);
    for (const LegState &leg : walkerLegs)
        for (const auto &joint : leg.joints) s.walker.insert(s.walker.end(), joint, joint + 3);
    s.walker.insert(s.walker.end(), {bodyOffset[0], bodyOffset[2], travelled, simTime});
    return s;
}

bool near(const std::vector<float> &a, const std::vector<float> &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (!(std::fabs(a[i] - b[i]) <= 1e-3f * (1 + std::fabs(a[i])))) return false;
    return true;
}

// The growths' counters: equal at frame 0 of every loop when both were
// reset at the loop.
std::vector<double> growthCounters() {
    return {(double)lastSegment, (double)headSegment, (double)firstSegment,   (double)layerHead,
            (double)layerLast,   (double)layerFirst,  (double)layerPointCount};
}

}  // namespace

int main() {
    harnessOpenWindow({"--mode", "160x90", "--loop", "--fixed-fps", "30"});
    harnessSetupProduction();
    loadingDone = 1;
    moskMusicPlay("data/veruvad.mp3", 146.0f, 1);
    const double lengthMs = moskMusicEnd() * 16.0 / 146.0 * 60000.0;
    const long loopFrames = std::lround(lengthMs * 30 / 1000);
    runOptions.fixedFps = loopFrames * 1000.0 / lengthMs;
    moskMusicSeekMs(500.0 / runOptions.fixedFps);
    const long base = framesPresented;
    printf("loop: %ld frames at %.6f frames/s (%.1f s)\n", loopFrames, runOptions.fixedFps,
           lengthMs / 1000);

    const int samples = 32;
    std::vector<Snapshot> loop1(samples);
    std::vector<float> times1(samples);
    std::vector<double> growth1;
    double rss1 = 0, rss3 = 0;
    int mismatches = 0;
    for (long f = 0; f < 3 * loopFrames; f++) {
        long loop = f / loopFrames, k = f % loopFrames;
        if (framesPresented - base != f) return printf("frame count out of step\n"), 1;
        float t = moskMusicTime();
        moskRenderFrame();
        if (k == 0 && loop < 2) {
            std::vector<double> g = growthCounters();
            if (loop == 0) growth1 = g;
            if (loop == 1 && g != growth1) {
                printf("growths: not at their reset state at the start of loop 2\n");
                mismatches++;
            }
        }
        long stride = loopFrames / samples;
        if (loop < 2 && k % stride == 0 && k / stride < samples) {
            int i = (int)(k / stride);
            Snapshot s = snapshot();
            if (loop == 0) {
                loop1[i] = s;
                times1[i] = t;
            } else {
                const char *what = !near(s.tunnel, loop1[i].tunnel)   ? "tunnel particles"
                                   : !near(s.tube, loop1[i].tube)     ? "tube vertices"
                                   : !near(s.walker, loop1[i].walker) ? "walker"
                                                                      : nullptr;
                if (std::fabs(t - times1[i]) > 1e-3f) {
                    printf("frame %ld: DemoTime %.5f in loop 2, %.5f in loop 1\n", k, t, times1[i]);
                    mismatches++;
                } else if (what) {
                    printf("frame %ld (T %.3f): %s differ between loop 1 and loop 2\n", k, t, what);
                    mismatches++;
                }
            }
        }
        if (k == loopFrames - 1) {
            double rss = residentMb();
            printf("after loop %ld: %.1f MB resident\n", loop + 1, rss);
            fflush(stdout);
            if (loop == 0) rss1 = rss;
            if (loop == 2) rss3 = rss;
        }
    }
    printf("soak: rss_loop1_mb=%.1f rss_loop3_mb=%.1f rss_change_pct=%.2f state_mismatches=%d\n",
           rss1, rss3, rss1 > 0 ? (rss3 - rss1) / rss1 * 100 : 0.0, mismatches);
    return 0;
}
