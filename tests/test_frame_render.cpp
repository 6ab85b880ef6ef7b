#include <algorithm>
// Single-frame render (--frame, --from, --size, --walk) through the demo
// executable in child processes: the picture it writes, its usage errors,
// its reports about the track, and a walk over the whole timeline.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/jpeg.h"
#include "harness.h"

namespace {

struct RgbPicture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;  // top row first
    const unsigned char *at(int x, int y) const { return &rgb[((size_t)y * w + x) * 3]; }
};

// The harness's reader, packed as RGB for the luminance grids.
RgbPicture readRgb(const std::string &path) {
    RgbPicture p;
    Picture rgba;
    if (!readPng(path, &rgba)) return p;
    p.w = rgba.w;
    p.h = rgba.h;
    for (const Rgba &c : rgba.px) p.rgb.insert(p.rgb.end(), {c.r, c.g, c.b});
    return p;
}

// Mean luminance of each cell of a cols x rows grid over an RGB image.
std::vector<double> cellLuminance(const unsigned char *rgb, int w, int h, int cols, int rows) {
    std::vector<double> cells((size_t)cols * rows, 0.0);
    std::vector<int> counts(cells.size(), 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const unsigned char *p = rgb + ((size_t)y * w + x) * 3;
            size_t c = (size_t)(y * rows / h) * cols + x * cols / w;
            cells[c] += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            counts[c]++;
        }
    for (size_t i = 0; i < cells.size(); i++) cells[i] /= counts[i];
    return cells;
}

double correlation(const std::vector<double> &a, const std::vector<double> &b) {
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); i++) ma += a[i], mb += b[i];
    ma /= a.size();
    mb /= b.size();
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < a.size(); i++) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return sab / std::sqrt(saa * sbb);
}

// Mean of the picture's cells where the reference is brightest (its top
// tenth): high when the reference's bright parts (the lettering) sit where
// the picture is bright.
double brightMatch(const std::vector<double> &got, const std::vector<double> &ref) {
    std::vector<double> sorted = ref;
    std::sort(sorted.begin(), sorted.end());
    const double threshold = sorted[sorted.size() * 9 / 10];
    double sum = 0;
    int n = 0;
    for (size_t i = 0; i < ref.size(); i++)
        if (ref[i] >= threshold) sum += got[i], n++;
    return sum / n;
}

// How well the picture matches an image file upright and upside down: the
// correlation of cell luminances, and the brightness where the image's
// brightest cells fall.
void matchImage(const RgbPicture &p, const std::string &jpeg, double *upright, double *brightUp,
                double *brightFlipped) {
    int w, h;
    unsigned char *rgb = moskLoadJpeg(jpeg.c_str(), &w, &h);
    std::vector<unsigned char> turned((size_t)w * h * 3);
    for (int y = 0; y < h; y++)
        memcpy(&turned[(size_t)y * w * 3], rgb + (size_t)(h - 1 - y) * w * 3, (size_t)w * 3);
    const int cols = 32, rows = 18;
    std::vector<double> got = cellLuminance(p.rgb.data(), p.w, p.h, cols, rows);
    std::vector<double> ref = cellLuminance(rgb, w, h, cols, rows);
    std::vector<double> refTurned = cellLuminance(turned.data(), w, h, cols, rows);
    *upright = correlation(got, ref);
    *brightUp = brightMatch(got, ref);
    *brightFlipped = brightMatch(got, refTurned);
    free(rgb);
}

class FrameRender : public ::testing::Test {
protected:
    static std::string dir;
    static void SetUpTestSuite() { dir = makeTempDir(); }
    std::string out(const std::string &name) { return dir + "/" + name; }
};
std::string FrameRender::dir;

