// The production's image files: the shared list against the files the build
// wrote (decoded by the engine's own JPEG loader), the value ranges the
// opening scene relies on, and the generator's determinism and file rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>

#include "engine/jpeg.h"
#include "harness.h"
#include "production/image_list.h"
#include "tools/toolkit/files.h"

namespace {

const std::string sourceDir = VESSELS_SOURCE_DIR;

std::string generatorPath() {
    std::string exe = VESSELS_EXE;
    return exe.substr(0, exe.rfind('/')) + "/tools/images/imagegen";
}

std::string fileName(const std::string &path) { return path.substr(path.rfind('/') + 1); }

std::string readBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Decoded {
    unsigned char *rgb;
    int w, h;
    explicit Decoded(const std::string &path) { rgb = moskLoadJpeg(path.c_str(), &w, &h); }
    ~Decoded() { free(rgb); }
};

TEST(ImageList, NamesEveryFileOnceWithItsAlphaPartnersListed) {
    EXPECT_EQ(imageFileCount, 70);
    std::set<std::string> names;
    for (int i = 0; i < imageFileCount; i++) {
        const ImageFile &f = imageFiles[i];
        std::string p = f.path;
        EXPECT_EQ(p.rfind("data/", 0), 0u) << p;
        EXPECT_EQ(p.substr(p.size() - 4), ".jpg") << p;
        EXPECT_TRUE(names.insert(p).second) << "listed twice: " << p;
        if (f.alphaPath) {
            EXPECT_NE(findImageFile(f.alphaPath), nullptr)
                << "alpha of " << p << " not listed: " << f.alphaPath;
        }
        EXPECT_GT(std::string(f.role).size(), 0u) << p;
    }
    EXPECT_EQ(findImageFile("data/not_there.jpg"), nullptr);
}

TEST(ImageFiles, EveryListedFileDecodesAtItsListedSize) {
    for (int i = 0; i < imageFileCount; i++) {
        const ImageFile &f = imageFiles[i];
        Decoded d(sourceDir + "/" + f.path);
        EXPECT_EQ(d.w, f.width) << f.path;
        EXPECT_EQ(d.h, f.height) << f.path;
    }
}

TEST(ImageFiles, ColourAndAlphaImagesHaveEqualSizes) {
    int pairs = 0;
    for (int i = 0; i < imageFileCount; i++) {
        const ImageFile &f = imageFiles[i];
        if (!f.alphaPath) continue;
        Decoded colour(sourceDir + "/" + f.path), alpha(sourceDir + "/" + f.alphaPath);
        EXPECT_EQ(colour.w, alpha.w) << f.path << " / " << f.alphaPath;
        EXPECT_EQ(colour.h, alpha.h) << f.path << " / " << f.alphaPath;
        pairs++;
    }
    EXPECT_EQ(pairs, 13);
}

TEST(ImageFiles, BothSentinelSpellingsHoldTheSameBytes) {
    std::string a = readBytes(sourceDir + "/data/sentinel_tex_1024x1024.jpg");
    std::string b = readBytes(sourceDir + "/data/Sentinel_Tex_1024x1024.jpg");
    ASSERT_GT(a.size(), 1000u);
    EXPECT_TRUE(a == b);
}

TEST(ImageFiles, TextImageWeightedSumNeverWraps) {
    // The opening reads (r + g + b/3) mod 256; a sum of 256 or more would
    // turn an edge pixel into a bright particle.
    Decoded d(sourceDir + "/data/teksti.jpg");
    int maxSum = 0;
    long lit = 0;
    for (int i = 0; i < d.w * d.h; i++) {
        const unsigned char *p = d.rgb + i * 3;
        int sum = p[0] + p[1] + p[2] / 3;
        ASSERT_LT(sum, 256) << "pixel " << i % d.w << "," << i / d.w;
        maxSum = std::max(maxSum, sum);
        lit += sum > 96;
    }
    EXPECT_GT(maxSum, 150);          // the text is there and bright enough to see
    EXPECT_GT(lit, d.w * d.h / 50);  // and covers more than a few pixels
}

TEST(ImageFiles, TunnelImageIsMostlyDarkWithBrightDetail) {
    // Five summed copies >> 6 pick sprite rows 0..7; a mean grey above ~90
    // would saturate them at row 7.
    Decoded d(sourceDir + "/data/tunnel_texture.jpg");
    double sum = 0;
    int maxGrey = 0;
    for (int i = 0; i < d.w * d.h; i++) {
        int g = (d.rgb[i * 3] + d.rgb[i * 3 + 1] + d.rgb[i * 3 + 2]) / 3;
        sum += g;
        maxGrey = std::max(maxGrey, g);
    }
    EXPECT_LT(sum / (d.w * d.h), 90.0);
    EXPECT_GT(maxGrey, 150);
}

TEST(ImageFiles, SplashIsA24BitBmpOfTheDialogSize) {
    std::string b = readBytes(sourceDir + "/" + splashPath);
    ASSERT_GE(b.size(), 54u);
    auto u32 = [&](int at) {
        return unsigned((unsigned char)b[at]) | unsigned((unsigned char)b[at + 1]) << 8 |
               unsigned((unsigned char)b[at + 2]) << 16 | unsigned((unsigned char)b[at + 3]) << 24;
    };
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(u32(18), unsigned(splashWidth));
    EXPECT_EQ(u32(22), unsigned(splashHeight));
    EXPECT_EQ((unsigned char)b[28], 24);
    EXPECT_EQ(b.size(), 54u + splashHeight * ((splashWidth * 3 + 3) & ~3u));
}

class Generator : public ::testing::Test {
protected:
    ChildResult run(const std::vector<std::string> &args) {
        return runProgram(generatorPath(), args, 120);
    }
    std::vector<std::string> outputs() {
        std::vector<std::string> names;
        for (int i = 0; i < imageFileCount; i++) names.push_back(fileName(imageFiles[i].path));
        names.push_back(fileName(splashPath));
        return names;
    }
};

TEST_F(Generator, SameBytesWhateverTheThreadsAndKeepsOnlyUserFiles) {
    std::string a = makeTempDir(), b = makeTempDir();
    ChildResult ra = run({"--out", a, "--threads", "2"});
    ASSERT_EQ(ra.exitCode, 0) << ra.err;
    ChildResult rb = run({"--out", b, "--threads", "1"});
    ASSERT_EQ(rb.exitCode, 0) << rb.err;
    for (const std::string &n : outputs()) {
        std::string x = readBytes(a + "/" + n);
        ASSERT_GT(x.size(), 0u) << n;
        EXPECT_TRUE(x == readBytes(b + "/" + n)) << n << " differs between two runs";
    }

    // A file replaced by the user survives --keep-existing; files still as
    // the generator wrote them are rewritten.
    const std::string user = "not a picture the generator made";
    ASSERT_TRUE(writeFileAtomic(b + "/olay2.jpg", user));
    ChildResult keep = run({"--out", b, "--keep-existing"});
    ASSERT_EQ(keep.exitCode, 0) << keep.err;
    EXPECT_NE(keep.out.find("olay2.jpg"), std::string::npos) << keep.out;
    EXPECT_EQ(readBytes(b + "/olay2.jpg"), user);
    EXPECT_TRUE(readBytes(b + "/metal.jpg") == readBytes(a + "/metal.jpg"));

    // Without the option it regenerates everything, the user's file included.
    ChildResult again = run({"--out", b});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(readBytes(b + "/olay2.jpg") == readBytes(a + "/olay2.jpg"));
}

TEST_F(Generator, FailedWriteNamesThePathAndExitsWithOne) {
    std::string dir = makeTempDir();
    ASSERT_EQ(mkdir((dir + "/metal.jpg").c_str(), 0777), 0);  // a directory where a file must go
    ChildResult r = run({"--out", dir});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(dir + "/metal.jpg"), std::string::npos) << r.err;
}

}  // namespace
