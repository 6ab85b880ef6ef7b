// flashreview DIR FPS OUT.png [T0]
//     reads a capture's frames (DIR/frame000000.png, ...; frame k shows the
//     moment k / FPS seconds after DemoTime T0, default 0) and prints, for
//     each scene window of the running order and for the whole track, the
//     mean luma, the black level (2nd percentile of luma over the window's
//     pixels) and the longest run of frames with more than half the pixels
//     clipped (luma >= 250), then every such run over half a second. Writes
//     OUT.png: mean luma, black level and clipped share over time with the
//     scene windows marked, and a strip of thumbnails under it;
//     OUT.png.labels gets one line "x name" per window for the script that
//     sets the names.
// Luma is Rec. 601 (0.299 R + 0.587 G + 0.114 B). Exit code 1 on unreadable
// pictures, 2 on bad usage.
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/toolkit/fail.h"
#include "tools/toolkit/picture.h"

namespace {

const double secondsPerPattern = 16 * 60.0 / 146;
const int clipLuma = 250;

struct Window {
    const char *name;
    double from, to;  // DemoTime, patterns
};
// The director's cuts; the overlay layer's takeovers fall inside the walker.
const Window windows[] = {
    {"opening", 0, 7.25},     {"tunnel flight", 7.25, 13}, {"blast field", 13, 15.7},
    {"fly-by", 15.7, 16.5},   {"sentinel", 16.5, 18},      {"sea flight", 18, 23},
    {"organic tube", 23, 27}, {"machine", 27, 31},         {"walker", 31, 41.5},
    {"shrine", 41.5, 46.5},   {"end", 46.5, 1e9},
};
const int windowCount = sizeof windows / sizeof windows[0];

bool exists(const std::string &path) {
    struct stat s;
    return stat(path.c_str(), &s) == 0;
}

int lumaOf(const unsigned char *p) {
    return (int)std::lround(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
}

// One frame reduced to what the figures and the picture need.
struct FrameStats {
    double t;  // DemoTime
    double meanLuma;
    double clippedShare;
    int blackLevel;
    long histogram[256];
};

int percentile(const long *histogram, double q) {
    long total = 0;
    for (int i = 0; i < 256; i++) total += histogram[i];
    const long want = (long)std::ceil(q * total);
    long seen = 0;
    for (int i = 0; i < 256; i++) {
        seen += histogram[i];
        if (seen >= want && seen > 0) return i;
    }
    return 255;
}

FrameStats statsOf(const ToolPicture &p, double t) {
    FrameStats s = {};
    s.t = t;
    long sum = 0, clipped = 0;
    const size_t n = (size_t)p.w * p.h;
    for (size_t i = 0; i < n; i++) {
        const int y = lumaOf(&p.rgb[3 * i]);
        s.histogram[y]++;
        sum += y;
        clipped += y >= clipLuma;
    }
    s.meanLuma = (double)sum / n;
    s.clippedShare = (double)clipped / n;
    s.blackLevel = percentile(s.histogram, 0.02);
    return s;
}

struct Summary {
    int frames = 0;
    double meanLuma = 0;
    int blackLevel = 0;
    double longestRun = 0;  // seconds
    double runStart = -1;   // DemoTime
};

Summary summarise(const std::vector<FrameStats> &all, double from, double to, double fps) {
    Summary s;
    long histogram[256] = {};
    int run = 0, longest = 0, longestEnd = -1;
    for (size_t k = 0; k < all.size(); k++) {
        const FrameStats &f = all[k];
        if (f.t < from || f.t >= to) continue;
        s.frames++;
        s.meanLuma += f.meanLuma;
        for (int i = 0; i < 256; i++) histogram[i] += f.histogram[i];
        run = f.clippedShare > 0.5 ? run + 1 : 0;
        if (run > longest) {
            longest = run;
            longestEnd = (int)k;
        }
    }
    if (s.frames == 0) return s;
    s.meanLuma /= s.frames;
    s.blackLevel = percentile(histogram, 0.02);
    s.longestRun = longest / fps;
    if (longest > 0) s.runStart = all[longestEnd - longest + 1].t;
    return s;
}

// The review picture: a graph over the whole capture and thumbnails under it.
struct Canvas {
    int w, h;
    std::vector<unsigned char> rgb;
    Canvas(int width, int height) : w(width), h(height), rgb((size_t)width * height * 3, 0) {}
    void set(int x, int y, const unsigned char c[3]) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        for (int i = 0; i < 3; i++) rgb[((size_t)y * w + x) * 3 + i] = c[i];
    }
    void fill(int x0, int y0, int x1, int y1, const unsigned char c[3]) {
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) set(x, y, c);
    }
};

