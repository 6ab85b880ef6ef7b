// Setup dialog: the modes it lists, and the dialog itself driven on X
// servers of its own (the suite's 1920 x 1080 display has no 640 x 480 mode).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "harness.h"
#include "platform/platform.h"
#include "shell/dialog.h"

namespace {

TEST(DialogModes, WideTrueColourModesListedLast640x480Selected) {
    // width, height, refresh rate, bits per pixel as SDL counts them
    const std::vector<PlatMode> modes = {
        {1920, 1080, 60, 24}, {1024, 768, 75, 16}, {640, 480, 75, 24},
        {639, 480, 60, 32},   {640, 480, 60, 32},  {800, 600, 60, 8},
    };
    // Both results are positions, but in different lists. modeIndices holds places in the input,
    // while selected is a row of the filtered list, so selected 2 means input mode 4. Modes 1 and
    // 5 drop out for their 16 and 8 bits, mode 3 for its 639 width.
    ModeList l = moskListModes(modes, "screen");
    EXPECT_EQ(l.modeIndices, (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(l.selected, 2) << "the last 640 x 480 mode enumerated";
    ASSERT_EQ(l.lines.size(), 3u);
    // The first mode was given as 24 bits yet reads 32 bpp. The leading number is the input index,
    // so the third line starts with 4.
    EXPECT_EQ(l.lines[0], "0 - screen: 1920 x 1080, 32 bpp 60 Hz");
    EXPECT_EQ(l.lines[2], "4 - screen: 640 x 480, 32 bpp 60 Hz");

    // A usable list without a 640 x 480 mode leaves nothing selected, shown as -1.
    EXPECT_EQ(moskListModes({{800, 600, 60, 32}}, "x").selected, -1);
    EXPECT_TRUE(moskListModes({{1024, 768, 60, 16}, {320, 240, 60, 32}}, "x").lines.empty());
}

// An Xvfb with one screen on the first free display number.
struct OwnDisplay {
    pid_t pid = -1;
    std::string name;
};

// The server picks its own display number and writes it with a newline to the pipe, so "99"
// becomes ":99". The name stays empty on failure, which callers must check.
OwnDisplay startXvfb(const std::string &screen) {
    OwnDisplay d;
    int fds[2];
    if (pipe(fds) != 0) return d;
    d.pid = fork();
    if (d.pid == 0) {
        close(fds[0]);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        // The pipe's write end stays open across exec, so its number can be passed as text.
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", (char *)nullptr);
        // Reached only if exec fails; _exit skips the exit handlers and stdio buffers inherited
        // from the test process.
        _exit(127);
    }
    // With the parent's copy closed, a child that dies early gives end of file at once instead of
    // a 20 second wait.
    close(fds[1]);
    std::string number;
    pollfd p = {fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) d.name = ":" + number;
    return d;
}

void stopXvfb(OwnDisplay *d) {
    // A pid of -1 would make kill signal every process it may reach. Resetting it below makes a
    // second stop harmless.
    if (d->pid <= 0) return;
    kill(d->pid, SIGTERM);
    waitpid(d->pid, nullptr, 0);
    d->pid = -1;
}

// Runs `run` with DISPLAY naming the given server.
template <typename Run> ChildResult onDisplay(const OwnDisplay &d, Run run) {
    const char *saved = getenv("DISPLAY");
    // Copied because setenv may invalidate the pointer getenv returned.
    std::string keep = saved ? saved : "";
    setenv("DISPLAY", d.name.c_str(), 1);
    ChildResult r = run();
    if (saved)
        setenv("DISPLAY", keep.c_str(), 1);
    else
        unsetenv("DISPLAY");
    return r;
}

ChildResult probe(const OwnDisplay &d, const std::vector<std::string> &args) {
    return onDisplay(d, [&] { return runProgram(DIALOG_PROBE_EXE, args, 60); });
}

// One server serves the whole suite. Its screen offers a single size, hence modeIndex=0 in the
// expected choices.
class DialogOn640x480 : public ::testing::Test {
protected:
    static OwnDisplay display;
    static void SetUpTestSuite() { display = startXvfb("640x480x24"); }
    static void TearDownTestSuite() { stopXvfb(&display); }
    void SetUp() override { ASSERT_FALSE(display.name.empty()) << "Xvfb did not start"; }
};
OwnDisplay DialogOn640x480::display;

// The letterbox value is the aspect divided by 16:9: 1.333333 / 1.777778 = 0.75, and 1.6 /
// 1.777778 = 0.9. The four toggles together flip every flag from its default.
TEST_F(DialogOn640x480, ChoicesWrittenOnRun) {
    struct Case {
        std::vector<std::string> steps;
        const char *choices;
    } cases[] = {
        // Escape first: had it closed the dialog, nothing would be printed.
        {{"key:Escape", "key:Return"},
         "fullscreen=0 loop=0 fsaa=1 finalVersion=1 modeIndex=0 aspect=1.333333 "
         "letterbox=0.750000\n"},
        {{"shape:1", "run"},
         "fullscreen=0 loop=0 fsaa=1 finalVersion=1 modeIndex=0 aspect=1.600000 "
         "letterbox=0.900000\n"},
        {{"toggle:0", "toggle:1", "toggle:2", "toggle:3", "shape:2", "run"},
         "fullscreen=1 loop=1 fsaa=0 finalVersion=0 modeIndex=0 aspect=1.777778 "
         "letterbox=1.000000\n"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"-"};
        args.insert(args.end(), c.steps.begin(), c.steps.end());
        ChildResult r = probe(display, args);
        EXPECT_EQ(r.exitCode, 0) << c.steps[0] << "\n" << r.err;
        EXPECT_EQ(r.out, c.choices) << c.steps[0];
    }
}

TEST_F(DialogOn640x480, ExitCloseAndFailures) {
    const std::string noSplash = makeTempDir();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char *says;  // on stderr
    } cases[] = {
        {{"-", "exit"}, 0, ""},
        {{"-", "close"}, 0, ""},
        {{"-", "shape:-1", "run"}, 1, "MOSK: Error 9822\n"},
        {{noSplash, "run"}, 1, "MOSK: Error 1299: "},
    };
    for (const Case &c : cases) {
        ChildResult r = probe(display, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[1] << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.args[1] << ": no choices written";
        // An empty string is found in any text, so the exit and close rows do not check stderr.
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args[1] << "\n" << r.err;
    }
}

// The demo itself, driven with real key presses: Shift+Tab from Run to Exit.
TEST_F(DialogOn640x480, DemoExitsWithNothingCreated) {
    const std::string dir = makeTempDir();
    ChildResult r;
    // The demo blocks until it exits, so it runs on a thread while this one sends keys. r may be
    // read only after join.
    std::thread demo([&] {
        r = onDisplay(display, [&] { return runVessels({"--no-message-boxes"}, 60, dir); });
    });
    // DISPLAY is set in the command itself, independent of when the thread changes the
    // environment. The search waits for the window, and timeout bounds that wait.
    std::string keys =
        "DISPLAY=" + display.name +
        " timeout 30 xdotool search --sync --onlyvisible --name 'zrk - vessels, final version' "
        "windowfocus --sync key shift+Tab key Return";
    EXPECT_EQ(system(keys.c_str()), 0);
    demo.join();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(access((dir + "/moskload.inc").c_str(), F_OK), 0) << "nothing created";
}

// The first screen lists a mode but selects none, so Run fails; the second, at 16 bits, lists
// nothing.
TEST(DialogDisplays, NoUsableModeOrNo640x480) {
    struct Case {
        const char *screen;
        int exitCode;
        const char *says;
    } cases[] = {
        // Run with nothing selected in the mode list.
        {"1920x1080x24", 1, "MOSK: Error 7678\n"},
        {"1024x768x16", 1, "MOSK: Could not find any suitable display modes\n"},
    };
    for (const Case &c : cases) {
        OwnDisplay d = startXvfb(c.screen);
        ASSERT_FALSE(d.name.empty()) << c.screen;
        ChildResult r = probe(d, {"-", "run"});
        stopXvfb(&d);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.screen << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.screen << "\n" << r.err;
    }
}

}  // namespace
