// Frame rate of every scene of the running order, rendered as the still
// render does: offscreen at 640 x 360 through the director, its passes and
// the end of the frame, on the fixed-rate clock. Needs a display
// (xvfb-run).
//
// The windows come from the director's own choice (scanned with the
// overlay layer held back until its fixed start), so scenes written later
// are measured without changing this file. Each scene gets 60 frames at
// the demo's own 30 frames a second, in six stretches of ten spread evenly
// over its window (drawn once untimed first, so that programs are compiled
// before the clock runs); the first frame of a stretch catches up what a
// scene simulates (the walker) from the stretch before, as after a seek. Every
// frame ends with glFinish before the clock is read, since offscreen swaps
// do not wait for the software rasteriser. The same frames are then drawn
// through the reference passes (--reference-passes), and reference_fps
// gives their rate: the ratio of the two is measured in one run. work_ms
// and reference_work_ms are the CPU time of all threads per frame (the
// rasteriser's among them): what a frame costs, whatever else the machine
// is doing, where the frame rates of a loaded machine say little.
//
// cpu_ms_per_frame is the main thread's CPU time spent in our own code,
// outside GL calls, from a sampling profile of that thread: the kernel's
// task clock records where the thread stood every 0.1 ms of its CPU time,
// into a ring buffer the bench reads after every frame (where performance
// events are not allowed, a CPU-clock timer signal samples on the
// scheduler tick instead). The samples raise no signal: in a virtual
// machine, delivering one costs tens of microseconds of kernel time, which
// would be charged to the user code it interrupted. Samples are taken only
// where the thread runs in user space and counted by where it stood. This
// executable (engine, particles, production, shell and music are linked in
// statically) and libm (the formulas' sin, cos, fmod) are ours; libGL, the
// Mesa driver, X and the rest are GL. libc and libstdc++ serve both sides;
// they are shown apart ("runtime") as an upper bound of what may be ours
// too. The figure is the median of the 60 frames' own figures
// (cpu_ms_mean: their mean, which the stretches' catch-up frames raise);
// with the tick-bound timer a frame has too few samples of its own, and
// both give the mean.
//
// What a sample stands for is measured before every run ("profile
// calibration" line, medians over the runs): the shrine's shadow, our code
// alone, timed by the thread's CPU clock with the profile paused, then
// measured by the samples. Even without a signal, taking a sample costs
// the thread kernel time (some 20 us here, a timer interrupt in a virtual
// machine), which the task clock counts towards the next sample; so a
// sample stands for 0.1 ms times shadow_cpu_ms / sampled_ms of the
// thread's own work, whatever code it lands in. Our samples per frame
// times that give the figure; cpu_ms_sampled is the uncorrected median
// (samples times 0.1 ms), an upper bound.
//
// Where the frame time goes: 20 more frames per window are drawn as
// directorFrame draws them, with glFinish before the scene, between the
// scene and the director's passes and after them; the "window" lines give
// the wall time per frame of each part (the scene part is its fill and its
// driver work plus our code) and the CPU time of all threads (the
// rasteriser's among them) in each: the work a part costs, whatever else
// the machine is doing. 20 more are timed step by step (engine/stepclock.h):
// glFinish after each pass of the director, the end of the frame and the
// read-back a capture makes; the "steps" lines give the wall time per frame
// of each step and, in brackets, the CPU time of all threads in it (the
// marks themselves cost a little, so the totals are above the frame's).
//
// Usage: scenes_bench [runs] [scene] (runs default 5; medians over the
// runs); a scene name measures that scene alone, for profiling.
#include <link.h>
#include <linux/perf_event.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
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

#include "base/runstate.h"
#include "engine/mosk.h"
#include "engine/stepclock.h"
#include "harness.h"
#include "music/music.h"
#include "particles/particles.h"
#include "production/director.h"
#include "production/fused_passes.h"
#include "production/passes.h"
#include "production/resources.h"
#include "production/setup.h"
#include "production/shrine_state.h"
#include "shell/extensions.h"
#include "shell/loop.h"
#include "shell/offscreen.h"
#include "shell/options.h"
#include "shell/run.h"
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
long samplesLost;
// CPU time between samples; 0 when the timer is tick-bound, and the share
// of the samples then divides the thread's CPU time.
double sampleMs;
// The share of that time the sampled code ran (the rest went to taking the
// sample), from the run's calibration.
double sampleShare = 1.0;
int sampleFd = -1;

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

