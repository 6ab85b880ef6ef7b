// Captures (--capture) through the demo executable in child processes: the
// video as ffprobe and ffmpeg read it back, PNG frames against single
// renders of the same moment, the sound against the decoded track, usage
// errors, an interrupted capture, and outputs that fail on the way (a full
// disk, a vanished folder, the encoder killed).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include "harness.h"
#include "platform/sound.h"

namespace {

const char *ffmpeg = "/usr/bin/ffmpeg";
const char *ffprobe = "/usr/bin/ffprobe";
const double rate = 30000.0 / 1001.0;
// The span starts at DemoTime 4.25 (the opening tunnel in full light),
// which a seek turns into 27945 ms.
const char *startPatterns = "4.25";
const double startMs = 27945;

// key=value lines of ffprobe about one stream ("v:0", "a:0").
std::map<std::string, std::string> probe(const std::string &file, const char *stream) {
    ChildResult r = runProgram(
        ffprobe, {"-v", "error", "-count_frames", "-select_streams", stream, "-show_entries",
                  "stream=nb_read_frames,width,height,duration", "-of", "default=nw=1", file});
    std::map<std::string, std::string> values;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

// The DemoTime a --from run on the same clock stops at to write frame k:
// half a frame after it.
std::string frameTime(long k) {
    double ms = startMs + (k + 0.5) * 1000.0 / rate;
    char text[32];
    snprintf(text, sizeof text, "%.6f", ms / 60000.0 * 146.0 / 16.0);
    return text;
}

double psnr(const Picture &a, const Picture &b) {
    double sum = 0;
    for (size_t i = 0; i < a.px.size(); i++) {
        const Rgba &p = a.px[i], &q = b.px[i];
        for (int d : {p.r - q.r, p.g - q.g, p.b - q.b}) sum += (double)d * d;
    }
    double mse = sum / (a.px.size() * 3.0);
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
}

// The track as the music layer decodes it.
const PlatPcm &track() {
    static PlatPcm pcm = {};
    if (!pcm.samples) {
        std::string mp3 = slurp(std::string(VESSELS_SOURCE_DIR) + "/data/veruvad.mp3");
        EXPECT_EQ(platSoundDecode((const unsigned char *)mp3.data(), mp3.size(), &pcm), 0);
    }
    return pcm;
}

// Stereo frames of the track from `first` on, equal to `bytes` (16-bit
// little-endian stereo)?
::testing::AssertionResult sameAsTrack(const std::string &bytes, int64_t first) {
    const PlatPcm &pcm = track();
    const int64_t frames = (int64_t)bytes.size() / 4;
    if (first + frames > pcm.frames) return ::testing::AssertionFailure() << "past the track";
    for (int64_t i = 0; i < frames * 2; i++) {
        int16_t got = (int16_t)((unsigned char)bytes[2 * i] | (unsigned char)bytes[2 * i + 1] << 8);
        if (got != pcm.samples[2 * first + i])
            return ::testing::AssertionFailure() << "sample " << i << " differs";
    }
    return ::testing::AssertionSuccess();
}

bool exists(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

uint32_t le32(const std::string &s, size_t at) {
    return (unsigned char)s[at] | (unsigned char)s[at + 1] << 8 | (unsigned char)s[at + 2] << 16 |
           (uint32_t)(unsigned char)s[at + 3] << 24;
}

class Capture : public ::testing::Test {
protected:
    static std::string dir;
    static void SetUpTestSuite() { dir = makeTempDir(); }
    static std::string out(const std::string &name) { return dir + "/" + name; }
    static ChildResult capture(const std::string &outName, const std::string &end,
                               std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"--capture", out(outName), "--start", startPatterns,
                                         "--end",     end,          "--fps",   "30000/1001",
                                         "--size",    "320x180"};
        args.insert(args.end(), more.begin(), more.end());
        return runVessels(args, 300);
    }
};
std::string Capture::dir;

TEST_F(Capture, VideoHoldsEveryFrameWithItsSound) {
    // Two seconds after the start; the end given in seconds.
    ChildResult r = capture("two.mp4", "29.945s");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, std::string> video = probe(out("two.mp4"), "v:0");
    std::map<std::string, std::string> audio = probe(out("two.mp4"), "a:0");
    EXPECT_EQ(video["nb_read_frames"], std::to_string(std::lround(2 * rate)));
    EXPECT_EQ(video["width"], "320");
    EXPECT_EQ(video["height"], "180");
    const double videoSeconds = atof(video["duration"].c_str());
    EXPECT_NEAR(videoSeconds, 60 / rate, 0.5 / rate);
    EXPECT_NEAR(atof(audio["duration"].c_str()), videoSeconds, 1 / rate);

    // Frame 0 is the picture at the start (H.264 is lossy: a PSNR bound).
    ChildResult first = runProgram(
        ffmpeg, {"-v", "error", "-i", out("two.mp4"), "-frames:v", "1", "-y", out("decoded0.png")});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(runVessels({"--frame", startPatterns, "--size", "320x180", "--out", out("t0.png")})
                  .exitCode,
              0);
    ASSERT_EQ(runVessels({"--frame", "5.25", "--size", "320x180", "--out", out("t1.png")}).exitCode,
              0);
    Picture decoded, still, later;
    ASSERT_TRUE(readPng(out("decoded0.png"), &decoded));
    ASSERT_TRUE(readPng(out("t0.png"), &still));
    ASSERT_TRUE(readPng(out("t1.png"), &later));
    ASSERT_EQ(decoded.px.size(), still.px.size());
    EXPECT_GT(psnr(decoded, still), 30);
    // The bound tells moments apart: a pattern later is far off.
    EXPECT_LT(psnr(decoded, later), psnr(decoded, still) - 10);

    // Again into a .mkv: the same decoded frames, and lossless sound that is
    // the track's own from the first frame's time on.
    r = capture("two.mkv", "29.945s");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string hashes = videoFrameHashes(out("two.mp4"));
    EXPECT_EQ(std::count(hashes.begin(), hashes.end(), '\n'), 60);
    EXPECT_EQ(videoFrameHashes(out("two.mkv")), hashes);
    ChildResult sound = runProgram(
        ffmpeg, {"-v", "error", "-i", out("two.mkv"), "-map", "0:a", "-f", "s16le", "-"});
    ASSERT_EQ(sound.exitCode, 0) << sound.err;
    EXPECT_EQ((long)sound.out.size() / 4, std::lround(60 / rate * platSoundRate));
    EXPECT_TRUE(sameAsTrack(sound.out, std::llround(startMs * 44.1)));
}

TEST_F(Capture, FolderFramesAreTheFramesOfAPlayedRun) {
    // Half a second: 15 frames.
    ChildResult r = capture("frames", "28.445s");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    struct stat st;
    EXPECT_EQ(stat(out("frames/frame000014.png").c_str(), &st), 0);
    EXPECT_NE(stat(out("frames/frame000015.png").c_str(), &st), 0);
    for (long k : {0L, 14L}) {
        std::string ref = out("ref" + std::to_string(k) + ".png");
        ChildResult still = runVessels({"--from", startPatterns, "--frame", frameTime(k), "--fps",
                                        "30000/1001", "--size", "320x180", "--out", ref});
        ASSERT_EQ(still.exitCode, 0) << still.err;
        Picture captured, rendered;
        char name[32];
        snprintf(name, sizeof name, "frames/frame%06ld.png", k);
        ASSERT_TRUE(readPng(out(name), &captured));
        ASSERT_TRUE(readPng(ref, &rendered));
        ASSERT_EQ(captured.px.size(), rendered.px.size());
        EXPECT_EQ(memcmp(captured.px.data(), rendered.px.data(), captured.px.size() * 4), 0)
            << "frame " << k;
    }

    // The WAV: 16-bit stereo at 44.1 kHz, 15 frames long, the track from the
    // first frame's time on.
    std::string wav = slurp(out("frames/audio.wav"));
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(wav, 22) & 0xffff, 2u);  // channels
    EXPECT_EQ(le32(wav, 24), 44100u);
    EXPECT_EQ(le32(wav, 34) & 0xffff, 16u);  // bits
    EXPECT_EQ(wav.substr(36, 4), "data");
    const uint32_t bytes = le32(wav, 40);
    EXPECT_EQ(bytes, 4 * std::lround(15 / rate * 44100));
    ASSERT_EQ(wav.size(), 44 + (size_t)bytes);
    EXPECT_TRUE(sameAsTrack(wav.substr(44), std::llround(startMs * 44.1)));
}

TEST_F(Capture, UsageErrors) {
    const std::string mp4 = out("never.mp4");
    const std::vector<std::vector<std::string>> bad = {
        {"--capture"},
        {"--capture", ""},
        {"--capture", out("clip.avi")},
        {"--capture", mp4, "--size", "322x181"},  // odd sizes do not fit yuv420p
        {"--capture", mp4, "--crf", "52"},
        {"--capture", mp4, "--crf", "-1"},
        {"--capture", mp4, "--crf", "high"},
        {"--capture", out("folder"), "--crf", "20"},
        {"--capture", mp4, "--start", "abc"},
        {"--capture", mp4, "--start", "-1s"},
        {"--capture", mp4, "--start", "s"},
        {"--capture", mp4, "--end", "12.5x"},
        {"--capture", mp4, "--fps", "0"},
        {"--capture", mp4, "--frame", "1", "--out", out("x.png")},
        {"--capture", mp4, "--walk", "1"},
        {"--start", "1"},
        {"--crf", "20"},
    };
    expectUsageErrors(bad);
    struct stat st;
    EXPECT_NE(stat(mp4.c_str(), &st), 0);
    EXPECT_NE(stat(out("folder").c_str(), &st), 0);

    // Spans the track does not hold: known once it is decoded.
    struct Span {
        const char *start, *end, *says;
    } spans[] = {{"400s", nullptr, "past the end"}, {"5", "30s", "after --start"}};
    for (const Span &s : spans) {
        std::vector<std::string> args = {"--capture", mp4, "--start", s.start};
        if (s.end) args.insert(args.end(), {"--end", s.end});
        ChildResult r = runVessels(args, 120);
        EXPECT_EQ(r.exitCode, 2) << s.start;
        EXPECT_NE(r.err.find(s.says), std::string::npos) << r.err;
    }
    EXPECT_NE(stat(mp4.c_str(), &st), 0);
}

TEST_F(Capture, OutputProblemsAreReportedBeforeSetUp) {
    // No ffmpeg on the PATH.
    std::string empty = makeTempDir();
    ChildResult r =
        runProgram("/usr/bin/env", {"PATH=" + empty, VESSELS_EXE, "--capture", out("a.mp4")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("ffmpeg"), std::string::npos) << r.err;

    std::ofstream(out("taken")) << "a file";
    struct Case {
        std::string path, says;
    } cases[] = {{out("no/such/dir/a.mp4"), "no/such/dir/a.mp4"},
                 {out("no/such/frames"), "no/such/frames"},
                 {out("taken"), "a file of that name"}};
    for (const Case &c : cases) {
        r = runVessels({"--capture", c.path});
        EXPECT_EQ(r.exitCode, 1) << c.path;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // Reported before the long set-up (which prints the shader profile).
        EXPECT_EQ(r.out.find("profile"), std::string::npos) << r.out;
    }
    struct stat st;
    EXPECT_NE(stat(out("a.mp4").c_str(), &st), 0);
}

// Starts a capture from DemoTime 4.25 to the end of the track with no
// display at all (SDL's offscreen driver), calls `act` with its process id
// once it reports `frames` frames, and collects its exit code and stderr.
ChildResult watchedCapture(std::vector<std::string> args, long frames,
                           const std::function<void(pid_t)> &act) {
    ChildResult r{-1, false, "", "", 0};
    args.insert(args.begin(), VESSELS_EXE);
    args.insert(args.end(), {"--start", "4.25", "--fps", "30"});
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    int errPipe[2];
    if (pipe(errPipe) != 0) return r;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(errPipe[1], 2);
        close(errPipe[0]);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        signal(SIGINT, SIG_DFL);
        if (chdir(VESSELS_SOURCE_DIR) != 0) _exit(127);
        execv(VESSELS_EXE, argv.data());
        _exit(127);
    }
    close(errPipe[1]);
    const std::string marker = "capture: frame ";
    auto start = std::chrono::steady_clock::now();
    bool acted = false;
    for (;;) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(300)) {
            kill(pid, SIGKILL);
            r.timedOut = true;
            break;
        }
        pollfd fd = {errPipe[0], POLLIN, 0};
        if (poll(&fd, 1, 100) <= 0) continue;
        char buf[4096];
        ssize_t n = read(errPipe[0], buf, sizeof buf);
        if (n <= 0) break;
        r.err.append(buf, (size_t)n);
        size_t at = r.err.rfind(marker);
        if (!acted && at != std::string::npos &&
            atol(r.err.c_str() + at + marker.size()) >= frames) {
            act(pid);
            acted = true;
        }
    }
    close(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitCode = (!r.timedOut && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    return r;
}

void interrupt(pid_t pid) { kill(pid, SIGINT); }

TEST_F(Capture, InterruptedCaptureIsPlayable) {
    const std::string file = out("cut.mp4");
    ChildResult r = watchedCapture({"--capture", file, "--size", "320x180"}, 10, interrupt);
    ASSERT_EQ(r.exitCode, 130) << r.err;
    const std::string says = "holds the first ";
    size_t at = r.err.find(says);
    ASSERT_NE(at, std::string::npos) << r.err;
    long frames = atol(r.err.c_str() + at + says.size());
    EXPECT_GE(frames, 10);
    EXPECT_LT(frames, 1000);
    EXPECT_FALSE(exists(file + ".part"));

    std::map<std::string, std::string> video = probe(file, "v:0");
    EXPECT_EQ(video["nb_read_frames"], std::to_string(frames));
    // The sound stops with the pictures, give or take a sound packet.
    const double videoSeconds = atof(video["duration"].c_str());
    EXPECT_NEAR(videoSeconds, frames / 30.0, 0.5 / 30);
    EXPECT_NEAR(atof(probe(file, "a:0")["duration"].c_str()), videoSeconds, 0.1);
    ChildResult decode = runProgram(ffmpeg, {"-v", "error", "-i", file, "-f", "null", "-"});
    EXPECT_EQ(decode.exitCode, 0);
    EXPECT_EQ(decode.err, "");
}

// The report of a failed output: exit code 1 and one report on stderr, a
// line that names `file` and says `why`.
void expectOneReport(const ChildResult &r, const std::string &file, const std::string &why) {
    EXPECT_EQ(r.exitCode, 1) << r.err;
    std::vector<std::string> reports;
    std::istringstream in(r.err);
    for (std::string line; std::getline(in, line);)
        if (line.find("MOSK: ") != std::string::npos) reports.push_back(line);
    ASSERT_EQ(reports.size(), 1u) << r.err;
    EXPECT_EQ(reports[0].rfind("MOSK: cannot write " + file + " (", 0), 0u) << r.err;
    EXPECT_NE(reports[0].find(why), std::string::npos) << r.err;
}

// The ffmpeg child of process `parent`, found in /proc; -1 for none.
pid_t ffmpegChildOf(pid_t parent) {
    for (const auto &e : std::filesystem::directory_iterator("/proc")) {
        const std::string name = e.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // "pid (comm) state ppid ...": the name may hold spaces, the last ')' ends it.
        std::string stat = slurp(e.path().string() + "/stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos || stat.compare(stat.find('(') + 1, 6, "ffmpeg") != 0)
            continue;
        char state;
        int ppid = 0;
        if (sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
            return (pid_t)atoi(name.c_str());
    }
    return -1;
}

TEST_F(Capture, EncoderKilledDuringTheCaptureEndsItAsAFailure) {
    const std::string file = out("killed.mkv");
    bool found = false;
    ChildResult r = watchedCapture({"--capture", file, "--size", "160x90"}, 5, [&](pid_t pid) {
        pid_t encoder = ffmpegChildOf(pid);
        found = encoder > 0 && kill(encoder, SIGKILL) == 0;
        if (!found) kill(pid, SIGKILL);
    });
    ASSERT_TRUE(found) << "no ffmpeg child";
    expectOneReport(r, file, "ffmpeg was killed by signal 9");
    EXPECT_FALSE(exists(file));
    EXPECT_FALSE(exists(file + ".part"));
}

TEST_F(Capture, AFolderThatVanishesEndsTheCaptureAsAFailure) {
    // A video: ffmpeg writes on into a file without a name, which shows when
    // it is finished (here by Ctrl-C, which then no longer counts as done).
    std::string parent = makeTempDir();
    ChildResult r =
        watchedCapture({"--capture", parent + "/gone.mp4", "--size", "160x90"}, 5, [&](pid_t pid) {
            std::filesystem::remove_all(parent);
            kill(pid, SIGINT);
        });
    expectOneReport(r, parent + "/gone.mp4", "No such file or directory");
    EXPECT_FALSE(exists(parent));

    // Frames: the next picture cannot be made.
    parent = makeTempDir();
    r = watchedCapture({"--capture", parent + "/frames", "--size", "160x90"}, 3,
                       [&](pid_t) { std::filesystem::remove_all(parent); });
    std::regex frame("frame0000[0-9][0-9]\\.png");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.err, m, frame)) << r.err;
    expectOneReport(r, parent + "/frames/" + m.str(), "No such file or directory");
}

// Outputs that meet a full disk: a file that is /dev/full, where every write
// fails with ENOSPC, and a small file system filled up (tmpfs, below).
TEST_F(Capture, WritesOntoAFullDeviceEndWithOneLineNamingTheFile) {
    const std::string dir = makeTempDir();
    std::filesystem::create_directory(dir + "/frames");
    std::filesystem::create_directory(dir + "/sound");
    struct Case {
        std::string out, full, named;  // capture OUT, the link to /dev/full, the file reported
    } cases[] = {
        {dir + "/v.mkv", dir + "/v.mkv.part", dir + "/v.mkv"},
        {dir + "/frames", dir + "/frames/frame000002.png", dir + "/frames/frame000002.png"},
        {dir + "/sound", dir + "/sound/audio.wav", dir + "/sound/audio.wav"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.out);
        std::filesystem::create_symlink("/dev/full", c.full);
        // Five frames.
        ChildResult r = runVessels({"--capture", c.out, "--start", startPatterns, "--end", "28.1s",
                                    "--fps", "30", "--size", "160x90"},
                                   120);
        expectOneReport(r, c.named, "No space left on device");
    }
    EXPECT_FALSE(exists(dir + "/v.mkv"));
    EXPECT_FALSE(exists(dir + "/v.mkv.part"));
    EXPECT_FALSE(exists(dir + "/frames/frame000002.png"));
    std::filesystem::remove_all(dir);
}

TEST_F(Capture, VideoOntoAFullFileSystemEndsWithOneLineNamingTheFile) {
    const std::string dir = makeTempDir();
    ChildResult mount =
        runProgram("/usr/bin/env", {"mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", dir});
    if (mount.exitCode != 0) GTEST_SKIP() << "cannot mount a tmpfs here: " << mount.err;
    // 48 KB of the 64 taken: what is left cannot hold two seconds of video.
    std::ofstream(dir + "/filler") << std::string(48 * 1024, 'x');
    const std::string file = dir + "/full.mp4";
    ChildResult r = runVessels({"--capture", file, "--start", startPatterns, "--end", "29.945s",
                                "--fps", "30", "--size", "160x90"},
                               120);
    expectOneReport(r, file, "No space left on device");
    EXPECT_FALSE(exists(file));
    EXPECT_FALSE(exists(file + ".part"));
    runProgram("/usr/bin/env", {"umount", dir});
    std::filesystem::remove(dir);
}

}  // namespace
