// Loop soak: the whole production three times over with Loop on, at
// 160 x 90 on the fixed-rate clock, through the main loop's frame function.
// The rate is 30 frames a second trimmed so that a loop is a whole number
// of frames, and the frames sit half a frame past their slots, so that
// frame k of every loop shows the same DemoTime (to rounding).
//
// Prints resident memory after loop 1 and loop 3 (they should differ by
// less than 1 %), and compares the stateful scenes' deterministic state at
// 96 matching frames of loop 1 and loop 2, each inside its own scene's
// window, to within 1e-3 (the loops' times differ by rounding): the opening
// tunnel's particle positions, the reshaped organic tube, and the walker.
// The walker's reset at a backward jump keeps its legs where they were, so
// loop 2 would start it from loop 1's last pose: the soak puts it back at
// loop 1's start before its first frame, and compares the walk from the
// same start. The growths draw from the one random generator, which is
// never reseeded, so only their return to the reset state at the loop is
// compared: a growth resets on its first frame after the loop, so its
// counters after that frame of loop 2 must be those it had before its
// first frame of loop 1 (the set-up's reset state).
// Needs a display (xvfb-run). Takes about 15 minutes.
//
// Last line: soak: rss_loop1_mb= rss_loop3_mb= rss_change_pct= state_mismatches=
#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/runstate.h"
#include "engine/mosk.h"
#include "harness.h"
#include "music/music.h"
#include "production/director.h"
#include "production/opening_tunnel.h"
#include "production/overlay_layer.h"
#include "production/resources.h"
#include "production/shrine_growth.h"
#include "production/walker_state.h"
#include "shell/loop.h"
#include "shell/options.h"
#include "shell/run.h"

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

// The C heap: bytes in use (heap and mapped blocks) and the heap's own size.
void printHeap(long loop) {
    struct mallinfo2 m = mallinfo2();
    printf("after loop %ld: heap in use %.1f MB (mapped blocks %.1f MB), heap arena %.1f MB\n",
           loop + 1, (double)(m.uordblks + m.hblkhd) / 1048576, (double)m.hblkhd / 1048576,
           (double)m.arena / 1048576);
}

// The compared values of the stateful scenes, taken from copies of their
// state records (the tube keeps no record: its mesh is reshaped in place).
struct Snapshot {
    std::vector<float> tunnel, tube, walker;
};

Snapshot snapshot() {
    Snapshot s;
    const OpeningTunnelState tunnel = openingTunnel;
    s.tunnel.assign(tunnel.positions, tunnel.positions + 3 * tunnelParticleCount);
    s.tube.assign(wavyTubeMesh->positions, wavyTubeMesh->positions + 3 * wavyTubeMesh->vertexCount);
    const WalkerState w = walker;
    for (const LegState &leg : w.legs)
        for (const auto &joint : leg.joints) s.walker.insert(s.walker.end(), joint, joint + 3);
    s.walker.insert(s.walker.end(), {w.bodyOffset[0], w.bodyOffset[2], w.travelled, w.simTime});
    return s;
}

// The first value of b further than 1e-3 (relative) from a, or -1.
long firstDifference(const std::vector<float> &a, const std::vector<float> &b) {
    if (a.size() != b.size()) return 0;
    for (size_t i = 0; i < a.size(); i++)
        if (!(std::fabs(a[i] - b[i]) <= 1e-3f * (1 + std::fabs(a[i])))) return (long)i;
    return -1;
}

// The director's choice for DemoTime t: it depends on the time and the
// envelope only, not on the spectrum.
SceneChoice choiceAt(float t) {
    float c[4];
    const float s[4] = {};
    envelopeAt(t, c);
    return chooseScene(computeFrameValues(t, c, s, screenInfo.finalVersion),
                       screenInfo.finalVersion);
}

// The two growths: whether this frame grows one, and its counters.
enum { LayerGrowth, ShrineGrowth };
bool grows(int growth, const SceneChoice &c) {
    return growth == LayerGrowth ? c.scene == SceneOverlayLayer
                                 : c.scene == SceneShrine && c.arg[1] > 1.9f;
}
std::vector<long> growthCounters(int growth) {
    const BranchingGrowth &g = growth == LayerGrowth ? overlayLayer.growth : shrineGrowth;
    return {g.head, g.last, g.first, g.flowers.count};
}

// What loop 1 saw, for loop 2 to be compared with.
struct LoopOne {
    std::vector<Snapshot> samples;
    std::vector<float> times;
    WalkerState walkerStart;
    std::vector<long> growthBeforeFirst[2];
};

}  // namespace

