// Texture constructors and the JPEG decoder, with fixtures written through
// libjpeg; the loader's bad-input reports in a child process.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/runstate.h"
#include "engine/mosk.h"
#include "harness.h"
#include "jpegfixture.h"
#include "shell/loop.h"
#include "shell/options.h"
#include "shell/run.h"
#include "tools/toolkit/files.h"

namespace {

// The function-local static makes the directory on the first call and hands the same path to every
// later one, so all tests share it. Fixture names therefore have to differ between tests, and
// nothing.jpg and noalpha.jpg must not be written by any of them.
std::string fixtureDir() {
    static std::string dir = makeTempDir();
    return dir;
}
std::string fixture(const char *name) { return fixtureDir() + "/" + name; }

TexLevel readLevel(const Texture *t, int level) { return readTextureLevel(t->glName, level); }

// The tolerance covers the colour channels alone, because JPEG is lossy. Alpha does not come from
// the colour image's compression, so it is compared exactly. EXPECT rather than ASSERT lets one
// call report all four channels.
void expectTexel(const unsigned char *p, int r, int g, int b, int a, int tol, const char *where) {
    EXPECT_NEAR(p[0], r, tol) << where;
    EXPECT_NEAR(p[1], g, tol) << where;
    EXPECT_NEAR(p[2], b, tol) << where;
    EXPECT_EQ(p[3], a) << where;
}

class Textures : public GlTest {
protected:
    // GL keeps an error flag until it is read, so a bad call anywhere in the test body shows up
    // here, after the test's own checks.
    void TearDown() override { EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR); }
};

TEST_F(Textures, PadsToPowersOfTwoWithOpaqueWhiteAndScalesToTheUsedArea) {
    // Top half red, bottom half blue: the first file row is texture row 0.
    std::string path = fixture("wide.jpg");
    // The colour edge at y = 180 lies far from the sampled texels, so compression artefacts around
    // it cannot push them outside the tolerance of 4.
    ASSERT_TRUE(writeJpeg(path, 640, 360, 3, [](int, int y, unsigned char *o) {
        o[0] = y < 180 ? 220 : 10;
        o[1] = 30;
        o[2] = y < 180 ? 10 : 200;
    }));
    // loadSteps is shared by the whole process, so the test measures the change and not the value.
    int stepsBefore = loadSteps;
    Texture *t = moskLoadTexture(path.c_str(), nullptr, nullptr, 2.0f, 1.0f, 0.5f,
                                 TexNoMipmap | TexClamp | BlendAdd);
    EXPECT_EQ(loadSteps, stepsBefore + 1);
    EXPECT_EQ(t->width, 1024);
    EXPECT_EQ(t->height, 512);
    // 640 of 1024 columns are used, 640 / 1024 = 0.625, times the caller's 2. In T it is 360 / 512
    // = 0.703125 times 1. R has no padding and passes through as 0.5.
    EXPECT_FLOAT_EQ(t->scaleS, 0.625f * 2);
    EXPECT_FLOAT_EQ(t->scaleT, 0.703125f);
    EXPECT_FLOAT_EQ(t->scaleR, 0.5f);
    EXPECT_EQ(t->flags, (uint32_t)TexNoMipmap);  // other option bits are not stored

    TexLevel img = readLevel(t, 0);
    ASSERT_EQ(img.w, 1024);
    ASSERT_EQ(img.h, 512);
    expectTexel(img.at(20, 20), 220, 30, 10, 255, 4, "top of image");
    expectTexel(img.at(620, 340), 10, 30, 200, 255, 4, "bottom of image");
    expectTexel(img.at(639, 359), 10, 30, 200, 255, 4, "last image texel");
    // Column 640 is the first one past the image. Tolerance 0 is possible because padding does not
    // pass through the JPEG codec, and it shows that the neighbouring image colour does not bleed
    // in.
    expectTexel(img.at(640, 0), 255, 255, 255, 255, 0, "right padding");
    expectTexel(img.at(0, 360), 255, 255, 255, 255, 0, "bottom padding");
    expectTexel(img.at(1023, 511), 255, 255, 255, 255, 0, "far corner");
    EXPECT_EQ(readLevel(t, 1).w, 0) << "TexNoMipmap uploads level 0 only";

    // Without TexNoMipmap the whole chain is there.
    Texture *m = moskLoadTexture(path.c_str(), nullptr, nullptr, 1, 1, 1, 0);
    EXPECT_EQ(m->flags, 0u);
    // 1024 >> 10 = 1, so level 10 is the last of the chain for this width; finding it means the
    // levels go all the way down.
    EXPECT_EQ(readLevel(m, 10).w, 1);
}