const int graphWidth = 1600, graphHeight = 256, thumbW = 64, thumbH = 36;

int windowAt(double t) {
    for (int i = 0; i < windowCount; i++)
        if (t >= windows[i].from && t < windows[i].to) return i;
    return windowCount - 1;
}

void drawGraph(Canvas &c, const std::vector<FrameStats> &all, double fps, double t0, double t1) {
    const unsigned char band[2][3] = {{24, 24, 30}, {40, 40, 48}}, grid[3] = {70, 70, 70},
                        clipRed[3] = {150, 30, 30}, runRed[3] = {255, 40, 40},
                        lumaLine[3] = {255, 230, 140}, blackLine[3] = {90, 160, 255},
                        cut[3] = {150, 150, 160};
    auto xOf = [&](double t) { return (int)((t - t0) / (t1 - t0) * graphWidth); };
    auto yOf = [&](double v) { return graphHeight - 1 - (int)(v / 255.0 * (graphHeight - 12)); };
    for (int x = 0; x < graphWidth; x++) {
        const double t = t0 + (x + 0.5) / graphWidth * (t1 - t0);
        c.fill(x, 0, x + 1, graphHeight, band[windowAt(t) % 2]);
    }
    for (int v : {64, 128, 192, clipLuma}) c.fill(0, yOf(v), graphWidth, yOf(v) + 1, grid);
    for (int i = 1; i < windowCount; i++)
        if (windows[i].from > t0 && windows[i].from < t1)
            c.fill(xOf(windows[i].from), 0, xOf(windows[i].from) + 1, graphHeight, cut);
    // Per column: the frames it covers; the clipped share as a red bar, the
    // runs longer than half a second marked along the top.
    int run = 0;
    std::vector<char> inLongRun(all.size(), 0);
    for (size_t k = 0; k < all.size(); k++) {
        run = all[k].clippedShare > 0.5 ? run + 1 : 0;
        if (run > 0.5 * fps)
            for (int j = 0; j < run; j++) inLongRun[k - j] = 1;
    }
    int prevLuma = -1, prevBlack = -1;
    for (size_t k = 0; k < all.size(); k++) {
        // A frame spans the columns up to the next frame's (short captures).
        const int x = xOf(all[k].t),
                  x1 = std::max(x + 1, xOf(all[k].t + 1 / fps / secondsPerPattern));
        c.fill(x, yOf(255 * all[k].clippedShare), x1, graphHeight, clipRed);
        if (inLongRun[k]) c.fill(x, 0, x1, 8, runRed);
        const int yl = yOf(all[k].meanLuma), yb = yOf(all[k].blackLevel);
        if (prevLuma < 0) prevLuma = yl, prevBlack = yb;
        c.fill(x, std::min(yl, prevLuma), x + 1, std::max(yl, prevLuma) + 1, lumaLine);
        c.fill(x, std::min(yb, prevBlack), x + 1, std::max(yb, prevBlack) + 1, blackLine);
        c.fill(x, yl, x1, yl + 1, lumaLine);
        c.fill(x, yb, x1, yb + 1, blackLine);
        prevLuma = yl;
        prevBlack = yb;
    }
}