int main() {
    harnessOpenWindow({"--mode", "160x90", "--loop", "--fixed-fps", "30"});
    harnessSetupProduction();
    loadingDone = 1;
    moskMusicPlay("data/veruvad.mp3", 146.0f, 1);
    const double lengthMs = moskMusicLengthMs();
    const long loopFrames = std::lround(lengthMs * 30 / 1000);
    musicClockOptions.fixedFps = loopFrames * 1000.0 / lengthMs;
    moskMusicSeekMs(500.0 / musicClockOptions.fixedFps);
    const long base = framesPresented;
    printf("loop: %ld frames at %.6f frames/s (%.1f s)\n", loopFrames, musicClockOptions.fixedFps,
           lengthMs / 1000);

    const int samples = 96;
    const long stride = loopFrames / samples;
    LoopOne one;
    one.samples.resize(samples);
    one.times.resize(samples);
    double rss1 = 0, rss3 = 0;
    int mismatches = 0, compared[SceneShrine + 1] = {};
    for (long f = 0; f < 3 * loopFrames; f++) {
        const long loop = f / loopFrames, k = f % loopFrames;
        if (k == 0) printf("loop %ld starts\n", loop + 1);
        static bool walkerSeen, grown[2];
        if (k == 0) walkerSeen = grown[LayerGrowth] = grown[ShrineGrowth] = false;
        if (framesPresented - base != f) return printf("frame count out of step\n"), 1;
        const float t = moskMusicTime();
        const SceneChoice choice = choiceAt(t);
        if (choice.scene == SceneWalker && !walkerSeen && loop < 2) {
            walkerSeen = true;
            if (loop == 0)
                one.walkerStart = walker;
            else
                walker = one.walkerStart;
        }
        for (int g : {LayerGrowth, ShrineGrowth})
            if (loop == 0 && !grown[g] && grows(g, choice)) {
                grown[g] = true;
                one.growthBeforeFirst[g] = growthCounters(g);
            }
        moskRenderFrame();

        for (int g : {LayerGrowth, ShrineGrowth}) {
            if (loop != 1 || grown[g] || !grows(g, choice)) continue;
            grown[g] = true;
            if (growthCounters(g) != one.growthBeforeFirst[g]) {
                printf("%s growth: not back at its reset state after its first frame of loop 2 "
                       "(T %.3f)\n",
                       g == LayerGrowth ? "overlay layer" : "shrine", t);
                mismatches++;
            }
        }
        if (loop < 2 && k % stride == 0 && k / stride < samples) {
            const int i = (int)(k / stride);
            Snapshot s = snapshot();
            if (loop == 0) {
                one.samples[i] = s;
                one.times[i] = t;
            } else if (std::fabs(t - one.times[i]) > 1e-3f) {
                printf("frame %ld: DemoTime %.5f in loop 2, %.5f in loop 1\n", k, t, one.times[i]);
                mismatches++;
            } else {
                // Each scene's state is compared inside its own window: before
                // it, loop 1 holds the set-up state and loop 2 what loop 1 left.
                const SceneId id = sceneChoiceAt(t).scene;
                const Snapshot &s1 = one.samples[i];
                const char *what = nullptr;
                long at = -1;
                if (id == SceneOpeningTunnel && (at = firstDifference(s1.tunnel, s.tunnel)) >= 0)
                    what = "tunnel particles";
                else if (id == SceneOrganicTube && (at = firstDifference(s1.tube, s.tube)) >= 0)
                    what = "tube vertices";
                else if (id == SceneWalker && (at = firstDifference(s1.walker, s.walker)) >= 0)
                    what = "walker";
                compared[id]++;
                if (what) {
                    const std::vector<float> &a = id == SceneOpeningTunnel ? s1.tunnel
                                                  : id == SceneOrganicTube ? s1.tube
                                                                           : s1.walker;
                    const std::vector<float> &b = id == SceneOpeningTunnel ? s.tunnel
                                                  : id == SceneOrganicTube ? s.tube
                                                                           : s.walker;
                    printf("frame %ld (T %.3f): %s differ between loop 1 and loop 2 (value %ld: "
                           "%.6f, %.6f)\n",
                           k, t, what, at, a[at], b[at]);
                    mismatches++;
                }
            }
        }
        if (k == loopFrames - 1 && loop == 0)
            for (int g : {LayerGrowth, ShrineGrowth})
                if (growthCounters(g) == one.growthBeforeFirst[g]) {
                    printf("%s growth: never grew in loop 1\n",
                           g == LayerGrowth ? "overlay layer" : "shrine");
                    mismatches++;
                }
        if (k == loopFrames - 1) {
            double rss = residentMb();
            printf("after loop %ld: %.1f MB resident\n", loop + 1, rss);
            printHeap(loop);
            fflush(stdout);
            if (loop == 0) rss1 = rss;
            if (loop == 2) rss3 = rss;
        }
    }
    printf("state compared at %d tunnel, %d tube and %d walker frames\n",
           compared[SceneOpeningTunnel], compared[SceneOrganicTube], compared[SceneWalker]);
    printf("soak: rss_loop1_mb=%.1f rss_loop3_mb=%.1f rss_change_pct=%.2f state_mismatches=%d\n",
           rss1, rss3, rss1 > 0 ? (rss3 - rss1) / rss1 * 100 : 0.0, mismatches);
    return 0;
}
