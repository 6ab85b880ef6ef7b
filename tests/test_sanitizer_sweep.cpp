// Sanitizer sweep: the demo built with AddressSanitizer and
// UndefinedBehaviorSanitizer (tools/sanitize.sh) runs the set-up and renders
// the whole timeline at 320 x 180, one frame every 1/8 pattern, in both
// variants. Each frame ends with the demo's own checks: a GL error, scratch
// memory still taken or a profiling scope left open is a fatal report. Any
// sanitizer report ends the run with its own exit code.
#include <cstdlib>
#include <regex>
#include <sstream>

#include "harness.h"

namespace {

const std::string sourceDir = VESSELS_SOURCE_DIR;
const int sanitizerExitCode = 86;

int countLines(const std::string &text, const std::string &prefix) {
    std::istringstream in(text);
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0;
    return n;
}

class SanitizerSweep : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ChildResult build = runProgram(sourceDir + "/tools/sanitize.sh", {}, 900);
        built = build.exitCode == 0;
        if (!built) buildLog = build.out + build.err;
        // Leaks are not looked for: every resource lives until the process
        // ends, by design, and so do the libraries' own.
        setenv("ASAN_OPTIONS",
               ("detect_leaks=0:exitcode=" + std::to_string(sanitizerExitCode)).c_str(), 1);
        setenv("UBSAN_OPTIONS",
               ("print_stacktrace=1:halt_on_error=1:exitcode=" + std::to_string(sanitizerExitCode))
                   .c_str(),
               1);
    }
    static bool built;
    static std::string buildLog;
};
bool SanitizerSweep::built;
std::string SanitizerSweep::buildLog;

TEST_F(SanitizerSweep, WholeTimelineBothVariantsClean) {
    ASSERT_TRUE(built) << buildLog;
    for (bool compo : {false, true}) {
        SCOPED_TRACE(compo ? "compo variant" : "final variant");
        std::vector<std::string> args = {
            "--walk",           "0.125", "--size", "320x180", "--no-message-boxes", "--data",
            sourceDir + "/data"};
        if (compo) args.push_back("--compo");
        ChildResult r = runProgram(sourceDir + "/build-asan/vessels", args, 500);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 20000);
        EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err.substr(0, 20000);
        EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err.substr(0, 20000);
        EXPECT_EQ(countLines(r.err, "MOSK:"), 0) << r.err;
        // Every frame of the track was rendered: one per 1/8 pattern up to
        // the track's end (about 49 patterns).
        std::smatch m;
        ASSERT_TRUE(std::regex_search(r.out, m, std::regex("walked (\\d+) frames"))) << r.out;
        int frames = std::stoi(m[1]);
        EXPECT_EQ(frames, countLines(r.out, "frame at "));
        EXPECT_GT(frames, 8 * 45);
    }
}

}  // namespace
