#include "shell/farm.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/files.h"
#include "base/report.h"
#include "base/runstate.h"
#include "base/screen.h"
#include "engine/renderstate.h"
#include "music/music.h"
#include "platform/platform.h"
#include "production/director.h"
#include "production/frame_history.h"
#include "shell/encoder.h"
#include "shell/loop.h"
#include "shell/offscreen.h"
#include "shell/options.h"
#include "shell/png.h"

// Wall milliseconds of a whole frame at 640x360 per scene, fused passes:
// 1000 / fps as build/bench/scenes_bench measured them on the idle 2-core
// development machine (medians of two runs). Only their ratios split a
// plan; the makespan model scales them by the picture's pixels.
static const double sceneCostMs[] = {
    32.5,  // overlay layer
    76.7,  // opening tunnel
    42.8,  // tunnel flight
    65.7,  // blast field
    43.3,  // fly-by
    47.9,  // sentinel
    48.8,  // sea flight
    44.3,  // organic tube
    67.3,  // machine break-up
    57.9,  // walker
    98.9,  // shrine
};
static_assert(sizeof sceneCostMs / sizeof *sceneCostMs == SceneShrine + 1, "a cost per scene");

// Milliseconds the join takes per frame at 640x360: reading the PNG and
// encoding it (H.264, crf 18); 198 frames took 11 s on the same machine
// while it was loaded.
static const double joinCostMs = 40;

// The kept state and the scene of every frame of the span from 0 to last.
static std::vector<FrameHistory> spanHistory(const CaptureSpan &s, long last) {
    std::vector<FrameHistory> h((size_t)last + 1);
    const int finalVersion = screenInfo.finalVersion;
    for (long k = 0; k <= last; k++) {
        moskMusicSeekFrame(s.startMs, k);
        h[(size_t)k] = frameHistoryNow(finalVersion);
    }
    return h;
}

// Whether frame f's picture or what it keeps depends on state s as it was
// before the frame.
static bool dependsOn(const FrameHistory &f, int s) {
    return f.reads[s] || (f.writes[s] && !f.restarts[s]);
}

// Pre-roll starts of every frame of a span, per kept state, and where each
// state is next needed.
struct PreRolls {
    // start[s][a]: a when frame a starts s afresh without showing the old
    // one; else the latest frame before a that starts it afresh; else the
    // first frame that changes it (before that it is as set-up left it, in
    // every run); else a.
    std::vector<long> start[KeptStateCount];
    // needed[s][a]: the first frame from a on that depends on s (the frame
    // count when none does).
    std::vector<long> needed[KeptStateCount];
};

static PreRolls preRolls(const std::vector<FrameHistory> &h) {
    const long n = (long)h.size();
    PreRolls r;
    for (int s = 0; s < KeptStateCount; s++) {
        r.start[s].resize((size_t)n);
        r.needed[s].resize((size_t)n + 1, n);
        long lastRestart = -1, firstWrite = -1;
        for (long a = 0; a < n; a++) {
            const FrameHistory &f = h[(size_t)a];
            long p = lastRestart >= 0 ? lastRestart : firstWrite >= 0 ? firstWrite : a;
            if (f.restarts[s] && !f.reads[s]) p = a;
            r.start[s][(size_t)a] = p;
            if (f.restarts[s]) lastRestart = a;
            if (f.writes[s] && firstWrite < 0) firstWrite = a;
        }
        for (long a = n - 1; a >= 0; a--)
            r.needed[s][(size_t)a] = dependsOn(h[(size_t)a], s) ? a : r.needed[s][(size_t)a + 1];
    }
    return r;
}

// The frame a segment of frames [a, b) plays from: the earliest pre-roll
// start of the kept states that one of its frames needs.
static long preRollStart(const PreRolls &r, long a, long b) {
    long p = a;
    for (int s = 0; s < KeptStateCount; s++)
        if (r.needed[s][(size_t)a] < b) p = std::min(p, r.start[s][(size_t)a]);
    return p;
}