void countSample(uintptr_t pc) {
    Owner owner = OwnerOther;
    for (int i = 0; i < rangeCount; i++)
        if (pc >= ranges[i].begin && pc < ranges[i].end) owner = ranges[i].owner;
    samples[owner].fetch_add(1, std::memory_order_relaxed);
}

// The ring the kernel writes the task clock's samples to: a control page,
// then ringPages of records.
const size_t ringPages = 64;
perf_event_mmap_page *ring;
const unsigned char *ringData;
size_t ringSize;

void ringRead(uint64_t at, void *out, size_t n) {
    for (size_t i = 0; i < n; i++) ((unsigned char *)out)[i] = ringData[(at + i) % ringSize];
}

// Counts the samples written since the last call.
void drainSamples() {
    if (!ring) return;
    const uint64_t head = __atomic_load_n(&ring->data_head, __ATOMIC_ACQUIRE);
    uint64_t tail = ring->data_tail;
    while (tail < head) {
        perf_event_header h;
        ringRead(tail, &h, sizeof h);
        if (h.type == PERF_RECORD_SAMPLE) {
            uint64_t ip;
            ringRead(tail + sizeof h, &ip, sizeof ip);
            countSample((uintptr_t)ip);
        } else if (h.type == PERF_RECORD_LOST) {
            uint64_t lost[2];  // id, count
            ringRead(tail + sizeof h, lost, sizeof lost);
            samplesLost += (long)lost[1];
        }
        tail += h.size;
    }
    __atomic_store_n(&ring->data_tail, tail, __ATOMIC_RELEASE);
}

// The main thread's task clock through the kernel's performance events:
// its instruction pointer every 100 us of its CPU time, into the ring.
bool startTaskClockSampling(pid_t tid) {
    perf_event_attr attr = {};
    attr.size = sizeof attr;
    attr.type = PERF_TYPE_SOFTWARE;
    attr.config = PERF_COUNT_SW_TASK_CLOCK;
    attr.sample_period = 100000;  // ns
    attr.sample_type = PERF_SAMPLE_IP;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    int fd = (int)syscall(SYS_perf_event_open, &attr, tid, -1, -1, PERF_FLAG_FD_CLOEXEC);
    if (fd < 0) return false;
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    void *map = mmap(nullptr, (1 + ringPages) * page, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        close(fd);
        return false;
    }
    sampleFd = fd;
    ring = (perf_event_mmap_page *)map;
    ringData = (const unsigned char *)map + page;
    ringSize = ringPages * page;
    return true;
}

void onSample(int, siginfo_t *, void *context) {
    countSample((uintptr_t)((ucontext_t *)context)->uc_mcontext.gregs[REG_RIP]);
}

// Where the kernel offers no performance events: a timer on the thread's
// CPU clock, which only fires on the scheduler tick (coarser).
void startCpuTimerSampling(pid_t tid) {
    struct sigaction sa = {};
    sa.sa_sigaction = onSample;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPROF, &sa, nullptr);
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

// The shrine's shadow, our code alone: its CPU time per call with the
// profile paused, and what the samples make of it.
struct Calibration {
    double cpuMs, sampledMs;
};

void shadowCalls(int calls) {
    const float light[3] = {0.4f, 0.7f, -1.1f};
    for (int i = 0; i < calls; i++)
        free(moskParticleShadow(shrineField.positions, shrineFieldCount, pillarOccluders,
                                pillarOccluderCount, light, 0.15f));
}