TEST_F(Textures, RepeatedLoadsShareTexelsUntilTheFileIsRewritten) {
    std::string path = fixture("shared.jpg");
    // Both versions have the same name and the same 48x40 size and differ in red and blue alone,
    // so a rewrite cannot be told from the path or the dimensions. The image pads to 64x64, which
    // gives the factors 48 / 64 = 0.75 and 40 / 64 = 0.625 below.
    auto solid = [&](unsigned char r, unsigned char b) {
        return writeJpeg(path, 48, 40, 3, [r, b](int, int, unsigned char *o) {
            o[0] = r;
            o[1] = 40;
            o[2] = b;
        });
    };
    ASSERT_TRUE(solid(230, 20));
    int stepsBefore = loadSteps;
    Texture *first = moskLoadTexture(path.c_str(), nullptr, nullptr, 1, 1, 1, 0);
    // Scales and BlendAdd do not change the texels, so this load may share the GL texture of the
    // first. A negative scale mirrors the coordinates: -1 * 0.625 = -0.625.
    Texture *flipped = moskLoadTexture(path.c_str(), nullptr, nullptr, 2, -1, 1, BlendAdd);
    EXPECT_EQ(loadSteps, stepsBefore + 2) << "every load is a loading step";
    EXPECT_EQ(flipped->glName, first->glName);
    EXPECT_NE(flipped, first) << "each load keeps its own record";
    EXPECT_FLOAT_EQ(flipped->scaleS, 2 * 0.75f);
    EXPECT_FLOAT_EQ(flipped->scaleT, -0.625f);
    // The first record is checked after the second load, since sharing the GL name must not let
    // one caller's scales overwrite another's.
    EXPECT_FLOAT_EQ(first->scaleT, 0.625f);

    // Other texels: another upload, an alpha file, a recolouring.
    Texture *single = moskLoadTexture(path.c_str(), nullptr, nullptr, 1, 1, 1, TexNoMipmap);
    // The same file serves as colour and alpha, so the path alone is not enough to identify the
    // texels; the alpha source has to count too.
    Texture *alpha = moskLoadTexture(path.c_str(), path.c_str(), nullptr, 1, 1, 1, 0);
    Texture *grey = moskLoadTexture(
        path.c_str(), nullptr, [](uint32_t p) { return p | 0xffu; }, 1, 1, 1, 0);
    // Each of the three is compared with the first load, not with the others.
    for (const Texture *t : {single, alpha, grey}) EXPECT_NE(t->glName, first->glName);

    // The same name written again holds another picture.
    ASSERT_TRUE(solid(20, 230));
    Texture *rewritten = moskLoadTexture(path.c_str(), nullptr, nullptr, 1, 1, 1, 0);
    // This has to stop the test on failure: with one shared name the two reads below would see the
    // same texels and could not both match.
    ASSERT_NE(rewritten->glName, first->glName);
    expectTexel(readLevel(rewritten, 0).at(10, 10), 20, 40, 230, 255, 4, "rewritten file");
    // The older texture must keep its texels, because records handed out before the rewrite still
    // refer to it.
    expectTexel(readLevel(first, 0).at(10, 10), 230, 40, 20, 255, 4, "first load");
}

TEST_F(Textures, AlphaComesFromTheAlphaImagesRedChannel) {
    std::string path = fixture("ramp.jpg");
    // The ramps stay inside a byte: 63 * 4 = 252 for red and green, and blue falls from 255 to 255
    // - 126 = 129. Red differs from column to column, so alpha taken from the wrong place or
    // channel would show.
    ASSERT_TRUE(writeJpeg(path, 64, 64, 3, [](int x, int y, unsigned char *o) {
        o[0] = (unsigned char)(x * 4);
        o[1] = (unsigned char)(y * 4);
        o[2] = 255 - (unsigned char)(x * 2);
    }));
    // With one file in both roles the decoded red and the alpha come from identical data, so they
    // can be compared exactly in spite of the lossy format. 64x64 is already a power of two, which
    // leaves no padding to skip.
    Texture *t = moskLoadTexture(path.c_str(), path.c_str(), nullptr, 1, 1, 1, TexNoMipmap);
    TexLevel img = readLevel(t, 0);
    int checked = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++, checked++) ASSERT_EQ(img.at(x, y)[3], img.at(x, y)[0]);
    // The count proves that the loops visited all 4096 texels and did not pass by doing nothing.
    EXPECT_EQ(checked, 64 * 64);

    // Alpha only: the colour is white, the alpha the image's red.
    Texture *a = moskLoadTexture(nullptr, path.c_str(), nullptr, 1, 1, 1, TexNoMipmap);
    TexLevel aimg = readLevel(a, 0);
    // The expected alpha is the decoded red from the first texture, not the 40 written to the
    // file, so no tolerance is needed.
    expectTexel(aimg.at(10, 5), 255, 255, 255, img.at(10, 5)[0], 0, "alpha-only texture");
}