// The first frame of the pre-roll whose pixels can reach the segment: from
// the start of the frame copy that its frames read (its only state made of
// pixels), or none (`first`) when they read none.
static long pixelsFrom(const PreRolls &r, long first, long end) {
    const int s = KeptFrameCopy;
    return r.needed[s][(size_t)first] < end ? std::min(first, r.start[s][(size_t)first]) : first;
}

long moskPreRollStart(const CaptureSpan &s, long first, long end, long *drawnFrom) {
    const PreRolls r = preRolls(spanHistory(s, end - 1));
    const long from = preRollStart(r, first, end);
    *drawnFrom = std::max(from, pixelsFrom(r, first, end));
    return from;
}

// ---- Segments -----------------------------------------------------------------

static const char *variantName() { return screenInfo.finalVersion ? "final" : "compo"; }

// What a segment's frames were made for, one line: a segment is joined
// only into the capture whose plan holds this line.
static std::string segmentRecord(const CaptureSpan &s, long first, long end) {
    char line[320];
    snprintf(line, sizeof line,
             "vessels segment frames=%ld-%ld of=%ld start_ms=%.17g end_ms=%.17g fps=%.17g "
             "size=%dx%d variant=%s passes=%s",
             first, end, s.frames, s.startMs, s.endMs, runOptions.fixedFps, screenInfo.width,
             screenInfo.height, variantName(), runOptions.referencePasses ? "reference" : "fused");
    return line;
}

static std::string segmentFile(const char *name) { return runOptions.captureOut + "/" + name; }

// Frames and a record left from an earlier run go first, so that a
// segment that stops half-way is never taken for a finished one.
static void clearSegmentFolder() {
    const std::string record = segmentFile("segment.txt");
    if (remove(record.c_str()) != 0 && errno != ENOENT)
        moskFatalf("cannot remove %s (%s)", record.c_str(), strerror(errno));
    DIR *d = opendir(runOptions.captureOut.c_str());
    if (!d)
        moskFatalf("cannot read the folder %s (%s)", runOptions.captureOut.c_str(),
                   strerror(errno));
    while (dirent *e = readdir(d))
        if (!strncmp(e->d_name, "frame", 5)) remove(segmentFile(e->d_name).c_str());
    closedir(d);
}

static void writeRecord(const std::string &line) {
    const std::string path = segmentFile("segment.txt"), part = path + ".part";
    FILE *f = fopen(part.c_str(), "w");
    bool ok = f && fprintf(f, "%s\n", line.c_str()) > 0;
    if (f && fclose(f) != 0) ok = false;
    if (!ok || rename(part.c_str(), path.c_str()) != 0)
        moskFatalf("cannot write %s (%s)", path.c_str(), strerror(errno));
}

void moskPrepareSegmentFolder() {
    std::string path = runOptions.captureOut;
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0777);
}

int moskRunSegment() {
    CaptureSpan s;
    if (!moskFindCaptureSpan(&s)) {
        moskShutDown();
        return 2;
    }
    const long first = runOptions.segmentFirst, end = runOptions.segmentEnd;
    if (end > s.frames) {
        fprintf(stderr, "vessels: --segment %ld-%ld: the span has only %ld frames\n", first, end,
                s.frames);
        moskShutDown();
        return 2;
    }
    long drawnFrom;
    const long from = moskPreRollStart(s, first, end, &drawnFrom);
    clearSegmentFolder();
    moskMusicSeekFrame(s.startMs, from);
    const double started = platNowMs();
    for (long k = from; k < first; k++) {
        if (moskCaptureInterrupted()) return moskShutDown(), 130;
        // The first frames of a run clear the whole picture: drawn always.
        moskSkipFill(k < drawnFrom && k - from >= 8);
        moskRenderFrame();
    }
    moskSkipFill(false);
    for (long k = first; k < end; k++) {
        if (moskCaptureInterrupted()) return moskShutDown(), 130;
        moskRenderFrame();
        moskWriteCaptureFrame(k, moskReadPicture());
    }
    writeRecord(segmentRecord(s, first, end));
    printf("segment frames %ld-%ld (pre-roll from %ld, filled from %ld) in %.2f s\n", first, end,
           from, std::min(std::max(drawnFrom, from + 8), first), (platNowMs() - started) / 1000.0);
    moskShutDown();
    return 0;
}

