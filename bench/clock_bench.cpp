// The demo clock on SDL's dummy audio device: a tone plays for 10 s while the
// clock is read at 250 Hz. Jitter is the deviation from the least-squares
// line through (wall time, clock); drift is clock minus wall time at the
// end. Also times decoding a whole track (data/veruvad.mp3 when it exists,
// else a 322 s tone) against its own length.
//
// Last line: clock: jitter_p99_ms=<x> backwards=<n> drift_ms=<y>
// (the worst of the runs).
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/files.h"
#include "base/runstate.h"
#include "harness.h"
#include "music/music.h"
#include "music/sync.h"
#include "platform/platform.h"
#include "platform/sound.h"
#include "shell/loop.h"
#include "shell/options.h"
#include "shell/run.h"
#include "tone.h"
#include "tools/toolkit/files.h"

static const float tempo = 146.0f;
static const double patternMs = 16 * 60000.0 / tempo;

static void sleepUntilMs(double due) {
    double wait = due - platNowMs();
    if (wait <= 0) return;
    timespec ts{(time_t)(wait / 1000.0), (long)(std::fmod(wait, 1000.0) * 1e6)};
    nanosleep(&ts, nullptr);
}

struct ClockRun {
    double jitterP99, driftMs;
    int backwards;
};

static ClockRun measureClock(const std::string &tone) {
    const double periodMs = 4.0, lengthMs = 10000.0;
    musicClockOptions = MusicClockOptions();
    musicClockOptions.silent = true;
    moskMusicPlay(tone.c_str(), tempo, 0);
    const double start = platNowMs();
    std::vector<double> wall, clock;
    for (int i = 1; i * periodMs <= lengthMs; i++) {
        sleepUntilMs(start + i * periodMs);
        double w = platNowMs() - start;
        double c = moskMusicTime() * patternMs;
        wall.push_back(w);
        clock.push_back(c);
    }
    moskMusicClose();

    ClockRun r{0, 0, 0};
    for (size_t i = 1; i < clock.size(); i++)
        if (clock[i] < clock[i - 1]) r.backwards++;
    const double n = (double)wall.size();
    double mw = 0, mc = 0;
    for (size_t i = 0; i < wall.size(); i++) mw += wall[i] / n, mc += clock[i] / n;
    double sww = 0, swc = 0;
    for (size_t i = 0; i < wall.size(); i++) {
        sww += (wall[i] - mw) * (wall[i] - mw);
        swc += (wall[i] - mw) * (clock[i] - mc);
    }
    const double slope = swc / sww, offset = mc - slope * mw;
    std::vector<double> dev;
    for (size_t i = 0; i < wall.size(); i++)
        dev.push_back(std::fabs(clock[i] - (offset + slope * wall[i])));
    std::sort(dev.begin(), dev.end());
    r.jitterP99 = dev[(size_t)(0.99 * (dev.size() - 1))];
    r.driftMs = clock.back() - wall.back();
    printf("run: %zu reads, slope %.6f, jitter p50 %.3f ms p99 %.3f ms max %.3f ms, backwards %d, "
           "drift %.2f ms\n",
           dev.size(), slope, dev[dev.size() / 2], r.jitterP99, dev.back(), r.backwards, r.driftMs);
    return r;
}

static void measureDecode(const std::string &dir) {
    std::string path = "data/veruvad.mp3";
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        path = dir + "/long.mp3";
        if (!writeToneMp3(path, 322.28)) {
            printf("decode: cannot write %s\n", path.c_str());
            return;
        }
    }
    unsigned char *file = moskReadFile(path.c_str());
    long size = moskFileSize(path.c_str());
    std::vector<double> times;
    double seconds = 0;
    for (int run = 0; run < 3; run++) {
        PlatPcm pcm;
        double t0 = platNowMs();
        int code = platSoundDecode(file, (size_t)size, &pcm);
        times.push_back((platNowMs() - t0) / 1000.0);
        seconds = (double)pcm.frames / platSoundRate;
        if (code != PlatSoundOk) printf("decode: %s: error %d\n", path.c_str(), code);
        platSoundFreePcm(&pcm);
    }
    std::sort(times.begin(), times.end());
    printf("decode: %s, %.2f s of music in %.3f s (median of 3; fastest %.3f s), %.0fx real time\n",
           path.c_str(), seconds, times[1], times[0], seconds / times[1]);
    free(file);
}

int main() {
    platInitProcess();
    const std::string dir = makeTempDir();
    measureDecode(dir);

    const std::string tone = dir + "/tone.mp3";
    writeToneMp3(tone, 12.0);
    // A zero envelope table beside the tone, as the stream start expects.
    writeFileAtomic(dir + "/tone.sync", std::vector<float>(syncRowCount * syncChannels, 0.0f));
    // The first spectrum plans the FFT; keep that out of the first run's
    // start-up, which the drift would otherwise include.
    float bins[platSpectrumBins];
    platSoundSpectrum(nullptr, 0, bins);
    ClockRun worst{0, 0, 0};
    for (int run = 0; run < 3; run++) {
        ClockRun r = measureClock(tone);
        worst.jitterP99 = std::max(worst.jitterP99, r.jitterP99);
        worst.backwards = std::max(worst.backwards, r.backwards);
        if (std::fabs(r.driftMs) > std::fabs(worst.driftMs)) worst.driftMs = r.driftMs;
    }
    printf("clock: jitter_p99_ms=%.3f backwards=%d drift_ms=%.2f\n", worst.jitterP99,
           worst.backwards, worst.driftMs);
    return 0;
}
