// Frame rate of every scene of the running order, rendered as the still
// render does: offscreen at 640 x 360 through the director, its passes and
// the end of the frame, on the fixed-rate clock. Needs a display
// (xvfb-run).
//
// The windows come from the director's own choice (scanned with the
// overlay layer held back until its fixed start), so scenes written later
// are measured without changing this file. Each scene gets 60 frames at
// the demo's own 30 frames a second, in six stretches of ten spread evenly
// over its window; the first frame of a stretch catches up what a scene
// simulates (the walker) from the stretch before, as after a seek. Every
// frame ends with glFinish before the clock is read, since offscreen swaps
// do not wait for the software rasteriser.
//
// cpu_ms_per_frame is the main thread's CPU time spent in our own code,
// outside GL calls, from a sampling profile of that thread: the kernel's
// task clock interrupts it every 0.1 ms of its CPU time (where performance
// events are not allowed, a CPU-clock timer does so on the scheduler tick),
// and each sample, taken only where the thread runs in user space, is
// counted by where the thread stood. This executable (engine, particles,
// production, shell and music are linked in statically) and libm (the
// formulas' sin, cos, fmod) are ours; libGL, the Mesa driver, X and the
// rest are GL. Our samples times 0.1 ms per frame give the figure (with
// the tick-bound timer: our share of the samples times the thread's CPU
// time). libc and libstdc++ serve both sides; they are shown apart
// ("runtime") as an upper bound of what may be ours too. The figure is the
// median of the 60 frames' own figures (cpu_ms_mean: their mean, which the
// stretches' catch-up frames raise); with the tick-bound timer a frame has
// too few samples of its own, and both give the mean.
//
// Where the frame time goes: 20 more frames per window are drawn as
// directorFrame draws them, with glFinish before the scene, between the
// scene and the director's passes and after them; the "window" lines give
// the wall time per frame of each part (the scene part is its fill and its
// driver work plus our code) and the CPU time of all threads (the
// rasteriser's among them) in each: the work a part costs, whatever else
// the machine is doing.
//
// Usage: scenes_bench [runs] (default 5); medians over the runs.
#include <fcntl.h>
#include <link.h>
#include <linux/perf_event.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/mosk.h"
#include "harness.h"
#include "music/music.h"
#include "production/director.h"
#include "production/passes.h"
#include "production/resources.h"
#include "shell/extensions.h"
#include "shell/shell.h"
#include "shell/window.h"

namespace {

const int framesPerScene = 60;
// Frames per scene drawn step by step to split scene from passes.
const int splitFrames = 20;

// --- Sampling profile of the main thread ----------------------------------

enum Owner { OwnerOurs, OwnerRuntime, OwnerOther, ownerCount };

struct CodeRange {
    uintptr_t begin, end;
    Owner owner;
};
CodeRange ranges[64];
int rangeCount;
std::atomic<long> samples[ownerCount];
// CPU time each sample stands for; 0 when the timer is tick-bound, and the
// share of the samples then divides the thread's CPU time.
double sampleMs;

int noteObject(dl_phdr_info *info, size_t, void *) {
    const char *name = info->dlpi_name;
    Owner owner;
    if (!name || !*name || strstr(name, "/libm.so"))
        owner = OwnerOurs;
    else if (strstr(name, "/libc.so") || strstr(name, "/libstdc++.so"))
        owner = OwnerRuntime;
    else
        return 0;
    for (int i = 0; i < info->dlpi_phnum && rangeCount < 64; i++) {
        const ElfW(Phdr) &p = info->dlpi_phdr[i];
        if (p.p_type != PT_LOAD || !(p.p_flags & PF_X)) continue;
        uintptr_t begin = info->dlpi_addr + p.p_vaddr;
        ranges[rangeCount++] = {begin, begin + p.p_memsz, owner};
    }
    return 0;
}

void onSample(int, siginfo_t *, void *context) {
    const uintptr_t pc = (uintptr_t)((ucontext_t *)context)->uc_mcontext.gregs[REG_RIP];
    Owner owner = OwnerOther;
    for (int i = 0; i < rangeCount; i++)
        if (pc >= ranges[i].begin && pc < ranges[i].end) owner = ranges[i].owner;
    samples[owner].fetch_add(1, std::memory_order_relaxed);
}

// The main thread's task clock through the kernel's performance events:
// an overflow every 100 us of its CPU time raises SIGPROF on that thread.
bool startTaskClockSampling(pid_t tid) {
    perf_event_attr attr = {};
    attr.size = sizeof attr;
    attr.type = PERF_TYPE_SOFTWARE;
    attr.config = PERF_COUNT_SW_TASK_CLOCK;
    attr.sample_period = 100000;  // ns
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    int fd = (int)syscall(SYS_perf_event_open, &attr, tid, -1, -1, 0);
    if (fd < 0) return false;
    f_owner_ex owner = {F_OWNER_TID, tid};
    if (fcntl(fd, F_SETOWN_EX, &owner) != 0 || fcntl(fd, F_SETSIG, SIGPROF) != 0 ||
        fcntl(fd, F_SETFL, O_ASYNC) != 0) {
        close(fd);
        return false;
    }
    return true;
}

// Where the kernel offers no performance events: a timer on the thread's
// CPU clock, which only fires on the scheduler tick (coarser).
void startCpuTimerSampling(pid_t tid) {
    sigevent ev = {};
    ev.sigev_notify = SIGEV_THREAD_ID;
    ev.sigev_signo = SIGPROF;
    ev._sigev_un._tid = tid;
    timer_t timer;
    if (timer_create(CLOCK_THREAD_CPUTIME_ID, &ev, &timer) != 0) {
        perror("timer_create");
        exit(1);
    }
    itimerspec every = {{0, 1000000}, {0, 1000000}};
    timer_settime(timer, 0, &every, nullptr);
}

void startProfile() {
    dl_iterate_phdr(noteObject, nullptr);
    struct sigaction sa = {};
    sa.sa_sigaction = onSample;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPROF, &sa, nullptr);
    const pid_t tid = (pid_t)syscall(SYS_gettid);
    if (startTaskClockSampling(tid)) {
        sampleMs = 0.1;
        printf("profile: task clock, a sample every 0.1 ms of main-thread CPU time\n");
    } else {
        startCpuTimerSampling(tid);
        printf("profile: thread CPU timer, a sample about every scheduler tick\n");
    }
}

