// The data tools' kit: the atomic file writer, the JPEG encoder's refusals,
// and how a tool fails (one prefixed line on stderr, exit code 1).
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"
#include "tools/toolkit/files.h"
#include "tools/toolkit/jpeg.h"

namespace {

// Sorted, because readdir gives no fixed order and the tests compare whole lists. Names starting
// with a dot are skipped, "." and ".." among them. A folder that cannot be opened gives an empty
// list too.
std::vector<std::string> entries(const std::string &dir) {
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (!d) return names;
    while (dirent *e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Binary mode keeps the bytes as stored. A missing file reads as an empty string, so callers check
// the size or the text.
std::string contents(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(WriteFileAtomic, ReplacesTheWholeFileAndLeavesNoTemporaryBehind) {
    std::string dir = makeTempDir(), path = dir + "/table.sync";
    // The first version is 22 bytes and the second 8, so a write over the old bytes without
    // truncation would show up as a wrong size.
    ASSERT_TRUE(writeFileAtomic(path, std::string("a longer first version")));
    ASSERT_TRUE(writeFileAtomic(path, std::vector<float>{1.0f, 2.0f}));
    std::string bytes = contents(path);
    // Fatal on mismatch, because the next check reads the second float straight from these bytes.
    ASSERT_EQ(bytes.size(), 2 * sizeof(float));
    EXPECT_EQ(reinterpret_cast<const float *>(bytes.data())[1], 2.0f);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"table.sync"});
    struct stat st;
    // A temporary made with mode 0600, as mkstemp does, would keep that mode through a rename and
    // fail the check below.
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IROTH) << "written files stay readable by everyone (umask aside)";
}

TEST(WriteFileAtomic, FailureSaysWhyAndLeavesTheFolderAsItWas) {
    std::string dir = makeTempDir();
    ASSERT_EQ(mkdir((dir + "/metal.jpg").c_str(), 0777), 0);  // a folder where the file goes
    struct Case {
        std::string path, reason;
    } cases[] = {{dir + "/metal.jpg", "Is a directory"},
                 {dir + "/missing/metal.jpg", "No such file or directory"}};
    // The reasons are compared whole, so the error must be the bare system text without a path or
    // prefix.
    for (const Case &c : cases) {
        std::string error;
        EXPECT_FALSE(writeFileAtomic(c.path, std::string("bytes"), &error)) << c.path;
        EXPECT_EQ(error, c.reason) << c.path;
    }
    // Both the parent and the folder in the file's place are listed, since a stray temporary could
    // be left in either.
    EXPECT_EQ(entries(dir), std::vector<std::string>{"metal.jpg"});
    EXPECT_TRUE(entries(dir + "/metal.jpg").empty());
}

TEST(EncodeJpeg, RefusesWhatLibjpegCannotWriteWithAReason) {
    // 256 bytes are enough for 8 x 8 pixels at four components. The output starts with one byte in
    // it, so the first refusal has to clear it to pass.
    std::vector<unsigned char> pixels(4 * 8 * 8, 128), out = {1};
    struct Case {
        int w, h, components, quality;
        const char *says;
    } cases[] = {{0, 8, 3, 90, "size"},
                 {8, 70000, 3, 90, "size"},
                 {8, 8, 2, 90, "components"},
                 {8, 8, 3, 0, "quality"},
                 {8, 8, 3, 101, "quality"}};
    // 70000 is beyond the 16-bit dimensions of a JPEG, and the buffer holds nowhere near that many
    // rows, so the refusal must come before pixels are read.
    for (const Case &c : cases) {
        std::string error;
        EXPECT_FALSE(encodeJpeg(pixels.data(), c.w, c.h, c.components, c.quality, &out, &error));
        EXPECT_TRUE(out.empty());
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    // The accepted component counts also run without an error pointer, which is optional.
    for (int components : {1, 3, 4}) {
        EXPECT_TRUE(encodeJpeg(pixels.data(), 8, 8, components, 90, &out)) << components;
        ASSERT_GT(out.size(), 2u);
        EXPECT_TRUE(out[0] == 0xFF && out[1] == 0xD8) << "starts with a JPEG marker";
    }
}

// A generator that cannot write reports through the kit: one line that
// starts with the tool's name and names the file, exit code 1, no engine
// report.
TEST(ToolFail, NamesTheToolAndThePathAndExitsWithOne) {
    std::string dir = makeTempDir() + "/missing/models";  // modelgen makes only the last folder
    ChildResult r = runProgram(MODELGEN_EXE, {dir}, 60);
    EXPECT_EQ(r.exitCode, 1);
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(r.err.rfind("modelgen: cannot write " + dir + "/", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(": No such file or directory\n"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.find("MOSK"), std::string::npos) << r.err;
}

}  // namespace
