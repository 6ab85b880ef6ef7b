/*
 * Gives tests two ways to exercise the demo: inside the test process, against one shared window
 * and GL context, and from outside, by running an executable and capturing its output. Static
 * flags keep the window and the production resources from being set up twice, the window coming
 * first. The pixel and texture readers work on whatever that context holds. runVessels,
 * expectUsageErrors and videoFrameHashes all rest on runProgram, and madeDirs remembers temporary
 * folders for removal at exit.
 */
#include "harness.h"
#include "base/runstate.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "base/report.h"
#include "engine/mosk.h"
#include "platform/platform.h"
#include "production/resources.h"
#include "production/setup.h"
#include "shell/loop.h"
#include "shell/options.h"
#include "shell/run.h"

// Only the first call's extraArgs take effect, so a test with its own options must call this
// before anything else opens the window.
void harnessOpenWindow(const std::vector<std::string> &extraArgs) {
    static bool open;
    if (open) return;
    open = true;
    std::vector<std::string> args = {"vessels", "--windowed", "--no-dialog", "--no-message-boxes",
                                     "--mode",  "640x480"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // These pointers refer into args, so args must be complete first; a later insert could move
    // the strings.
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    platInitProcess();
    ASSERT_EQ(moskParseOptions((int)argv.size(), argv.data()), -1);
    moskInit();
    ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

void harnessSetupProduction() {
    harnessOpenWindow();
    static bool loaded;
    if (loaded) return;
    loaded = true;
    setupResources();
}

std::vector<Rgba> readPixels(int x, int y, int w, int h) {
    std::vector<Rgba> px((size_t)w * h);
    // Rows must come without padding: an alignment of 8 would stretch a 3-pixel row from 12 to 16
    // bytes and overrun px.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

long countDifferingPixels(const std::vector<Rgba> &a, const std::vector<Rgba> &b, int threshold) {
    long n = 0;
    // Alpha is ignored and the sum must exceed the threshold: at 24, differences of 10, 10 and 4
    // do not count, while 10, 10 and 5 do.
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        n += std::abs(a[i].r - b[i].r) + std::abs(a[i].g - b[i].g) + std::abs(a[i].b - b[i].b) >
             threshold;
    return n;
}

void meanColour(int x, int y, int w, int h, double out[4]) {
    std::vector<Rgba> px = readPixels(x, y, w, h);
    double s[4] = {0, 0, 0, 0};
    for (const Rgba &p : px) {
        s[0] += p.r;
        s[1] += p.g;
        s[2] += p.b;
        s[3] += p.a;
    }
    for (int i = 0; i < 4; i++) out[i] = px.empty() ? 0 : s[i] / px.size();
}

// Leaves the texture bound to GL_TEXTURE_2D. A level that was never defined reports width 0, so px
// stays empty and the read-back is skipped.
TexLevel readTextureLevel(unsigned int glName, int level) {
    TexLevel l{0, 0, {}};
    glBindTexture(GL_TEXTURE_2D, glName);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &l.w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &l.h);
    l.px.resize((size_t)l.w * l.h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (l.w > 0) glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, l.px.data());
    return l;
}

// Makes one read of at most 4096 bytes; at end of file nothing is appended, which runProgram takes
// as the pipe being finished.
static void drain(int fd, std::string &into) {
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) into.append(buf, (size_t)n);
}

ChildResult runProgram(const std::string &path, const std::vector<std::string> &args,
                       double timeoutSeconds, const std::string &workDir, long memoryLimitMb) {
    ChildResult r{-1, false, "", "", 0};
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return r;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        if (chdir(workDir.c_str()) != 0) _exit(127);
        if (memoryLimitMb > 0) {
            // Megabytes to bytes: 512 << 20 is 536870912. Setting it after the fork leaves the
            // test process unlimited by it.
            rlimit limit{(rlim_t)memoryLimitMb << 20, (rlim_t)memoryLimitMb << 20};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
        }
        std::vector<char *> argv;
        std::vector<std::string> all = {path};
        all.insert(all.end(), args.begin(), args.end());
        for (std::string &a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        // Reached only when execv fails; _exit skips the exit handlers and stdio buffers inherited
        // from the test process.
        _exit(127);
    }
    // While the parent held these write ends, the pipes would not report end of file after the
    // child exits.
    close(outPipe[1]);
    close(errPipe[1]);
    auto start = std::chrono::steady_clock::now();
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed > timeoutSeconds) {
            kill(pid, SIGKILL);
            r.timedOut = true;
            break;
        }
        pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
        // Waking at least every 100 ms lets the timeout be checked even when the child prints
        // nothing.
        if (poll(fds, 2, 100) <= 0) continue;
        for (int i = 0; i < 2; i++) {
            if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
            std::string &into = i == 0 ? r.out : r.err;
            size_t before = into.size();
            drain(fds[i].fd, into);
            if (into.size() == before) (i == 0 ? outOpen : errOpen) = false;
        }
    }
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.peakRssMb = usage.ru_maxrss / 1024;
    r.exitCode = (!r.timedOut && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    return r;
}

ChildResult runVessels(const std::vector<std::string> &args, double timeoutSeconds,
                       const std::string &workDir, long memoryLimitMb) {
    return runProgram(VESSELS_EXE, args, timeoutSeconds, workDir, memoryLimitMb);
}

namespace {

// The folders makeTempDir made, and the process that made them (a forked
// child that exits must not take them away from under its parent).
std::vector<std::string> *madeDirs;
pid_t madeBy;

// At exit: a run whose tests all passed leaves nothing behind; after a
// failure the folders stay, with what the failing test read and wrote.
void removeMadeDirs() {
    if (getpid() != madeBy || !::testing::UnitTest::GetInstance()->Passed()) return;
    for (const std::string &dir : *madeDirs) {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
}

}  // namespace

std::string makeTempDir() {
    char tmpl[] = "/tmp/vessels-test-XXXXXX";
    const char *d = mkdtemp(tmpl);
    if (!d) return "";
    if (!madeDirs) {
        // Never freed, so the list still exists when the exit handler runs; the handler is
        // registered once, with the first folder.
        madeDirs = new std::vector<std::string>;
        madeBy = getpid();
        atexit(removeMadeDirs);
    }
    madeDirs->push_back(d);
    return d;
}

void expectUsageErrors(const std::vector<std::vector<std::string>> &argLists) {
    for (const auto &args : argLists) {
        ChildResult r = runVessels(args);
        std::string all;
        for (const auto &a : args) all += a + " ";
        EXPECT_EQ(r.exitCode, 2) << all;
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << all;
    }
}

SceneChoice sceneChoiceAt(float t) {
    FrameValues v = {};
    // Every field but t and layerThreshold stays zero, so calls differ only in t.
    v.t = t;
    v.layerThreshold = 1e9f;
    return chooseScene(v, 1);
}

std::string videoFrameHashes(const std::string &video) {
    ChildResult r = runProgram("/usr/bin/ffmpeg",
                               {"-v", "error", "-i", video, "-map", "0:v", "-f", "framemd5", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Keeps only the text after the last comma of each frame line, so timestamps and sizes do not
    // affect a comparison: "0, 0, 0, 1, 921600, ab12" becomes " ab12".
    std::string hashes;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#') hashes += line.substr(line.rfind(',') + 1) + "\n";
    return hashes;
}