TEST_F(FrameRender, TitleAtHalfAPattern) {
    // The compo title is nearly symmetric top to bottom: only the order of
    // its bright parts tells it from its mirror image.
    const struct {
        std::vector<std::string> variant;
        const char *image;
        double flipRatio;
    } cases[] = {{{}, "data/titlescreen_final.jpg", 1.3},
                 {{"--compo"}, "data/titlescreen.jpg", 1.0}};
    for (const auto &c : cases) {
        std::vector<std::string> args = {"--frame", "0.5", "--out", out("title.png")};
        args.insert(args.end(), c.variant.begin(), c.variant.end());
        ChildResult r = runVessels(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        RgbPicture p = readRgb(out("title.png"));
        ASSERT_EQ(p.w, 640);
        ASSERT_EQ(p.h, 360);
        double upright, brightUp, brightFlipped;
        matchImage(p, std::string(VESSELS_SOURCE_DIR) + "/" + c.image, &upright, &brightUp,
                   &brightFlipped);
        // The opening fade multiplies the face picture over the title, so
        // the match is strong but not whole.
        EXPECT_GT(upright, 0.7) << c.image;
        // The lettering lands where the picture is bright, not on its mirror
        // image (the face behind it is nearly symmetric top to bottom).
        EXPECT_GT(brightUp, c.flipRatio * brightFlipped)
            << c.image << " " << brightUp << " vs " << brightFlipped;
    }
}

TEST_F(FrameRender, PictureSizes) {
    // Any size of the 16:9 picture, to within a pixel; the title fills it.
    for (const char *size : {"320x180", "854x480"}) {
        ChildResult r = runVessels({"--frame", "0.5", "--size", size, "--out", out("size.png")});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        RgbPicture p = readRgb(out("size.png"));
        EXPECT_EQ(std::to_string(p.w) + "x" + std::to_string(p.h), size);
        double upright, brightUp, brightFlipped;
        matchImage(p, std::string(VESSELS_SOURCE_DIR) + "/data/titlescreen_final.jpg", &upright,
                   &brightUp, &brightFlipped);
        EXPECT_GT(upright, 0.7) << size;
        EXPECT_GT(brightUp, 1.3 * brightFlipped) << size;
    }
}

TEST_F(FrameRender, TallerSizesAreLetterboxed) {
    // A 4:3 picture holds the 16:9 one in a band of 180 rows with 30 black
    // rows above and below, also long after the first frames (which clear
    // the whole window).
    ChildResult r = runVessels(
        {"--from", "0.2", "--frame", "0.5", "--size", "320x240", "--out", out("box.png")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    RgbPicture p = readRgb(out("box.png"));
    ASSERT_EQ(p.w, 320);
    ASSERT_EQ(p.h, 240);
    // The glow's smallest level is built in the lower-left corner of the
    // window and stays there: a few dim pixels in the lower band.
    double bands = 0;
    for (int x = 0; x < 320; x++)
        for (int y : {0, 29, 210, 239})
            if (x >= 8 || y < 230) bands += p.at(x, y)[0] + p.at(x, y)[1] + p.at(x, y)[2];
    EXPECT_EQ(bands, 0);
    RgbPicture band;
    band.w = 320;
    band.h = 180;
    band.rgb.assign(p.rgb.begin() + 30 * 320 * 3, p.rgb.begin() + 210 * 320 * 3);
    double upright, brightUp, brightFlipped;
    matchImage(band, std::string(VESSELS_SOURCE_DIR) + "/data/titlescreen_final.jpg", &upright,
               &brightUp, &brightFlipped);
    EXPECT_GT(upright, 0.7);
    EXPECT_GT(brightUp, 1.3 * brightFlipped);
}

TEST_F(FrameRender, PlayedFramesRepeatAndStartAsTheSeek) {
    // From T0 to T0 is the lone frame after the seek; a played run gives the
    // same bytes every time.
    const std::vector<std::string> small = {"--size", "320x180"};
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.end(), small.begin(), small.end());
        return runVessels(args).exitCode;
    };
    ASSERT_EQ(run({"--frame", "46.5", "--out", out("seek.png")}), 0);
    ASSERT_EQ(run({"--from", "46.5", "--frame", "46.5", "--out", out("same.png")}), 0);
    EXPECT_EQ(slurp(out("seek.png")), slurp(out("same.png")));
    for (const char *name : {"played1.png", "played2.png"})
        ASSERT_EQ(run({"--from", "46.5", "--frame", "46.8", "--fps", "15", "--out", out(name)}), 0);
    std::string first = slurp(out("played1.png"));
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, slurp(out("played2.png")));
}

