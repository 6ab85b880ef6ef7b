// Mip-map builder and blur atlas: kernel values, level sizes and contents
// read back from the uploaded textures.
#include <cmath>
#include <vector>

#include "base/runstate.h"
#include "base/scratch.h"
#include "engine/mosk.h"
#include "harness.h"
#include "jpegfixture.h"
#include "shell/loop.h"
#include "shell/options.h"
#include "shell/run.h"

namespace {

TexLevel readLevel(const Texture *t, int level) { return readTextureLevel(t->glName, level); }

// A texture built by moskBuildMipmaps from the given texels.
Texture *mipmapped(int w, int h, std::vector<unsigned char> px) {
    Texture *t = moskSolidTexture(w, h, 0, 0, 0, 0, 1, 1, 1, TexNoMipmap);
    glBindTexture(GL_TEXTURE_2D, t->glName);
    moskBuildMipmaps(w, h, px.data());
    return t;
}

class TexFilters : public GlTest {
protected:
    void TearDown() override {
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        EXPECT_EQ(moskTempUsed(), 0u) << "scratch released";
    }
};

TEST_F(TexFilters, MipKernelIsTheNormalisedWindowedSinc) {
    mipmapped(2, 2, std::vector<unsigned char>(16, 7));
    const double half[8] = {-0.00039, 0.00059,  0.01286, 0.00405,
                            -0.05212, -0.04112, 0.16341, 0.41273};
    double sum = 0;
    for (int i = 0; i < 16; i++) {
        EXPECT_NEAR(mipKernel[i], half[i < 8 ? i : 15 - i], 0.000006) << i;
        sum += mipKernel[i];
    }
    EXPECT_NEAR(sum, 1.0, 1e-6);
}

TEST_F(TexFilters, LevelSizesAndTheCentredReduction) {
    Texture *one = mipmapped(1, 1, {10, 20, 30, 40});
    EXPECT_EQ(readLevel(one, 0).w, 1);
    EXPECT_EQ(readLevel(one, 1).w, 0) << "a 1x1 texture has level 0 only";

    // 4 x 1, an impulse at x = 1 (colour red and alpha): only horizontal passes.
    // Output x' takes input x with weight k[2x' + 8 - x].
    std::vector<unsigned char> px(16, 0);
    px[4 + 0] = 255;
    px[4 + 3] = 255;
    Texture *row = mipmapped(4, 1, px);
    TexLevel l1 = readLevel(row, 1), l2 = readLevel(row, 2);
    ASSERT_EQ(l1.w, 2);
    ASSERT_EQ(l1.h, 1);
    ASSERT_EQ(l2.w, 1);
    EXPECT_EQ(readLevel(row, 3).w, 0);
    EXPECT_EQ(l1.at(0, 0)[3], (int)(0.41273 * 255.9));             // k[7]
    EXPECT_EQ(l1.at(1, 0)[3], (int)(0.16341 * 255.9));             // k[9]
    EXPECT_EQ(l1.at(0, 0)[0], (int)(std::sqrt(0.41273) * 255.9));  // squared values
    EXPECT_EQ(l1.at(1, 0)[0], (int)(std::sqrt(0.16341) * 255.9));
    EXPECT_EQ(l1.at(0, 0)[1], 0);
    // 1 x 1 from (105, 41): k[8] x 105 + k[7] x 41.
    EXPECT_EQ(l2.at(0, 0)[3], (int)(0.41273 * (105 + 41) / 255 * 255.9));
}

TEST_F(TexFilters, UniformGreyKeepsItsValueInsideAndDarkensAtTheRim) {
    // Built through the solid-colour constructor, as the production does.
    Texture *t = moskSolidTexture(64, 64, 128, 128, 128, 255, 1, 1, 1, 0);
    TexLevel l0 = readLevel(t, 0), l1 = readLevel(t, 1), l2 = readLevel(t, 2);
    ASSERT_EQ(l1.w, 32);
    ASSERT_EQ(l2.w, 16);
    EXPECT_EQ(readLevel(t, 6).w, 1);
    EXPECT_EQ(l0.at(0, 0)[0], 128);
    // Interiors: texels whose 16 taps all fall on exact texels of the level above.
    for (int y = 4; y <= 27; y++)
        for (int x = 4; x <= 27; x++) {
            ASSERT_EQ(l1.at(x, y)[0], 128) << x << "," << y;
            ASSERT_EQ(l1.at(x, y)[3], 255) << x << "," << y;
        }
    for (int y = 6; y <= 9; y++)
        for (int x = 6; x <= 9; x++) ASSERT_EQ(l2.at(x, y)[2], 128) << x << "," << y;
    // Outermost texels lose the taps beyond the image (no renormalisation).
    EXPECT_LT(l1.at(0, 16)[0], 125);
    EXPECT_LT(l1.at(31, 16)[0], 125);
    EXPECT_LT(l1.at(0, 0)[0], l1.at(0, 16)[0]);
    EXPECT_LT(l1.at(16, 31)[3], 245);
}

TEST_F(TexFilters, UnpackChannel) {
    const unsigned char src[8] = {255, 1, 0, 2, 230, 3, 128, 4};
    float out[4];
    moskUnpackChannel(out, src, 2, 4, true, true);
    EXPECT_FLOAT_EQ(out[0], 2.1025f) << "white: boosted to 1.45, squared";
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    float v = 230 / 255.0f;
    v = v + (v - 0.85f) * (v - 0.85f) * 20;
    EXPECT_NEAR(out[2], v * v, 1e-6);
    EXPECT_NEAR(out[3], (128 / 255.0) * (128 / 255.0), 1e-6) << "below 0.85: squared only";
    moskUnpackChannel(out, src + 1, 2, 4, false, false);
    EXPECT_NEAR(out[3], 4 / 255.0, 1e-7) << "alpha stays linear";
}

// Left half dark red, right half light blue, opaque.
PixelFn halves(int w) {
    return [w](int x, int, unsigned char *o) {
        o[0] = x < w / 2 ? 180 : 40;
        o[1] = 60;
        o[2] = x < w / 2 ? 30 : 220;
    };
}

TEST_F(TexFilters, BlurAtlasCellLayout) {
    std::string dir = makeTempDir(), path = dir + "/halves.jpg";
    ASSERT_TRUE(writeJpeg(path, 512, 512, 3, halves(512)));
    Texture *t = moskLoadBlurAtlas(path.c_str(), nullptr, nullptr, 1, TexNoMipmap | TexClamp);
    EXPECT_EQ(t->width, 1024);
    EXPECT_EQ(t->height, 1024);
    EXPECT_FLOAT_EQ(t->scaleS, 0.5f);
    EXPECT_FLOAT_EQ(t->scaleT, 0.5f);
    EXPECT_FLOAT_EQ(t->scaleR, 0.5f);
    EXPECT_EQ(t->flags, (uint32_t)TexNoMipmap);
    TexLevel a = readLevel(t, 0);
    // Each cell shows the whole image at its size: the colour edge is at the
    // cell's middle column, checked a safe distance either side (the
    // strongest blur, cell 9, spreads about 11 texels) on the middle row.
    for (int n = 0; n < 10; n++) {
        SCOPED_TRACE(n);
        int x0 = (int)(1024 * blurAtlasCells[n][0]), y0 = (int)(1024 * blurAtlasCells[n][1]);
        int size = (int)(1024 * (blurAtlasCells[n][2] - blurAtlasCells[n][0]));
        EXPECT_EQ(size, n < 3 ? 512 : n < 6 ? 256 : 128);
        int midY = y0 + size / 2, margin = size / 4;
        const unsigned char *left = a.at(x0 + size / 2 - margin, midY);
        const unsigned char *right = a.at(x0 + size / 2 + margin, midY);
        EXPECT_NEAR(left[0], 180, 4);
        EXPECT_NEAR(left[2], 30, 4);
        EXPECT_NEAR(right[0], 40, 4);
        EXPECT_NEAR(right[2], 220, 4);
        EXPECT_GT(a.at(x0 + size / 2, midY)[3], 250) << "opaque inside";
    }
    // Blurred cells darken toward their borders (nothing comes from outside),
    // the unblurred cell does not.
    EXPECT_LT(a.at(1024 - 1, 256)[3], 200) << "cell 1 rim";
    EXPECT_GT(a.at(511, 256)[3], 250) << "cell 0 rim";
    // Blurs grow from cell to cell: the edge spreads wider.
    auto spread = [&](int n) {
        int x0 = (int)(1024 * blurAtlasCells[n][0]), y0 = (int)(1024 * blurAtlasCells[n][1]);
        int size = (int)(1024 * (blurAtlasCells[n][2] - blurAtlasCells[n][0]));
        int count = 0;
        for (int x = 0; x < size; x++) {
            int r = a.at(x0 + x, y0 + size / 2)[0];
            if (r > 50 && r < 170) count++;
        }
        return count * 512 / size;  // in texels of the full-size image
    };
    EXPECT_LT(spread(0), spread(1));
    EXPECT_LT(spread(1), spread(2));
    EXPECT_LT(spread(2), spread(5));
    EXPECT_LT(spread(5), spread(9));
}

TEST_F(TexFilters, BlurScaleZeroLeavesCellsOneToNineTransparentBlack) {
    std::string dir = makeTempDir(), path = dir + "/small.jpg";
    ASSERT_TRUE(writeJpeg(path, 64, 64, 3, halves(64)));
    int steps = loadSteps;
    Texture *t = moskLoadBlurAtlas(path.c_str(), path.c_str(), nullptr, 0, TexNoMipmap);
    EXPECT_EQ(loadSteps, steps + 1);
    TexLevel a = readLevel(t, 0);
    ASSERT_EQ(a.w, 128);
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++) {
            const unsigned char *p = a.at(x, y);
            if (x < 64 && y < 64) {
                ASSERT_NEAR(p[0], x < 32 ? 180 : 40, 4) << x << "," << y;
                ASSERT_EQ(p[3], p[0]) << "alpha from the red channel";
            } else {
                ASSERT_EQ(p[0] | p[1] | p[2] | p[3], 0) << x << "," << y;
            }
        }
    // Without TexNoMipmap the atlas gets the filtered mip chain.
    Texture *m = moskLoadBlurAtlas(path.c_str(), nullptr, nullptr, 0, 0);
    EXPECT_EQ(readLevel(m, 7).w, 1);
}

}  // namespace