// ---- The plan ------------------------------------------------------------------

static std::string partsFolder() { return runOptions.captureOut + ".parts"; }

static std::string segmentFolder(int i) {
    char name[16];
    snprintf(name, sizeof name, "/seg%03d", i);
    return partsFolder() + name;
}

static std::string spanTimeText(const SpanTime &t) {
    char text[40];
    if (t.seconds)
        snprintf(text, sizeof text, "%.17gs", t.value);
    else
        snprintf(text, sizeof text, "%.9g", t.value);
    return text;
}

// The options every command of a plan repeats. The plan's words carry no
// quoting, so names with spaces or quotes are refused before.
static std::string commonOptions() {
    const RunOptions &o = runOptions;
    std::string w;
    if (o.captureStart.value >= 0) w += " --start " + spanTimeText(o.captureStart);
    if (o.captureEnd.value >= 0) w += " --end " + spanTimeText(o.captureEnd);
    w += " --fps " + o.frameFpsText;
    w += " --size " + std::to_string(o.frameWidth) + "x" + std::to_string(o.frameHeight);
    if (o.compo) w += " --compo";
    if (o.referencePasses) w += " --reference-passes";
    if (o.dataFolder) w += std::string(" --data ") + o.dataFolder;
    return w;
}

static void checkPlainWord(const char *what, const std::string &word) {
    if (word.find_first_of(" \t\n'\"\\$`*?;&|<>()") != std::string::npos)
        moskFatalf("%s '%s' has a space or a shell character: a plan's commands need "
                   "plain names",
                   what, word.c_str());
}

static std::string programPath() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) moskFatalf("cannot find the path of this program (%s)", strerror(errno));
    path[n] = 0;
    return path;
}

// Frame costs summed: sum[k] is the cost of frames 0 .. k-1.
struct CostSums {
    std::vector<double> sum;
    double of(long from, long end) const { return sum[(size_t)end] - sum[(size_t)from]; }
};

// What a pre-roll frame drawn without fill costs, as a share of the whole
// frame: its CPU work and GL calls, 12 ms of 150 ms at 640x360 on the
// development machine; less at larger sizes, where only the fill grows.
static const double unfilledShare = 0.08;

static CostSums costSums(const std::vector<double> &cost) {
    CostSums c;
    c.sum.resize(cost.size() + 1, 0);
    for (size_t k = 0; k < cost.size(); k++) c.sum[k + 1] = c.sum[k] + cost[k];
    return c;
}

// The cost of the segment [a, b) with its pre-roll.
static double segmentCost(const CostSums &c, const PreRolls &r, long a, long b) {
    const long from = preRollStart(r, a, b), drawn = std::max(from, pixelsFrom(r, a, b));
    return c.of(drawn, b) + unfilledShare * c.of(from, drawn);
}

// Segments from the start, each as long as it stays within `limit`;
// empty when a single frame exceeds it or more than n are needed.
static std::vector<long> greedySplit(const CostSums &c, const PreRolls &r, long frames, int n,
                                     double limit) {
    std::vector<long> b = {0};
    while (b.back() < frames) {
        const long a = b.back();
        if ((int)b.size() > n || segmentCost(c, r, a, a + 1) > limit) return {};
        long e = a + 1;
        while (e < frames && segmentCost(c, r, a, e + 1) <= limit) e++;
        b.push_back(e);
    }
    return b;
}