// Sends the pixels through the callback path without changing them, so any difference from a load
// without a callback comes from packing or unpacking.
uint32_t identity(uint32_t v) { return v; }
// Swaps red and blue and sets alpha 7: shows the packing order.
uint32_t swapRedBlue(uint32_t v) {
    // Red sits in the low byte, then green, blue and alpha. For example 0xFF640810 (red 0x10,
    // green 0x08, blue 0x64) becomes 0x07100864.
    return ((v >> 16) & 255) | (v & 0xFF00) | ((v & 255) << 16) | 7u << 24;
}

TEST_F(Textures, RecolourCallbackSeesAndReturnsPackedPixels) {
    std::string path = fixture("colour.jpg");
    ASSERT_TRUE(writeJpeg(path, 32, 16, 3, [](int x, int y, unsigned char *o) {
        o[0] = (unsigned char)(x * 8);
        o[1] = (unsigned char)(y * 16);
        o[2] = 100;
    }));
    TexLevel plain =
        readLevel(moskLoadTexture(path.c_str(), nullptr, nullptr, 1, 1, 1, TexNoMipmap), 0);
    TexLevel same =
        readLevel(moskLoadTexture(path.c_str(), nullptr, identity, 1, 1, 1, TexNoMipmap), 0);
    // Compares the whole pixel vectors, alpha included, in one step.
    EXPECT_EQ(plain.px, same.px);
    TexLevel swapped =
        readLevel(moskLoadTexture(path.c_str(), nullptr, swapRedBlue, 1, 1, 1, TexNoMipmap), 0);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 32; x++) {
            // The swapped texels are held against the decoded plain ones and not against the
            // formulas above, which removes the compression error and allows exact comparison.
            const unsigned char *p = plain.at(x, y), *s = swapped.at(x, y);
            ASSERT_EQ(s[0], p[2]);
            ASSERT_EQ(s[1], p[1]);
            ASSERT_EQ(s[2], p[0]);
            ASSERT_EQ(s[3], 7);
        }
}

TEST_F(Textures, GreyscaleJpegIsExpandedToRgb) {
    std::string path = fixture("grey.jpg");
    // The step at x = 8 falls on a JPEG block boundary, so each 8x8 block is flat and survives
    // compression within the tolerance of 3.
    ASSERT_TRUE(
        writeJpeg(path, 16, 8, 1, [](int x, int, unsigned char *o) { o[0] = x < 8 ? 40 : 200; }));
    int w = 0, h = 0;
    // The decoder returns the bare picture, three bytes per pixel with no padding to a power of
    // two, in a buffer that the caller releases with free().
    unsigned char *rgb = moskLoadJpeg(path.c_str(), &w, &h);
    ASSERT_EQ(w, 16);
    ASSERT_EQ(h, 8);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 16; x++) {
            // Rows follow each other without gaps: pixel (8, 1) starts at byte (1 * 16 + 8) * 3 =
            // 72.
            const unsigned char *p = rgb + (y * 16 + x) * 3;
            EXPECT_NEAR(p[0], x < 8 ? 40 : 200, 3);
            EXPECT_EQ(p[0], p[1]);
            EXPECT_EQ(p[0], p[2]);
        }
    free(rgb);
}