double cpuMs(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
double threadCpuMs() { return cpuMs(CLOCK_THREAD_CPUTIME_ID); }
double processCpuMs() { return cpuMs(CLOCK_PROCESS_CPUTIME_ID); }

double nowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// --- The running order --------------------------------------------------------

const char *sceneName(SceneId id) {
    static const char *const names[] = {
        "overlay-layer", "opening-tunnel", "tunnel-flight",    "blast-field", "fly-by", "sentinel",
        "sea-flight",    "organic-tube",   "machine-break-up", "walker",      "shrine",
    };
    return names[id];
}

struct Window {
    SceneId scene;
    float from, to;
};

// Stretches of the track where the director chooses one scene, in order.
std::vector<Window> runningOrder(float end) {
    std::vector<Window> order;
    const float step = 1.0f / 256;
    for (int i = 0; (float)i * step < end; i++) {
        const float t = (float)i * step;
        SceneId id = sceneChoiceAt(t).scene;
        if (order.empty() || order.back().scene != id) order.push_back({id, t, t});
        order.back().to = t + step;
    }
    order.back().to = end;
    return order;
}

struct Figures {
    double fps;
    double ourMs, runtimeMs;  // CPU per frame: our code; libc and libstdc++
    double ourMedianMs;       // our code: median over the frames
    double threadMs;          // CPU per frame of the main thread, all of it
    double processMs;         // CPU per frame of every thread (rasteriser too)
    long samples;
    double sceneMs, passesMs;        // wall per frame of the split frames
    double sceneCpuMs, passesCpuMs;  // and CPU of every thread
};

// Plays the window on the fixed-rate clock with `frames` frames across it.
void startWindow(const Window &w, int frames) {
    const double patternMs = 16.0 * 60000.0 / bpm;
    runOptions.fixedFps = frames * 1000.0 / ((w.to - w.from) * patternMs);
    moskMusicSeek(w.from);
}

// 60 frames through the still render's own frame function, at 30 frames a
// second in six stretches across the window.
void measureFrames(const Window &w, Figures *f) {
    const int stretches = 6;
    runOptions.fixedFps = 30;
    long before[ownerCount];
    for (int k = 0; k < ownerCount; k++) before[k] = samples[k].load();
    std::vector<double> ours;
    double wall = 0;
    const double cpu = threadCpuMs(), all = processCpuMs();
    for (int s = 0; s < stretches; s++) {
        moskMusicSeek(w.from + (w.to - w.from) * (float)s / stretches);
        const double start = nowMs();
        for (int i = 0; i < framesPerScene / stretches; i++) {
            const long mine = samples[OwnerOurs].load();
            moskRenderFrame();
            glFinish();
            ours.push_back((double)(samples[OwnerOurs].load() - mine));
        }
        wall += nowMs() - start;
    }
    const double cpuMs = threadCpuMs() - cpu;
    f->processMs = (processCpuMs() - all) / framesPerScene;
    double n[ownerCount], total = 0;
    for (int k = 0; k < ownerCount; k++) total += n[k] = (double)(samples[k].load() - before[k]);
    f->samples = (long)total;
    if (total == 0) total = 1;
    f->fps = framesPerScene * 1000.0 / wall;
    // Samples fire only while the thread runs in user space, each after
    // 0.1 ms of its CPU time: a sample stands for that time.
    const double perSample = sampleMs > 0 ? sampleMs : cpuMs / total;
    f->ourMs = perSample * n[OwnerOurs] / framesPerScene;
    f->runtimeMs = perSample * n[OwnerRuntime] / framesPerScene;
    f->threadMs = cpuMs / framesPerScene;
    std::sort(ours.begin(), ours.end());
    f->ourMedianMs = sampleMs > 0 ? sampleMs * ours[ours.size() / 2] : f->ourMs;
}

// The director's frame as directorFrame draws it, with the
// rasteriser drained between the scene and the passes so that each can be
// timed on its own.
void splitFrame(Figures *f) {
    FramePlan p = directorBeginFrame();
    glFinish();
    const double start = nowMs(), startCpu = processCpuMs();
    drawScene(p.choice);
    glFinish();
    const double mid = nowMs(), midCpu = processCpuMs();
    drawDirectorPasses(&p.values, p.finalVersion);
    glFinish();
    f->sceneMs += mid - start;
    f->passesMs += nowMs() - mid;
    f->sceneCpuMs += midCpu - startCpu;
    f->passesCpuMs += processCpuMs() - midCpu;
    glPopAttrib();
    moskEndFrame();
    moskCheckGlError();
    framesPresented++;
}

void measureSplit(const Window &w, Figures *f) {
    startWindow(w, splitFrames);
    f->sceneMs = f->passesMs = f->sceneCpuMs = f->passesCpuMs = 0;
    for (int i = 0; i < splitFrames; i++) splitFrame(f);
    f->sceneMs /= splitFrames;
    f->passesMs /= splitFrames;
    f->sceneCpuMs /= splitFrames;
    f->passesCpuMs /= splitFrames;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Median over the runs of one figure of one scene.
double medianOf(const std::vector<Figures> &runs, double Figures::*figure) {
    std::vector<double> v;
    for (const Figures &f : runs) v.push_back(f.*figure);
    return median(v);
}

}  // namespace

int main(int argc, char **argv) {
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    // The single-frame render's start-up: offscreen 640 x 360, no sound
    // device, the fixed-rate clock.
    harnessOpenWindow({"--frame", "0", "--out", "/dev/null"});
    setupResources();
    loadingDone += 1;
    moskMusicPlay("data/veruvad.mp3", 146.0f, 0);
    startProfile();
    const std::vector<Window> order = runningOrder(moskMusicEnd());
    std::vector<std::vector<Figures>> figures(order.size());
    for (int r = 0; r < runs; r++) {
        for (size_t s = 0; s < order.size(); s++) {
            Figures f;
            measureFrames(order[s], &f);
            measureSplit(order[s], &f);
            figures[s].push_back(f);
            printf(
                "run %d %-16s %6.2f fps  scene %6.1f ms (cpu %6.1f)  passes %6.1f ms (cpu %6.1f)  "
                "process cpu %6.1f ms  thread cpu %5.1f ms  ours %6.3f ms (median %6.3f)  runtime "
                "%6.3f ms  (%ld samples)\n",
                r + 1, sceneName(order[s].scene), f.fps, f.sceneMs, f.sceneCpuMs, f.passesMs,
                f.passesCpuMs, f.processMs, f.threadMs, f.ourMs, f.ourMedianMs, f.runtimeMs,
                f.samples);
            fflush(stdout);
        }
    }
    printf("medians of %d runs, per frame: wall ms of the split frames' scene and passes, CPU ms "
           "of all threads in each, CPU ms of all threads and of the main thread in the 60 "
           "frames, and libc/libstdc++ CPU ms:\n",
           runs);
    for (size_t s = 0; s < order.size(); s++) {
        const std::vector<Figures> &f = figures[s];
        printf("window %-16s T %6.3f..%6.3f  scene %6.1f (cpu %6.1f)  passes %6.1f (cpu %6.1f)  "
               "process_cpu %6.1f  thread_cpu %5.1f  runtime %6.3f\n",
               sceneName(order[s].scene), (double)order[s].from, (double)order[s].to,
               medianOf(f, &Figures::sceneMs), medianOf(f, &Figures::sceneCpuMs),
               medianOf(f, &Figures::passesMs), medianOf(f, &Figures::passesCpuMs),
               medianOf(f, &Figures::processMs), medianOf(f, &Figures::threadMs),
               medianOf(f, &Figures::runtimeMs));
    }
    for (size_t s = 0; s < order.size(); s++)
        printf("scene %s: fps=%.2f cpu_ms_per_frame=%.3f cpu_ms_mean=%.3f\n",
               sceneName(order[s].scene), medianOf(figures[s], &Figures::fps),
               medianOf(figures[s], &Figures::ourMedianMs), medianOf(figures[s], &Figures::ourMs));
    moskCloseWindow();
    return 0;
}