// Splits the segment that holds the most frames where neither half
// exceeds `limit`; false when no split fits.
static bool splitLongest(std::vector<long> *b, const CostSums &c, const PreRolls &r, double limit) {
    size_t longest = 0;
    for (size_t i = 0; i + 1 < b->size(); i++)
        if ((*b)[i + 1] - (*b)[i] > (*b)[longest + 1] - (*b)[longest]) longest = i;
    const long a = (*b)[longest], e = (*b)[longest + 1];
    long best = -1;
    double bestCost = limit;
    for (long m = a + 1; m < e; m++) {
        const double worst = std::max(segmentCost(c, r, a, m), segmentCost(c, r, m, e));
        if (worst <= bestCost) best = m, bestCost = worst;
    }
    if (best < 0) return false;
    b->insert(b->begin() + (long)longest + 1, best);
    return true;
}

// At most n segments whose longest, pre-roll included, costs least (a
// search on that cost); then as many more as fit under it, up to n.
static std::vector<long> planSplit(const std::vector<double> &cost, const PreRolls &r, int n) {
    const long frames = (long)cost.size();
    const CostSums c = costSums(cost);
    double lo = 0, hi = c.of(0, frames);
    for (int i = 0; i < 60 && hi - lo > 1e-6 * hi; i++) {
        const double mid = (lo + hi) / 2;
        (greedySplit(c, r, frames, n, mid).empty() ? lo : hi) = mid;
    }
    std::vector<long> b = greedySplit(c, r, frames, n, hi);
    while ((int)b.size() - 1 < n && splitLongest(&b, c, r, hi)) {}
    return b;
}

static int writePlan(const CaptureSpan &s, const std::string &program) {
    const int n = runOptions.capturePlan;
    checkPlainWord("OUT", runOptions.captureOut);
    checkPlainWord("the program", program);
    if (runOptions.dataFolder) checkPlainWord("--data", runOptions.dataFolder);
    const std::vector<FrameHistory> h = spanHistory(s, s.frames - 1);
    std::vector<double> cost(h.size());
    for (size_t k = 0; k < h.size(); k++) cost[k] = sceneCostMs[h[k].scene];
    const PreRolls r = preRolls(h);
    const std::vector<long> b = planSplit(cost, r, n);
    const std::string parts = partsFolder();
    if (mkdir(parts.c_str(), 0777) != 0 && errno != EEXIST)
        moskFatalf("cannot make the folder %s (%s)", parts.c_str(), strerror(errno));
    const std::string planPath = parts + "/plan.txt";
    FILE *plan = fopen(planPath.c_str(), "w");
    if (!plan) moskFatalf("cannot write %s (%s)", planPath.c_str(), strerror(errno));
    const double scale = (double)screenInfo.width * screenInfo.height / (640.0 * 360.0);
    const CostSums c = costSums(cost);
    double longest = 0, serial = 0;
    for (size_t i = 0; i + 1 < b.size(); i++) {
        const long a = b[i], e = b[i + 1], p = preRollStart(r, a, e);
        const double seconds = segmentCost(c, r, a, e) * scale / 1000.0;
        longest = std::max(longest, seconds);
        serial += c.of(a, e) * scale / 1000.0;
        fprintf(plan, "%s\n", segmentRecord(s, a, e).c_str());
        printf("%s --capture %s --segment %ld-%ld%s\n", program.c_str(),
               segmentFolder((int)i).c_str(), a, e, commonOptions().c_str());
        fprintf(stderr, "segment %zu: frames %ld-%ld, pre-roll from %ld, cost %.1f s\n", i, a, e, p,
                seconds);
    }
    const double join = (double)s.frames * joinCostMs * scale / 1000.0;
    fprintf(stderr,
            "plan: segments=%zu frames=%ld serial_model=%.1f makespan_model=%.1f (the longest "
            "segment %.1f s and the join %.1f s)\n",
            b.size() - 1, s.frames, serial + join, longest + join, longest, join);
    if (fclose(plan) != 0) moskFatalf("cannot write %s (%s)", planPath.c_str(), strerror(errno));
    printf("%s --capture %s --capture-join%s --crf %d\n", program.c_str(),
           runOptions.captureOut.c_str(), commonOptions().c_str(), runOptions.captureCrf);
    return 0;
}

// ---- The join ------------------------------------------------------------------