TEST_F(Textures, NoiseAndSolidTextures) {
    // Two generator steps per texel: grey from moskRand, alpha from moskRandFloat.
    moskTestResetRandom();
    // The states fit s * 69069 + 1 modulo 2^32, starting from 0. Both are tiny against 2^32, so
    // grey and alpha come out as 0.
    TexLevel one = readLevel(moskNoiseTexture(1, 1, TexNoMipmap), 0);
    expectTexel(one.at(0, 0), 0, 0, 0, 0, 0, "states 1 and 69070");
    // The first texture has moved the generator on by two steps. Without a second reset the states
    // named below would not line up.
    moskTestResetRandom();
    Texture *n = moskNoiseTexture(2, 1, TexNoMipmap | TexClamp);
    EXPECT_EQ(n->flags, (uint32_t)TexNoMipmap);
    EXPECT_FLOAT_EQ(n->scaleS, 1.0f);
    // States 475628535 (3628 & 255 = 44) and 3277404108 (0.763 x 255 = 194).
    expectTexel(readLevel(n, 0).at(1, 0), 44, 44, 44, 194, 0, "second texel");
    // Two texels take four steps, so the generator must stand exactly at the fourth state; an
    // extra draw per texture or row would show here.
    EXPECT_EQ(randState, 3277404108u);

    // Out-of-range components are cut to their low byte: 300 & 255 = 44 and -1 & 255 = 255. The
    // scales pass through as given, and of the flags BlendAlpha is dropped while the other two are
    // stored.
    Texture *s =
        moskSolidTexture(4, 2, 10, 20, 300, -1, 0.5f, 2, 3, TexCubeMap | TexNoMipmap | BlendAlpha);
    EXPECT_EQ(s->flags, (uint32_t)(TexCubeMap | TexNoMipmap));
    EXPECT_EQ(s->width, 4);
    EXPECT_FLOAT_EQ(s->scaleT, 2.0f);
    expectTexel(readLevel(s, 0).at(3, 1), 10, 20, 300 & 255, 255, 0, "low bytes used");

    // The base texture made at start-up.
    ASSERT_NE(whiteTexture, nullptr);
    EXPECT_EQ(whiteTexture->flags, (uint32_t)TexNoMipmap);
    expectTexel(readLevel(whiteTexture, 0).at(0, 0), 255, 255, 255, 255, 0, "whiteTexture");
}

TEST_F(Textures, ScreenTextureCoversThePicture) {
    ASSERT_NE(screenTexture, nullptr);
    EXPECT_EQ(screenTexture->width, screenInfo.pow2Width);
    EXPECT_EQ(screenTexture->height, screenInfo.pow2Height);
    // This record does keep TexClamp, unlike those made by moskLoadTexture and moskNoiseTexture.
    EXPECT_EQ(screenTexture->flags, (uint32_t)(TexClamp | TexNoMipmap));
    EXPECT_FLOAT_EQ(screenTexture->scaleS, (float)screenInfo.width / screenInfo.pow2Width);
    EXPECT_EQ(moskScreenFormat(), (unsigned)GL_RGBA8);  // the window has alpha bits
    TexLevel img = readLevel(screenTexture, 0);
    bool allZero = true;
    // Folding all bytes into one flag gives a single failure instead of one for each byte of a
    // screen-sized texture.
    for (unsigned char b : img.px) allZero = allZero && b == 0;
    EXPECT_TRUE(allZero);
}

TEST_F(Textures, UpdateTextureBoxFiltersItsLevels) {
    // Flags 0 asks for mip levels, so a 2x2 texture has levels 0 and 1, and an update has to
    // replace both.
    Texture *t = moskSolidTexture(2, 2, 0, 0, 0, 0, 1, 1, 1, 0);
    // Four RGBA texels, row by row. The red sum 7 gives (7 + 2) >> 2 = 2 where plain truncation
    // would give 1, and the alpha sum 510 gives 128 instead of 127, so a missing rounding term is
    // caught.
    unsigned char px[16] = {0, 10, 200, 255, 1, 20, 200, 255, 2, 30, 200, 0, 4, 41, 201, 0};
    moskUpdateTexture(t, px);
    expectTexel(readLevel(t, 0).at(1, 1), 4, 41, 201, 0, 0, "level 0");
    // (sum + 2) >> 2 per channel.
    expectTexel(readLevel(t, 1).at(0, 0), (7 + 2) >> 2, (101 + 2) >> 2, (801 + 2) >> 2,
                (510 + 2) >> 2, 0, "level 1");
}

// Bad input: every case a fatal report naming the file, exit code 1, in a
// child with a 1 GB address space that stays far below it.
struct BadInput {
    const char *name;
    // The colour file and then the alpha file, with "-" for none, and optionally "atlas" to go
    // through the blur atlas. A leading "data" instead takes one file and decodes it without
    // making a texture.
    std::vector<std::string> probeArgs;
    // Each string has to appear somewhere in the error output; their order is not checked.
    std::vector<std::string> mustSay;
};

