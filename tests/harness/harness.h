// Test harness: a real window and GL context opened once per test binary
// through the shell's own start-up path, pixel read-back, and running the
// demo executable in a child process.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "production/director.h"

// Opens the window (640 x 480, windowed, 16:9 unless args say otherwise)
// the first time it is called; later calls do nothing. Extra arguments are
// demo options, e.g. {"--aspect", "4:3"}.
void harnessOpenWindow(const std::vector<std::string> &extraArgs = {});

// Fixture for tests that need a current GL context.
class GlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { harnessOpenWindow(); }
};

// Opens the window and runs the production's resource set-up, once per test
// binary; later calls do nothing.
void harnessSetupProduction();

// Fixture for tests that draw with the production's objects.
class ProductionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { harnessSetupProduction(); }
};

// The director's choice at DemoTime t with the overlay layer held back: the
// scene that owns t's stretch of the running order, with its arguments.
SceneChoice sceneChoiceAt(float t);

struct Rgba {
    uint8_t r, g, b, a;
};
// Reads back a rectangle of the back buffer (rows bottom-up, as GL gives them).
std::vector<Rgba> readPixels(int x, int y, int w, int h);
// Pixels of two equal-sized read-backs whose RGB differences sum to more
// than `threshold`.
long countDifferingPixels(const std::vector<Rgba> &a, const std::vector<Rgba> &b,
                          int threshold = 24);
// Mean colour of a rectangle of the back buffer, channels 0..255.
void meanColour(int x, int y, int w, int h, double out[4]);

// A picture file read back: RGBA, top row first.
struct Picture {
    int w = 0, h = 0;
    std::vector<Rgba> px;
    const Rgba &at(int x, int y) const { return px[(size_t)y * w + x]; }
};
// Reads a PNG file; false when it is missing or not a PNG.
bool readPng(const std::string &path, Picture *picture);
// The whole file as bytes; empty when it cannot be read.
std::string slurp(const std::string &path);

// One mip level of a 2-D texture, read back as RGBA bytes (row 0 first).
struct TexLevel {
    int w, h;
    std::vector<unsigned char> px;
    const unsigned char *at(int x, int y) const { return &px[((size_t)y * w + x) * 4]; }
};
TexLevel readTextureLevel(unsigned int glName, int level);

struct ChildResult {
    int exitCode;  // -1 when killed by a signal or timed out
    bool timedOut;
    std::string out, err;
    long peakRssMb;  // the child's peak resident memory
};
// Runs build/vessels with args (from the repository root), stdin closed,
// killed after timeoutSeconds. A memoryLimitMb above 0 caps the child's
// address space (RLIMIT_AS), so that a runaway allocation fails inside the
// child instead of exhausting the machine.
ChildResult runVessels(const std::vector<std::string> &args, double timeoutSeconds = 60,
                       const std::string &workDir = VESSELS_SOURCE_DIR, long memoryLimitMb = 0);
// Expects each argument list to be refused as a usage error: exit code 2 and
// the usage text on stderr.
void expectUsageErrors(const std::vector<std::vector<std::string>> &argLists);
// Runs any program the same way.
ChildResult runProgram(const std::string &path, const std::vector<std::string> &args,
                       double timeoutSeconds = 60, const std::string &workDir = VESSELS_SOURCE_DIR,
                       long memoryLimitMb = 0);

// A fresh empty directory under the system temp directory. The test program
// removes it as it exits if every test passed, and keeps it after a failure.
std::string makeTempDir();

// One md5 a line per frame of a video, as ffmpeg decodes it; expects
// ffmpeg to succeed.
std::string videoFrameHashes(const std::string &video);