static std::string readLine(const std::string &path) {
    FILE *f = fopen(path.c_str(), "r");
    if (!f) return "";
    char line[512] = "";
    if (!fgets(line, sizeof line, f)) line[0] = 0;
    fclose(f);
    line[strcspn(line, "\n")] = 0;
    return line;
}

// The segments of the plan, each finished and made for this capture;
// fatal, naming every one that is not.
static std::vector<std::string> checkSegments(const CaptureSpan &s) {
    const std::string planPath = partsFolder() + "/plan.txt";
    FILE *plan = fopen(planPath.c_str(), "r");
    if (!plan)
        moskFatalf("cannot join %s: no plan %s (%s)", runOptions.captureOut.c_str(),
                   planPath.c_str(), strerror(errno));
    std::vector<std::string> lines;
    char line[512];
    while (fgets(line, sizeof line, plan)) lines.push_back(std::string(line, strcspn(line, "\n")));
    fclose(plan);
    std::string bad;
    long next = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        long a = -1, e = -1;
        sscanf(lines[i].c_str(), "vessels segment frames=%ld-%ld", &a, &e);
        if (a != next || lines[i] != segmentRecord(s, a, e))
            moskFatalf("cannot join %s: %s is the plan of another capture (line %zu: %s); make "
                       "the plan again",
                       runOptions.captureOut.c_str(), planPath.c_str(), i + 1, lines[i].c_str());
        next = e;
        const std::string folder = segmentFolder((int)i), got = readLine(folder + "/segment.txt");
        if (got.empty())
            bad += "\n  segment " + std::to_string(i) + " (" + folder + "): missing or unfinished";
        else if (got != lines[i])
            bad += "\n  segment " + std::to_string(i) + " (" + folder +
                   "): made for another capture (" + got + ")";
    }
    if (next != s.frames)
        moskFatalf("cannot join %s: %s covers %ld of the span's %ld frames; make the plan again",
                   runOptions.captureOut.c_str(), planPath.c_str(), next, s.frames);
    if (!bad.empty())
        moskFatalf("cannot join %s; run these segments again:%s", runOptions.captureOut.c_str(),
                   bad.c_str());
    return lines;
}

static int joinSegments(const CaptureSpan &s) {
    const std::vector<std::string> lines = checkSegments(s);
    const double started = platNowMs();
    VideoEncoder video;
    moskStartCaptureVideo(s, &video);
    std::vector<unsigned char> rgb;
    for (size_t i = 0; i < lines.size(); i++) {
        long a = 0, e = 0;
        sscanf(lines[i].c_str(), "vessels segment frames=%ld-%ld", &a, &e);
        for (long k = a; k < e; k++) {
            char name[32];
            snprintf(name, sizeof name, "/frame%06ld.png", k);
            const std::string path = segmentFolder((int)i) + name;
            int w = 0, h = 0;
            if (!moskReadPng(path.c_str(), &w, &h, &rgb) || w != screenInfo.width ||
                h != screenInfo.height)
                moskFatalf("cannot join %s: segment %zu (%s) lacks a %dx%d frame %s; run it again",
                           runOptions.captureOut.c_str(), i, segmentFolder((int)i).c_str(),
                           screenInfo.width, screenInfo.height, path.c_str());
            moskSendCaptureFrame(&video, rgb);
        }
    }
    moskFinishCaptureVideo(&video);
    printf("joined %zu segments, %ld frames, into %s in %.2f s\n", lines.size(), s.frames,
           runOptions.captureOut.c_str(), (platNowMs() - started) / 1000.0);
    return 0;
}

int moskRunFarmCommand() {
    CaptureSpan span;
    if (!moskFindCaptureSpan(&span)) return 2;
    if (runOptions.capturePlan > 0) return writePlan(span, programPath());
    if (moskCaptureKind(runOptions.captureOut) != CaptureVideo) {
        fprintf(stderr, "vessels: --capture-join needs a .mp4 or .mkv OUT\n");
        return 2;
    }
    return joinSegments(span);
}