Calibration calibrateProfile() {
    const int calls = 500;
    shadowCalls(20);  // warm up
    ioctl(sampleFd, PERF_EVENT_IOC_DISABLE, 0);
    const double start = threadCpuMs();
    shadowCalls(calls);
    const double cpu = (threadCpuMs() - start) / calls;
    ioctl(sampleFd, PERF_EVENT_IOC_ENABLE, 0);
    drainSamples();
    const long before = samples[OwnerOurs].load();
    shadowCalls(calls);
    drainSamples();
    return {cpu, sampleMs * (double)(samples[OwnerOurs].load() - before) / calls};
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
    double sampledMedianMs;   // the same, 0.1 ms per sample (uncorrected)
    double threadMs;          // CPU per frame of the main thread, all of it
    double processMs;         // CPU per frame of every thread (rasteriser too)
    long samples;
    double sceneMs, passesMs;        // wall per frame of the split frames
    double sceneCpuMs, passesCpuMs;  // and CPU of every thread
    StepClock steps;                 // the split frames step by step
    double referenceFps;             // the same frames through the reference passes
    double referenceProcessMs;
    StepClock referenceSteps;
};

// Plays the window on the fixed-rate clock with `frames` frames across it.
void startWindow(const Window &w, int frames) {
    const double patternMs = 16.0 * 60000.0 / bpm;
    musicClockOptions.fixedFps = frames * 1000.0 / ((w.to - w.from) * patternMs);
    moskMusicSeek(w.from);
}

// The frames measureFrames draws, drawn once untimed: the programs a frame
// needs are built and compiled the first time it draws with them (the
// fused passes' variants, the driver's own), once per run and not per frame.
void warmUp(const Window &w) {
    const int stretches = 6;
    musicClockOptions.fixedFps = 30;
    for (int s = 0; s < stretches; s++) {
        moskMusicSeek(w.from + (w.to - w.from) * (float)s / stretches);
        for (int i = 0; i < framesPerScene / stretches; i++) moskRenderFrame();
    }
    glFinish();
}

// 60 frames through the still render's own frame function, at 30 frames a
// second in six stretches across the window, after drawing them once.
void measureFrames(const Window &w, Figures *f) {
    const int stretches = 6;
    warmUp(w);
    musicClockOptions.fixedFps = 30;
    long before[ownerCount];
    drainSamples();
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
            drainSamples();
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
    // Samples are taken only while the thread runs in user space, each
    // after 0.1 ms of its CPU time, of which the calibrated share was the
    // thread's own work: a sample stands for that work.
    const double perSample = sampleMs > 0 ? sampleMs * sampleShare : cpuMs / total;
    f->ourMs = perSample * n[OwnerOurs] / framesPerScene;
    f->runtimeMs = perSample * n[OwnerRuntime] / framesPerScene;
    f->threadMs = cpuMs / framesPerScene;
    std::sort(ours.begin(), ours.end());
    f->ourMedianMs = sampleMs > 0 ? perSample * ours[ours.size() / 2] : f->ourMs;
    f->sampledMedianMs = sampleMs > 0 ? sampleMs * ours[ours.size() / 2] : f->ourMs;
}

