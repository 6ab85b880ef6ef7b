// Shell: option handling, fatal reports, the key table, window close,
// extension matching, GL error names and screenshots, on the real window.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "base/runstate.h"
#include "engine/mosk.h"
#include "harness.h"
#include "music/music.h"
#include "platform/platform.h"
#include "production/resources.h"
#include "shell/devaids.h"
#include "shell/extensions.h"
#include "shell/loop.h"
#include "shell/options.h"
#include "shell/run.h"

namespace {

// Put before a test's own arguments by withHeadless, for the runs that are meant to get as far as
// the window and the demo loop.
const std::vector<std::string> headless = {"--windowed", "--no-dialog", "--no-message-boxes"};

std::vector<std::string> withHeadless(std::vector<std::string> args) {
    // args is the function's own copy, so the caller's list stays as it was. {"--frames", "5"}
    // becomes --windowed --no-dialog --no-message-boxes --frames 5.
    args.insert(args.begin(), headless.begin(), headless.end());
    return args;
}

TEST(Pow2, Table) {
    // Pairs of input and result: sizes round up to a power of two, so 3 gives 4 and 513 gives
    // 1024. 0 is the answer outside 2 to 65536, and that includes 1.
    const int cases[][2] = {{-5, 0},    {0, 0},      {1, 0},         {2, 2},    {3, 4},
                            {512, 512}, {513, 1024}, {65536, 65536}, {65537, 0}};
    for (const auto &c : cases) EXPECT_EQ(moskPow2(c[0]), c[1]) << c[0];
}

TEST(Extensions, WholeTokensOnly) {
    // The middle name holds a shorter extension name as its prefix, and the last name ends the
    // string with no blank. A plain substring search would wrongly accept several of the names
    // below.
    const char *list = "GL_ARB_multitexture GL_ARB_texture_env_combine_extra GL_EXT_last";
    EXPECT_EQ(moskHasExtensionIn(list, "GL_ARB_multitexture"), 1);
    EXPECT_EQ(moskHasExtensionIn(list, "GL_ARB_texture_env_combine"), 0);  // prefix of a token
    EXPECT_EQ(moskHasExtensionIn(list, "GL_EXT_last"), 1);                 // last, no blank after
    EXPECT_EQ(moskHasExtensionIn(list, "GL_EXT_las"), 0);
    EXPECT_EQ(moskHasExtensionIn(list, "multitexture"), 0);  // suffix of a token
    EXPECT_EQ(moskHasExtensionIn(list, nullptr), 0);
    EXPECT_EQ(moskHasExtensionIn(nullptr, "GL_EXT_last"), 0);
    EXPECT_EQ(moskHasExtensionIn(list, ""), 0);
}

TEST(GlErrors, Names) {
    const std::pair<GLenum, const char *> cases[] = {
        {0x500, "GL_INVALID_ENUM"},      {0x501, "GL_INVALID_VALUE"},
        {0x502, "GL_INVALID_OPERATION"}, {0x503, "GL_STACK_OVERFLOW"},
        {0x504, "GL_STACK_UNDERFLOW"},   {0x505, "GL_OUT_OF_MEMORY"},
        {0x506, "UNKNOWN GL_ERROR"},
    };
    for (const auto &c : cases) EXPECT_STREQ(moskGlErrorName(c.first), c.second);
}

TEST(Options, HelpVersionAndBadValues) {
    ChildResult help = runVessels({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--fixed-fps"), std::string::npos);
    EXPECT_EQ(runVessels({"--version"}).exitCode, 0);
    // Unknown words, malformed or out-of-range values, and at the end an option whose value is
    // missing. Each must end with exit code 2 and the usage text on stderr.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},          {"--mode", "640"},      {"--mode", "640x480x2"},
        {"--aspect", "5:4"},  {"--frames", "0"},      {"--frames", "-3"},
        {"--fixed-fps", "0"}, {"--fixed-fps", "30/"}, {"--mode"},
    };
    for (const auto &args : bad) {
        ChildResult r = runVessels(args);
        EXPECT_EQ(r.exitCode, 2) << args[0];
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << args[0];
    }
}

// The parser knows every option the usage text names. Each is given with
// two unknown words after it: a value option takes the first, so the run
// ends at a bad value or at the second word, never starting the demo.
TEST(Options, EveryOptionOfTheUsageIsKnown) {
    const std::string usage = runVessels({"--help"}).out;
    std::set<std::string> names;
    // A letter must follow the two dashes, so a ruled line of dashes does not count as an option.
    // The set folds repeated mentions into one.
    const std::regex option("--[a-z][a-z-]*");
    for (auto m = std::sregex_iterator(usage.begin(), usage.end(), option);
         m != std::sregex_iterator(); ++m)
        names.insert(m->str());
    // Without a lower bound, an empty or cut-off usage text would leave the loop below with
    // nothing to check, and the test would pass.
    ASSERT_GE(names.size(), 28u) << usage;
    for (const std::string &name : names) {
        ChildResult r = runVessels({name, "--bogus", "--bogus"});
        const bool ends = name == "--help" || name == "--version";
        EXPECT_EQ(r.exitCode, ends ? 0 : 2) << name;
        // Exit code 2 alone proves nothing, since an unknown option gives it too. The message must
        // not name this option as the unknown one.
        EXPECT_EQ(r.err.find("unknown option '" + name + "'"), std::string::npos) << r.err;
    }
}

TEST(Run, FramesThenExitZeroPlainAndMultisampled) {
    for (const char *fsaa : {"--no-fsaa", "--fsaa"}) {
        ChildResult r = runVessels(withHeadless({"--frames", "60", fsaa}), 120);
        EXPECT_EQ(r.exitCode, 0) << fsaa << "\n" << r.err;
        EXPECT_EQ(r.err.find("MOSK:"), std::string::npos) << r.err;
    }
}

TEST(Run, NoDisplayIsAFatalReportWithExitCodeOne) {
    // Copied before unsetenv, which may invalidate the pointer getenv returned. The child inherits
    // this process's environment, so the change is made here and undone after the run.
    std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    // Removing DISPLAY rules out X11 only. A Wayland name with no socket behind it closes the
    // other way to a window.
    setenv("WAYLAND_DISPLAY", "none-such", 1);
    ChildResult r = runVessels(withHeadless({"--frames", "5"}), 60);
    unsetenv("WAYLAND_DISPLAY");
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("MOSK: Error occured while creating a window!\n"), std::string::npos)
        << r.err;
}

// True once process `pid` has a handler for `sig` (its SigCgt mask).
bool catches(pid_t pid, int sig) {
    const std::string status = slurp("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("SigCgt:");
    // The 7 skips "SigCgt:", and strtoull skips the blank after it. Signal n has bit n - 1 of the
    // hexadecimal mask: SIGTERM is 15, so bit 14. A status text without the field counts as no
    // handler.
    return at != std::string::npos &&
           (strtoull(status.c_str() + at + 7, nullptr, 16) >> (sig - 1) & 1);
}

TEST(Run, SigtermEndsTheRunLikeAWindowClose) {
    // SIGTERM as soon as the demo catches it, however slowly a busy machine
    // starts it: during the set-up, or in the loop.
    const std::string errors = makeTempDir() + "/stderr";
    pid_t pid = fork();
    if (pid == 0) {
        // stderr goes to a file so that the parent can print it if the run fails. Exit code 127
        // marks a child that never became the demo.
        if (!freopen("/dev/null", "r", stdin) || !freopen("/dev/null", "w", stdout) ||
            !freopen(errors.c_str(), "w", stderr) || chdir(VESSELS_SOURCE_DIR) != 0)
            _exit(127);
        std::vector<std::string> args = withHeadless({});
        args.insert(args.begin(), VESSELS_EXE);
        std::vector<char *> argv;
        // These pointers reach into the strings of args, so args must be complete by now: a later
        // insertion would move the strings.
        for (std::string &a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execv(VESSELS_EXE, argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and buffered output that the
        // child copied from the test process.
        _exit(127);
    }
    // This must come before any kill: after a failed fork pid is -1, and kill(-1, ...) signals
    // every process it is allowed to.
    ASSERT_GT(pid, 0);
    // One limit of 120000 ms covers both waits, for the handler to appear and for the process to
    // end.
    const double deadline = platNowMs() + 120000;
    while (!catches(pid, SIGTERM) && platNowMs() < deadline) usleep(10000);
    EXPECT_TRUE(catches(pid, SIGTERM)) << "no handler within 120 s";
    // Sent before the handler exists, SIGTERM would end the process by its default action, and
    // WIFEXITED below would be false.
    kill(pid, SIGTERM);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0)
        if (platNowMs() < deadline) {
            usleep(10000);
        } else {
            // A run that ignores SIGTERM is killed and reaped, so the test fails instead of
            // hanging. The next waitpid finds no child and returns -1, which ends the loop with
            // status kept.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << slurp(errors);
}

// The loop renders whole frames of the production, which draw with
// everything the set-up makes.
class Keys : public ProductionTest {
protected:
    void SetUp() override {
        moskTestResetRun();
        moskTestResetOptions();
        moskTestResetDevAids();
    }
    void TearDown() override {
        moskTestResetRun();
        moskTestResetOptions();
    }

    // Queues typed characters, which carry upper and lower case; key() queues keys such as Escape
    // that have no letter.
    static void text(const char *t) {
        PlatEvent ev = {};
        ev.type = PlatEventText;
        snprintf(ev.text, sizeof ev.text, "%s", t);
        platPushEvent(ev);
    }
    static void key(PlatKey k) {
        PlatEvent ev = {};
        ev.type = PlatEventKeyDown;
        ev.key = k;
        platPushEvent(ev);
    }
    // Runs loop turns until the queue is drained and one frame is rendered.
    static void pump() {
        long before = framesPresented;
        // The cap of 50 turns keeps a loop that presents nothing from hanging the test; pump then
        // returns without a failure of its own.
        for (int i = 0; i < 50 && framesPresented == before; i++) moskLoopTurn();
    }
};

TEST_F(Keys, LowerCaseLettersActUpperCaseDoNot) {
    int info = showInfo;
    unsigned char mute = muted;
    text("I");
    text("M");
    pump();
    EXPECT_EQ(showInfo, info);
    EXPECT_EQ(muted, mute);
    text("i");
    text("m");
    pump();
    // The toggles are compared with their starting values, not with fixed ones; 1 - x assumes they
    // hold 0 or 1.
    EXPECT_EQ(showInfo, 1 - info);
    EXPECT_EQ(muted, 1 - mute);
    text("i");
    text("m");
    pump();
    EXPECT_EQ(showInfo, info);
    EXPECT_EQ(muted, mute);
    EXPECT_EQ(quitRequested, 0);
}

TEST_F(Keys, ScreenshotKeyWritesNumberedBmpOnlyInLowerCase) {
    std::string dir = makeTempDir();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The files land in the working folder, so the test moves to a temporary one and must read
    // them before it changes back.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    text("S");
    pump();
    EXPECT_NE(access("qbx00000.bmp", F_OK), 0);
    // Two presses queued before one pump must give two files, numbered 0 and 1.
    text("s");
    text("s");
    pump();
    std::string bmp = slurp("qbx00000.bmp");
    bool second = access("qbx00001.bmp", F_OK) == 0;
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_TRUE(second);
    // 54 is the 14-byte file header plus the 40-byte info header. A row of 1920 bytes is already a
    // multiple of 4, so BMP adds no padding.
    ASSERT_EQ(bmp.size(), 54u + 1920u * 480u);  // 640 * 3 bytes a row, no fill
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ((unsigned char)bmp[28], 24);  // bits per pixel
}

TEST_F(Keys, EscapeWritesRecordedTicksAndQuits) {
    std::string dir = makeTempDir();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    key(PlatKeyEscape);
    pump();
    EXPECT_NE(quitRequested, 0);
    EXPECT_NE(access("ticks.inc", F_OK), 0) << "no ticks recorded, no file";
    // Cleared so that the check after the second Escape sees a new request, not the first one.
    quitRequested = 0;
    for (float t : {3.0f, 3.25f, 3.5f}) moskRecordTick(t);
    key(PlatKeyEscape);
    pump();
    std::string ticks = slurp("ticks.inc");
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_NE(quitRequested, 0);
    // Whole patterns and 64ths are written apart: 3.25 gives 64*3 + 16, because 0.25 * 64 is 16.
    EXPECT_EQ(ticks, "static int ticktable[]={\n 64*3 + 0,\n 64*3 + 16,\n 64*3 + 32,\n};\n");
}

TEST_F(Keys, UnwritableWorkingFolderIsReportedForScreenshotsAndTicks) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Nobody, not even root, creates files in /proc.
    ASSERT_EQ(chdir("/proc"), 0);
    ::testing::internal::CaptureStderr();
    text("s");
    pump();
    // Escape writes no file when no tick is recorded, so one is needed to provoke the second
    // report.
    moskRecordTick(1.0f);
    key(PlatKeyEscape);
    pump();
    std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(chdir(cwd), 0);
    // A failed write must not keep Escape from quitting.
    EXPECT_NE(quitRequested, 0);
    for (const char *name : {"qbx00000.bmp", "ticks.inc"})
        EXPECT_NE(err.find(std::string("MOSK: ") + name +
                           " not written: cannot create it in the working folder /proc: "),
                  std::string::npos)
            << err;
}

TEST_F(Keys, SpaceRecordsTheClockIn64thsOfAPattern) {
    // The frame-count clock stands still between frames and needs no sound
    // device.
    runOptions.fixedFps = 30;
    moskMusicPlay("data/veruvad.mp3", 146.0f, 0);
    // The seek lands on whole milliseconds: 21435 ms is DemoTime 3.2599,
    // 208.6 64ths of a pattern, recorded as 64 * 3 + 16.
    moskMusicSeek(3.26f);
    key(PlatKeySpace);
    pump();
    moskTestResetMusic();
    ASSERT_EQ(tickCount, 1);
    // The fraction is cut off, not rounded: 0.2599 * 64 is 16.6 and is stored as 16.
    EXPECT_EQ(ticktable[0], 64 * 3 + 16);
}

TEST_F(Keys, WindowCloseAndQuitEventEndTheLoop) {
    PlatEvent ev = {};
    ev.type = PlatEventWindowGone;
    platPushEvent(ev);
    pump();
    EXPECT_NE(quitRequested, 0);
    quitRequested = 0;
    suppressQuit = 1;  // the window being replaced does not end the run
    platPushEvent(ev);
    pump();
    suppressQuit = 0;
    EXPECT_EQ(quitRequested, 0);
    ev.type = PlatEventQuit;
    platPushEvent(ev);
    pump();
    EXPECT_NE(quitRequested, 0);
}

TEST_F(Keys, FrameCountOptionActsLikeEscape) {
    long saved = runOptions.frames;
    // framesPresented may already be above zero from earlier tests, so the limit is set relative
    // to it. From 100 the limit is 102: the first frame stays below it, the second reaches it.
    runOptions.frames = framesPresented + 2;
    moskRenderFrame();
    EXPECT_EQ(quitRequested, 0);
    moskRenderFrame();
    EXPECT_NE(quitRequested, 0);
    runOptions.frames = saved;
}

}  // namespace