TEST_F(FrameRender, UsageErrors) {
    const std::string png = out("never.png");
    const std::vector<std::vector<std::string>> bad = {
        {"--frame"},
        {"--frame", "abc", "--out", png},
        {"--frame", "-1", "--out", png},
        {"--frame", "nan", "--out", png},
        {"--frame", "12x", "--out", png},
        {"--frame", "12"},
        {"--out", png},
        {"--from", "1", "--out", png},
        {"--frame", "5", "--from", "6", "--out", png},
        {"--frame", "5", "--size", "640", "--out", png},
        {"--frame", "5", "--size", "0x0", "--out", png},
        {"--frame", "5", "--size", "1000x100", "--out", png},  // wider than 16:9
        {"--frame", "5", "--size", "640x300", "--out", png},
        {"--frame", "5", "--size", "10000x10000", "--out", png},
        {"--frame", "5", "--from", "4", "--fps", "0", "--out", png},
        {"--size", "320x180"},
        {"--walk", "0"},
        {"--walk", "1", "--frame", "2", "--out", png},
        {"--walk-to", "2"},
        {"--walk", "1", "--walk-from", "x"},
        {"--walk", "1", "--fixed-fps", "10"},  // the rate of an offscreen run is --fps
    };
    expectUsageErrors(bad);
    struct stat st;
    EXPECT_NE(stat(png.c_str(), &st), 0);

    // Past the end of the track: known only once the track is decoded.
    ChildResult late = runVessels({"--frame", "60", "--out", png});
    EXPECT_EQ(late.exitCode, 2);
    EXPECT_NE(late.err.find("past the end"), std::string::npos) << late.err;
}

// A working directory with the demo's data, the track replaced or left out.
std::string dataWithout(const char *missing) {
    std::string work = makeTempDir();
    std::string data = work + "/data";
    mkdir(data.c_str(), 0755);
    std::string source = std::string(VESSELS_SOURCE_DIR) + "/data";
    DIR *d = opendir(source.c_str());
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == ".." || name == missing) continue;
        EXPECT_EQ(symlink((source + "/" + name).c_str(), (data + "/" + name).c_str()), 0);
    }
    closedir(d);
    return work;
}

TEST_F(FrameRender, BadTrackIsReported) {
    std::string noTrack = dataWithout("veruvad.mp3");
    const std::vector<std::string> args = {"--frame",    "1",      "--out",
                                           out("x.png"), "--data", noTrack + "/data"};
    ChildResult r = runVessels(args, 60, noTrack);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("data/veruvad.mp3"), std::string::npos) << r.err;

    std::ofstream(noTrack + "/data/veruvad.mp3") << std::string(20000, 'x');
    r = runVessels(args, 60, noTrack);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("data/veruvad.mp3"), std::string::npos) << r.err;
}

TEST_F(FrameRender, UnwritableOutputIsReported) {
    ChildResult r = runVessels({"--frame", "1", "--out", dir + "/no/such/dir/x.png"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no/such/dir/x.png"), std::string::npos) << r.err;
}

// Every eighth of a pattern from the start to the end of the track, each
// frame after a seek, both variants: any GL error ends the child with its
// name on stderr.
TEST_F(FrameRender, WholeTimelineWithoutGlErrors) {
    for (bool compo : {false, true}) {
        std::vector<std::string> args = {"--walk", "0.125", "--size", "320x180"};
        if (compo) args.push_back("--compo");
        ChildResult r = runVessels(args, 600);
        // The last line names the frame that failed.
        size_t last = r.out.rfind("frame at");
        EXPECT_EQ(r.exitCode, 0) << "compo " << compo << "\n"
                                 << r.err << (last == std::string::npos ? "" : r.out.substr(last));
        int frames = 0;
        size_t at = r.out.rfind("walked ");
        if (at != std::string::npos) frames = atoi(r.out.c_str() + at + 7);
        EXPECT_GE(frames, 385) << "compo " << compo;  // about 49 patterns of music
        EXPECT_EQ(r.err.find("MOSK:"), std::string::npos) << r.err;
    }
}

}  // namespace