// The director's frame as directorFrame draws it, with the
// rasteriser drained between the scene and the passes so that each can be
// timed on its own.
void splitFrame(Figures *f) {
    FramePlan p = directorBeginFrame();
    const bool fused = fusedPassesActive();
    if (fused) beginFusedScene();
    glFinish();
    const double start = nowMs(), startCpu = processCpuMs();
    drawScene(p.choice);
    glFinish();
    const double mid = nowMs(), midCpu = processCpuMs();
    if (fused)
        drawFusedPasses(&p.values, p.finalVersion);
    else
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

// A frame timed step by step (engine/stepclock.h): the director's own marks,
// then the end of the frame and the read-back a capture makes.
void stepFrame(StepClock *clock) {
    moskStepClockStart(clock);
    directorFrame();
    moskEndFrame();
    moskStepMark("end of frame");
    std::vector<unsigned char> picture = moskReadPicture();
    moskStepMark("read-back");
    stepClock = nullptr;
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
    startWindow(w, splitFrames);
    f->steps = StepClock();
    for (int i = 0; i < splitFrames; i++) stepFrame(&f->steps);
}

// One line per window: wall ms per frame of every step, in frame order,
// with the CPU ms of all threads in brackets.
void printSteps(const char *label, const StepClock &c, int frames) {
    printf("steps %-16s total %6.1f ms (cpu %6.1f):", label, moskStepClockTotal(c) / frames,
           moskStepClockCpuTotal(c) / frames);
    for (int i = 0; i < c.count; i++)
        printf("  %s %.2f (%.2f)", c.names[i], c.ms[i] / frames, c.cpuMs[i] / frames);
    printf("\n");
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
    std::vector<Window> order = runningOrder(moskMusicEnd());
    if (argc > 2) {
        order.erase(std::remove_if(
                        order.begin(), order.end(),
                        [&](const Window &w) { return strcmp(sceneName(w.scene), argv[2]) != 0; }),
                    order.end());
        if (order.empty()) {
            fprintf(stderr, "scenes_bench: no scene called \"%s\"\n", argv[2]);
            return 1;
        }
    }
    std::vector<std::vector<Figures>> figures(order.size());
    std::vector<double> calibrationCpu, calibrationSampled;
    for (int r = 0; r < runs; r++) {
        if (sampleFd >= 0) {
            const Calibration c = calibrateProfile();
            calibrationCpu.push_back(c.cpuMs);
            calibrationSampled.push_back(c.sampledMs);
            if (c.sampledMs > 0) sampleShare = c.cpuMs / c.sampledMs;
            printf("run %d calibration: shadow %.3f ms of CPU, %.3f ms by the samples\n", r + 1,
                   c.cpuMs, c.sampledMs);
        }
        for (size_t s = 0; s < order.size(); s++) {
            Figures f, reference;
            measureFrames(order[s], &f);
            measureSplit(order[s], &f);
            referencePasses = true;
            measureFrames(order[s], &reference);
            measureSplit(order[s], &reference);
            referencePasses = false;
            f.referenceFps = reference.fps;
            f.referenceProcessMs = reference.processMs;
            f.referenceSteps = reference.steps;
            figures[s].push_back(f);
            printf(
                "run %d %-16s %6.2f fps  scene %6.1f ms (cpu %6.1f)  passes %6.1f ms (cpu %6.1f)  "
                "process cpu %6.1f ms  thread cpu %5.1f ms  ours %6.3f ms (median %6.3f)  runtime "
                "%6.3f ms  (%ld samples)\n",
                r + 1, sceneName(order[s].scene), f.fps, f.sceneMs, f.sceneCpuMs, f.passesMs,
                f.passesCpuMs, f.processMs, f.threadMs, f.ourMs, f.ourMedianMs, f.runtimeMs,
                f.samples);
            printf("run %d %-16s reference passes %6.2f fps  scene %6.1f ms  passes %6.1f ms\n",
                   r + 1, sceneName(order[s].scene), reference.fps, reference.sceneMs,
                   reference.passesMs);
            printSteps(sceneName(order[s].scene), f.steps, splitFrames);
            printSteps("(reference)", f.referenceSteps, splitFrames);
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
    if (!calibrationCpu.empty()) {
        const double cpu = median(calibrationCpu), sampled = median(calibrationSampled);
        printf("profile calibration: shadow_cpu_ms=%.3f sampled_ms=%.3f ratio=%.2f\n", cpu, sampled,
               sampled / cpu);
    }
    for (size_t s = 0; s < order.size(); s++)
        printf("scene %s: fps=%.2f reference_fps=%.2f work_ms=%.1f reference_work_ms=%.1f "
               "cpu_ms_per_frame=%.3f cpu_ms_mean=%.3f cpu_ms_sampled=%.3f\n",
               sceneName(order[s].scene), medianOf(figures[s], &Figures::fps),
               medianOf(figures[s], &Figures::referenceFps),
               medianOf(figures[s], &Figures::processMs),
               medianOf(figures[s], &Figures::referenceProcessMs),
               medianOf(figures[s], &Figures::ourMedianMs), medianOf(figures[s], &Figures::ourMs),
               medianOf(figures[s], &Figures::sampledMedianMs));
    if (samplesLost > 0)
        printf("profile: %ld samples lost (the ring overflowed); the figures are low\n",
               samplesLost);
    moskCloseWindow();
    return 0;
}