void expectFatal(const BadInput &c) {
    // The 60 bounds the child's run time, so a loader that hangs fails the case instead of
    // blocking the suite. 1024 is the address space limit in megabytes.
    ChildResult r = runProgram(JPEG_PROBE_EXE, c.probeArgs, 60, VESSELS_SOURCE_DIR, 1024);
    EXPECT_FALSE(r.timedOut) << c.name;
    EXPECT_EQ(r.exitCode, 1) << c.name << "\n" << r.err;
    // A successful run prints the size, such as 64x64, so an x on standard output means the image
    // was accepted.
    EXPECT_EQ(r.out.find("x"), std::string::npos) << c.name << ": loaded anyway";
    // rfind with position 0 can match at the very start alone, which makes this a starts-with
    // test: nothing may be printed ahead of the report.
    EXPECT_EQ(r.err.rfind("MOSK: ", 0), 0u) << c.name << ": " << r.err;
    for (const std::string &s : c.mustSay)
        EXPECT_NE(r.err.find(s), std::string::npos) << c.name << ": expected \"" << s << "\" in\n"
                                                    << r.err;
    EXPECT_LT(r.peakRssMb, 300) << c.name;
}

TEST(TextureLoaderBadInput, ReportsTheFileAndTheProblemAndExits) {
    std::string dir = fixtureDir();
    std::string good = dir + "/good.jpg", small = dir + "/small.jpg", cmyk = dir + "/cmyk.jpg",
                truncated = dir + "/truncated.jpg", corrupt = dir + "/corrupt.jpg",
                empty = dir + "/empty.jpg";
    ASSERT_TRUE(writeJpeg(good, 64, 64, 3, flatRgb(90, 120, 150)));
    // Differs from good.jpg in width alone, so the pair is valid file by file and fails just on
    // the size comparison.
    ASSERT_TRUE(writeJpeg(small, 32, 64, 3, flatRgb(90, 120, 150)));
    ASSERT_TRUE(writeJpeg(cmyk, 16, 16, 4,
                          [](int, int, unsigned char *o) { o[0] = o[1] = o[2] = o[3] = 100; }));
    // Truncated: the header survives, the scan data is cut in half.
    FILE *in = fopen(good.c_str(), "rb");
    std::vector<unsigned char> bytes(100000);
    // fread returns the number of bytes read, and the buffer shrinks to it. The 100000 bytes are
    // ample for a flat 64x64 picture.
    bytes.resize(fread(bytes.data(), 1, bytes.size(), in));
    fclose(in);
    // libjpeg treats a premature end as a warning and fills in the rest, so the expected exit code
    // 1 requires the loader to make that warning fatal.
    ASSERT_TRUE(writeFileAtomic(truncated, bytes.data(), bytes.size() / 2));
    ASSERT_TRUE(writeFileAtomic(corrupt, std::string("this is not a JPEG file at all")));
    ASSERT_TRUE(writeFileAtomic(empty, std::string()));

    const BadInput cases[] = {
        {"missing", {dir + "/nothing.jpg", "-"}, {dir + "/nothing.jpg not found"}},
        {"missing alpha", {good, dir + "/noalpha.jpg"}, {dir + "/noalpha.jpg not found"}},
        {"truncated", {truncated, "-"}, {truncated + ": ", "Premature end"}},
        {"not a jpeg", {corrupt, "-"}, {corrupt + ": ", "Not a JPEG file"}},
        {"empty", {empty, "-"}, {empty + ": ", "Empty input file"}},
        {"cmyk", {cmyk, "-"}, {cmyk + ": ", "colour layout"}},
        {"alpha size differs", {small, good}, {good, small, "64x64", "32x64"}},
        {"both null", {"-", "-"}, {"MOSK: stoopid"}},
        // The blur atlas reads files through the same checks.
        {"atlas of a truncated file", {truncated, "-", "atlas"}, {truncated + ": "}},
    };
    for (const BadInput &c : cases) expectFatal(c);
    // And a good file loads.
    ChildResult r = runProgram(JPEG_PROBE_EXE, {good, good}, 60);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "64x64\n");
}

