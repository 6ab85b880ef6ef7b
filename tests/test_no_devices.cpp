// Without a display or an audio device: the live demo says which is missing
// and ends with exit code 1; the offscreen runs (--frame, --capture) need
// no audio device and still work.
#include <cstdlib>
#include <filesystem>
#include <map>

#include "harness.h"

namespace fs = std::filesystem;

namespace {

// Sets environment variables for the children started while it lives (a
// null value unsets one) and restores the old values afterwards.
class ScopedEnv {
public:
    explicit ScopedEnv(const std::map<std::string, const char *> &vars) {
        for (const auto &v : vars) {
            const char *old = getenv(v.first.c_str());
            saved[v.first] = {old != nullptr, old ? old : ""};
            if (v.second)
                setenv(v.first.c_str(), v.second, 1);
            else
                unsetenv(v.first.c_str());
        }
    }
    ~ScopedEnv() {
        for (const auto &s : saved) {
            if (s.second.first)
                setenv(s.first.c_str(), s.second.second.c_str(), 1);
            else
                unsetenv(s.first.c_str());
        }
    }

private:
    std::map<std::string, std::pair<bool, std::string>> saved;
};

const std::vector<std::string> liveRun = {"--windowed", "--no-dialog", "--no-message-boxes",
                                          "--frames", "5"};

// With DISPLAY unset the shell's tests see the same report.
TEST(NoDisplay, LiveDemoOnAnXDisplayNoServerRunsReportsTheWindowFailure) {
    ScopedEnv scoped(
        {{"DISPLAY", ":4093"}, {"WAYLAND_DISPLAY", nullptr}, {"SDL_VIDEODRIVER", "x11"}});
    ChildResult r = runVessels(liveRun, 60);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("MOSK: Error occured while creating a window!\n"), std::string::npos)
        << r.err;
}

// A driver that does not exist, and the disk driver writing into a folder
// that does not exist.
const std::vector<std::map<std::string, const char *>> noAudio = {
    {{"SDL_AUDIODRIVER", "none-such"}},
    {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", "/nonexistent-folder/out.raw"}},
};

TEST(NoAudio, LiveDemoReportsTheMissingDevice) {
    for (const auto &env : noAudio) {
        SCOPED_TRACE(env.at("SDL_AUDIODRIVER"));
        ScopedEnv scoped(env);
        ChildResult r = runVessels(liveRun, 60);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("MOSK: Error initializing output device."), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("--no-sound"), std::string::npos) << r.err;
    }
}

TEST(NoAudio, StillPictureAndCaptureNeedNone) {
    ScopedEnv scoped(noAudio[0]);
    fs::path dir = makeTempDir();
    fs::path picture = dir / "x.png";
    ChildResult still = runVessels(
        {"--frame", "1", "--out", picture.string(), "--size", "320x180", "--no-message-boxes"},
        120);
    EXPECT_EQ(still.exitCode, 0) << still.err;
    Picture p;
    ASSERT_TRUE(readPng(picture.string(), &p));
    EXPECT_EQ(p.w, 320);
    EXPECT_EQ(p.h, 180);

    fs::path frames = dir / "frames";
    ChildResult capture = runVessels({"--capture", frames.string(), "--start", "1", "--end", "1.05",
                                      "--size", "160x90", "--fps", "30"},
                                     120);
    EXPECT_EQ(capture.exitCode, 0) << capture.err;
    EXPECT_TRUE(readPng((frames / "frame000000.png").string(), &p));
    // The span's sound is written although nothing could play it.
    ASSERT_TRUE(fs::exists(frames / "audio.wav"));
    EXPECT_GT(fs::file_size(frames / "audio.wav"), 44u + 1000u);
    fs::remove_all(dir);
}

}  // namespace