// Two staggered rows of thumbnails: thumbnail i of a row shows the frame at
// the middle of the stretch of time its columns cover.
void drawThumbnails(Canvas &c, const std::string &dir, size_t frames, int top) {
    const int perRow = graphWidth / thumbW;
    for (int row = 0; row < 2; row++) {
        for (int i = 0; i < perRow; i++) {
            const int x0 = i * thumbW + row * thumbW / 2;
            if (x0 + thumbW > graphWidth) break;
            const double mid = (x0 + 0.5 * thumbW) / graphWidth;
            const size_t k = std::min(frames - 1, (size_t)(mid * frames));
            char name[32];
            snprintf(name, sizeof name, "/frame%06zu.png", k);
            const ToolPicture p = toolReadPng(dir + name);
            for (int y = 0; y < thumbH; y++)
                for (int x = 0; x < thumbW; x++) {
                    const size_t sx = (size_t)x * p.w / thumbW, sy = (size_t)y * p.h / thumbH;
                    c.set(x0 + x, top + row * (thumbH + 2) + y, &p.rgb[(sy * p.w + sx) * 3]);
                }
        }
    }
}

void writePng(const Canvas &c, const std::string &path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = c.w;
    image.height = c.h;
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path.c_str(), 0, c.rgb.data(), 0, nullptr))
        toolFail("cannot write %s: %s", path.c_str(), image.message);
}

void writeLabels(const std::string &path, double t0, double t1) {
    FILE *f = fopen(path.c_str(), "w");
    if (!f) toolFail("cannot write %s", path.c_str());
    for (int i = 0; i < windowCount; i++) {
        const double from = std::max(windows[i].from, t0);
        if (from >= t1 || windows[i].to <= t0) continue;
        fprintf(f, "%d %s\n", (int)((from - t0) / (t1 - t0) * graphWidth) + 2, windows[i].name);
    }
    if (fclose(f) != 0) toolFail("cannot write %s", path.c_str());
}

void printRow(const char *name, const Summary &s) {
    if (s.runStart >= 0)
        printf("%-14s %7d %9.1f %7d %9.1f s at T %.2f\n", name, s.frames, s.meanLuma, s.blackLevel,
               s.longestRun, s.runStart);
    else
        printf("%-14s %7d %9.1f %7d %9.1f s\n", name, s.frames, s.meanLuma, s.blackLevel,
               s.longestRun);
}

// Every run of frames more than half clipped that lasts over half a second.
void printRuns(const std::vector<FrameStats> &all, double fps) {
    printf("runs over 0.5 s:");
    int found = 0;
    for (size_t k = 0; k < all.size();) {
        size_t end = k;
        while (end < all.size() && all[end].clippedShare > 0.5) end++;
        if (end - k > 0.5 * fps) {
            printf(" %.1f s at T %.2f;", (end - k) / fps, all[k].t);
            found++;
        }
        k = end > k ? end : k + 1;
    }
    printf(found ? "\n" : " none\n");
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4 && argc != 5) {
        fprintf(stderr, "usage: flashreview DIR FPS OUT.png [T0]\n");
        return 2;
    }
    const std::string dir = argv[1], out = argv[3];
    const double fps = atof(argv[2]), t0 = argc == 5 ? atof(argv[4]) : 0;
    if (!(fps > 0)) {
        fprintf(stderr, "flashreview: FPS must be above 0\n");
        return 2;
    }
    std::vector<FrameStats> all;
    for (size_t k = 0;; k++) {
        char name[32];
        snprintf(name, sizeof name, "/frame%06zu.png", k);
        if (!exists(dir + name)) break;
        all.push_back(statsOf(toolReadPng(dir + name), t0 + k / fps / secondsPerPattern));
    }
    if (all.empty()) toolFail("no frame000000.png in %s", dir.c_str());
    const double t1 = all.back().t + 1 / fps / secondsPerPattern;

    printf("%-14s %7s %9s %7s %9s\n", "window", "frames", "mean_luma", "black", "clip_run");
    for (int i = 0; i < windowCount; i++) {
        const Summary s = summarise(all, windows[i].from, windows[i].to, fps);
        if (s.frames > 0) printRow(windows[i].name, s);
    }
    printRow("whole track", summarise(all, -1e9, 1e9, fps));
    printRuns(all, fps);

    Canvas c(graphWidth, graphHeight + 2 * (thumbH + 2) + 2);
    drawGraph(c, all, fps, t0, t1);
    drawThumbnails(c, dir, all.size(), graphHeight + 2);
    writePng(c, out);
    writeLabels(out + ".labels", t0, t1);
    return 0;
}