// Sizes are checked from the header, before any pixel memory is taken, and
// each report says which way the image is wrong.
TEST(TextureLoaderBadInput, SizesOutsideTheLimitsAreRefusedWithTheRightReason) {
    // This is a plain TEST without the GlTest fixture, so the window has to be opened here before
    // the GL can be asked for its limit. The expected messages carry that limit, so the child must
    // see the same one.
    harnessOpenWindow();
    const int maxSide = moskMaxTextureSide();
    ASSERT_GE(maxSide, 2048);
    std::string dir = fixtureDir();
    std::string one = dir + "/one.jpg", line = dir + "/line.jpg", claim = dir + "/claim.jpg",
                glWide = dir + "/glwide.jpg", atlasWide = dir + "/atlaswide.jpg";
    ASSERT_TRUE(writeJpeg(one, 1, 1, 3, flatRgb(1, 2, 3)));
    ASSERT_TRUE(writeJpeg(line, 128, 1, 3, flatRgb(1, 2, 3)));
    // A few hundred bytes of arithmetic-coded data whose header claims
    // 65040 x 15248: libjpeg would fill the picture in and say nothing.
    ASSERT_TRUE(writeArithmeticJpeg(claim, 16, 16));
    // 65040 * 15248 = 991729920 pixels, far above the 16777216 allowed, while the file itself
    // stays tiny.
    ASSERT_TRUE(claimJpegSize(claim, 65040, 15248));
    // Valid pictures one pixel wider than the GL (or, doubled, the atlas) takes.
    ASSERT_TRUE(writeJpeg(glWide, maxSide + 1, 2, 3, flatRgb(1, 2, 3), 50));
    // The atlas doubles each side, so half the limit plus one is already too wide: for a limit of
    // 16384, 8193 * 2 = 16386. A height of 2 keeps the short side out of the too-small check.
    ASSERT_TRUE(writeJpeg(atlasWide, maxSide / 2 + 1, 2, 3, flatRgb(1, 2, 3), 50));
    const std::string most = " at most " + std::to_string(maxSide);
    // Textures are limited by side length, plain data by pixel count, so the same oversized file
    // gives a different report in each mode.
    const BadInput cases[] = {
        {"1x1", {one, "-"}, {one + ": image of 1x1 is too small for a texture (each side needs"}},
        {"1x1 alpha", {"-", one}, {one + ": image of 1x1 is too small for a texture"}},
        {"128x1", {line, "-"}, {line + ": image of 128x1 is too small for a texture"}},
        {"claims 65040x15248",
         {claim, "-"},
         {claim + ": image of 65040x15248 is too large for a texture:" + most + " pixels a side"}},
        {"claims 65040x15248, as data",
         {"data", claim},
         {claim + ": image of 65040x15248 is too large: 991729920 pixels, where an image may have "
                  "at most 16777216"}},
        {"wider than the GL takes",
         {glWide, "-"},
         {glWide + ": image of " + std::to_string(maxSide + 1) +
          "x2 is too large for a texture:" + most + " pixels a side"}},
        {"atlas wider than the GL takes",
         {atlasWide, "-", "atlas"},
         {atlasWide + ": image of " + std::to_string(maxSide / 2 + 1) +
          "x2 is too large for a blur atlas (its texture doubles each side): at most " +
          std::to_string(maxSide / 2) + " pixels a side"}},
    };
    for (const BadInput &c : cases) expectFatal(c);
    // Just inside the limits both load (the picture itself is tiny).
    ChildResult r = runProgram(JPEG_PROBE_EXE, {line, "-", "atlas"}, 60);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The file refused above as a plain texture passes here, because doubling turns 128x1 into
    // 256x2 and both sides then suffice.
    EXPECT_EQ(r.out, "256x2\n");
    r = runProgram(JPEG_PROBE_EXE, {"data", one}, 60);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The minimum side applies to textures; decoding as data accepts a single pixel.
    EXPECT_EQ(r.out, "1x1\n");
}

// What the heap or the GL refuses is a report naming the file, never a
// null pointer used or a texture silently missing.
TEST(TextureLoaderBadInput, RefusedMemoryAndRefusedUploadsAreReported) {
    std::string image = fixture("big.jpg");
    // 2048 * 2048 = 4194304 pixels is within the limit of 16777216, so the size checks pass and
    // the failure has to come from memory. The RGB data alone takes 12582912 bytes.
    ASSERT_TRUE(writeJpeg(image, 2048, 2048, 3, flatRgb(1, 2, 3), 50));
    ChildResult r = runProgram(JPEG_PROBE_EXE, {"tight", image}, 60);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err.rfind("MOSK: " + image + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("memory"), std::string::npos) << r.err;

    r = runProgram(JPEG_PROBE_EXE, {"refused"}, 60);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    // The match stops before the name of what was refused, so the test does not depend on that
    // wording.
    EXPECT_NE(r.err.find("MOSK: refused.jpg: the GL refused the "), std::string::npos) << r.err;
}

}  // namespace
