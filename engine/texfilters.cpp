/*
 * Filters texture images on the CPU: mip levels through a 16-tap windowed sinc, blurs through a
 * five-sided aperture kernel, and an atlas made of an image and nine blurs of it. Both filters
 * unpack one channel at a time to floats, spread weighted values into a buffer wider than the
 * image, and pack the part that lies over the image back to bytes. The atlas loader runs the blur
 * on an image it halves twice on the way, then hands the finished atlas to the mip builder, which
 * uploads to whatever texture is bound.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/heaparray.h"
#include "engine/mosk.h"
#include "particles/scratch.h"

float mipKernel[16];

const float blurAtlasCells[10][4] = {
    {0, 0, 0.5f, 0.5f},
    {0.5f, 0, 1, 0.5f},
    {0, 0.5f, 0.5f, 1},
    {0.5f, 0.5f, 0.75f, 0.75f},
    {0.75f, 0.5f, 1, 0.75f},
    {0.5f, 0.75f, 0.75f, 1},
    {0.75f, 0.75f, 0.875f, 0.875f},
    {0.875f, 0.75f, 1, 0.875f},
    {0.75f, 0.875f, 0.875f, 1},
    {0.875f, 0.875f, 1, 1},
};

// Windowed sinc, 16 taps, normalised to sum 1.
static void computeMipKernel() {
    float sum = 0;
    for (int i = 0; i < 16; i++) {
        // The taps sit at -7.5 to 7.5 because the centre of a halved texel lies midway between two
        // input texels. No tap falls on zero, so a is at least about 0.71.
        float x = i - 7.5f;
        float a = std::fabs(x * 1.4279921f);
        float s = a < 0.0001f ? 1.0f : (float)(std::sin((double)a) / a);
        // At the outermost taps theta is about 1.47 and its squared cosine about 0.01, so the
        // window brings the kernel almost to zero at both ends.
        double theta = x * 0.19634954084936207;
        mipKernel[i] = (float)(s * std::cos(theta) * std::cos(theta));
        sum += mipKernel[i];
    }
    // Taps that sum to 1 keep an even area at its level, except near the borders, where some taps
    // fall outside the image.
    float scale = 1.0f / sum;
    for (float &k : mipKernel) k *= scale;
}

void moskUnpackChannel(float *out, const unsigned char *src, int stride, int count, bool square,
                       bool boost) {
    const float inv = 1.0f / 255.0f;
    for (int i = 0; i < count; i++) {
        float v = src[(size_t)i * stride] * inv;
        // The boost comes before the squaring: bytes from 217 up are lifted, and 255 becomes 1.45,
        // then 2.1 once squared.
        if (boost && v > 0.85f) v = v + (v - 0.85f) * (v - 0.85f) * 20.0f;
        if (square) v = v * v;
        out[i] = v;
    }
}

// Colour values are squared, so they go back through a square root; alpha
// is linear.
static unsigned char packColour(float v) {
    // The negated test sends NaN to 0 as well. Sums below zero do occur, because the mip kernel
    // has negative taps.
    if (!(v > 0)) return 0;
    // With 255.9, truncation gives an unfiltered byte back unchanged: 100 is unpacked and squared,
    // and its root times 255.9 is 100.35, which packs to 100.
    int b = (int)(std::sqrt(v) * 255.9f);
    return (unsigned char)(b > 255 ? 255 : b);
}
static unsigned char packAlpha(float v) {
    if (!(v > 0)) return 0;
    int b = (int)(v * 255.9f);
    return (unsigned char)(b > 255 ? 255 : b);
}

// Scratch floats; a count too large for the 32-bit request is reported as
// the exhausted heap rather than wrapped to a small block.
static float *tempFloats(size_t count) {
    size_t bytes = count * sizeof(float);
    return (float *)moskTempAlloc(bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)bytes);
}

void moskBuildMipmaps(int w, int h, unsigned char *pixels) {
    void *mark = moskTempAlloc(0);
    computeMipKernel();
    float *A = tempFloats((size_t)w * h);
    // The 16 spare rows and columns take the spill of the taps: the last row, h - 1, is added as
    // far down as row h + 14.
    float *B = tempFloats((size_t)(w + 16) * (h + 16));

    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    int level = 1;
    // A side that has reached 1 stays there and its pass is skipped, so 8x2 goes to 4x1, 2x1 and
    // 1x1.
    while (w > 1 || h > 1) {
        int nw = w, nh = h;
        for (int c = 0; c < 4; c++) {
            bool colour = c <= 2;
            moskUnpackChannel(A, pixels + c, 4, w * h, colour, false);
            nh = h;
            if (h > 1) {
                // Vertical: output row y' centred between input rows 2y' and 2y'+1.
                memset(B, 0, sizeof(float) * (size_t)(h + 16) * w);
                for (int i = 0; i < 16; i++) {
                    float k = mipKernel[i];
                    for (int y = 0; y < h; y++) {
                        const float *a = A + (size_t)y * w;
                        float *b = B + (size_t)(y + i) * w;
                        for (int x = 0; x < w; x++) b[x] += k * a[x];
                    }
                }
                nh = h / 2;
                // Row j of B sums input rows j - 15 to j, so row 2y + 8 covers 2y - 7 to 2y + 8,
                // whose middle is 2y + 0.5. Rows outside the image count as zero.
                for (int y = 0; y < nh; y++)
                    memcpy(A + (size_t)y * w, B + (size_t)(2 * y + 8) * w, sizeof(float) * w);
            }
            nw = w;
            if (w > 1) {
                // Each row of B is 16 wider than the image, so the taps of its last texels do not
                // run into the next row.
                int bw = w + 16;
                memset(B, 0, sizeof(float) * (size_t)bw * nh);
                for (int y = 0; y < nh; y++) {
                    const float *a = A + (size_t)y * w;
                    float *b = B + (size_t)y * bw;
                    for (int x = 0; x < w; x++) {
                        float v = a[x];
                        for (int i = 0; i < 16; i++) b[x + i] += mipKernel[i] * v;
                    }
                }
                nw = w / 2;
                for (int y = 0; y < nh; y++)
                    for (int x = 0; x < nw; x++)
                        A[(size_t)y * nw + x] = B[(size_t)y * bw + 8 + 2 * x];
            }
            // Only channel c is written, so the other channels of the
            // previous level stay readable for their own passes.
            for (size_t i = 0, n = (size_t)nw * nh; i < n; i++)
                pixels[i * 4 + c] = colour ? packColour(A[i]) : packAlpha(A[i]);
        }
        // The size changes only after all four channels, since each of them reads the previous
        // level at its old width.
        w = nw;
        h = nh;
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        level++;
    }
    moskTempFree(mark);
}

void moskApertureBlur(const unsigned char *src, unsigned char *dst, float fraction, int W, int H) {
    float f = W * fraction;
    int r = (int)f;
    // The kernel covers offsets -r - 2 to r + 1 on both axes. A width of 256 and a fraction of
    // 0.05 give f = 12.8, r = 12 and K = 28.
    int K = 2 * r + 4;
    HeapArray<float> kernelArray =
        moskAllocArray<float>((size_t)K * K, "aperture blur", "its kernel");
    float *kernel = kernelArray.get();
    static const float directions[5] = {2.5f, 3.76f, 5.02f, 6.28f, 7.54f};
    float sinD[5], cosD[5];
    for (int d = 0; d < 5; d++) {
        sinD[d] = std::sin(directions[d]);
        cosD[d] = std::cos(directions[d]);
    }
    float sum = 0;
    for (int i = 0; i < K; i++) {
        for (int j = 0; j < K; j++) {
            float u = (float)(j - r - 2) + 0.23f;
            float v = (float)(i - r - 2) + 0.17f;
            // The largest projection onto the five directions, about 72 degrees apart, is the
            // distance measured in pentagons: points of equal m lie on one pentagon around the
            // centre.
            float m = -INFINITY;
            for (int d = 0; d < 5; d++) {
                float dt = u * sinD[d] + v * cosD[d];
                if (dt > m) m = dt;
            }
            float M = (float)(m * 1.1);
            // The weight grows from about f at the centre towards 4f at the rim, then falls to
            // zero over the last half texel. With f = 10, M = 9.75 gives g = 0.5 and a weight of
            // 39.25 * 0.5 = 19.6.
            float g = 2 * (f - M);
            float weight = g < 0 ? 0 : g > 1 ? f + 3 * M : (f + 3 * M) * g;
            kernel[i * K + j] = weight;
            sum += weight;
        }
    }
    // The kernel point nearest the centre has an M of about 0.3, so a radius below that leaves
    // every weight at zero, and the sum could not be divided by.
    if (!(sum > 0)) {
        // A zero-radius aperture lets nothing through.
        memset(dst, 0, (size_t)W * H * 4);
        return;
    }
    float scale = 1.0f / sum;
    for (int i = 0; i < K * K; i++) kernel[i] *= scale;

    HeapArray<float> accArray = moskAllocArray<float>((size_t)W + K, "aperture blur", "a row");
    HeapArray<float> rowArray = moskAllocArray<float>((size_t)W + K, "aperture blur", "a row");
    float *acc = accArray.get(), *row = rowArray.get();
    for (int y = 0; y < H; y++) {
        for (int c = 0; c < 4; c++) {
            bool colour = c <= 2;
            memset(acc, 0, sizeof(float) * (W + K));
            for (int dy = -r - 2; dy <= r + 1; dy++) {
                int sy = y + dy;
                // Rows beyond the image add nothing and the kernel is not rescaled for them, so
                // the blur fades towards the borders, in alpha too.
                if (sy < 0 || sy >= H) continue;
                // Source rows above y are read again after their output has been written, so src
                // and dst must be separate buffers.
                moskUnpackChannel(row, src + (size_t)sy * W * 4 + c, 4, W, colour, colour);
                const float *k = kernel + (size_t)(dy + r + 2) * K;
                for (int x = 0; x < W; x++) {
                    float v = row[x];
                    if (v == 0) continue;
                    float *a = acc + x;
                    for (int j = 0; j < K; j++) a[j] += v * k[j];
                }
            }
            unsigned char *out = dst + (size_t)y * W * 4 + c;
            for (int x = 0; x < W; x++)
                out[(size_t)x * 4] =
                    colour ? packColour(acc[x + r + 2]) : packAlpha(acc[x + r + 2]);
        }
    }
}

// Halves a cw x ch image in place (each new texel reads only texels at or
// after it) and zeroes the rest of its `bytes`. A new texel is a quarter of
// the four summed, truncated; the mip levels of moskUpdateTexture round the
// same sum to nearest instead. Each keeps its own rounding: one helper for
// both would change the texels, and so the picture, of one of them.
static void halveInPlace(unsigned char *image, int cw, int ch, size_t bytes) {
    int nw = cw / 2, nh = ch / 2;
    for (int y = 0; y < nh; y++)
        for (int x = 0; x < nw; x++)
            for (int c = 0; c < 4; c++) {
                const unsigned char *p = image + ((size_t)(2 * y) * cw + 2 * x) * 4 + c;
                int s = p[0] + p[4] + p[(size_t)cw * 4] + p[(size_t)cw * 4 + 4];
                image[((size_t)y * nw + x) * 4 + c] = (unsigned char)(int)(0.25f * s);
            }
    // `bytes` must be the size of the whole buffer: a value below the new image's size would wrap
    // the unsigned difference to a huge count.
    memset(image + (size_t)nw * nh * 4, 0, bytes - (size_t)nw * nh * 4);
}

// Must follow any change to the buffers of moskBuildMipmaps, because the atlas loader relies on it
// to refuse an image before the work starts.
size_t moskMipmapScratchBytes(int w, int h) {
    // A and B of moskBuildMipmaps, each rounded up to the heap's alignment.
    return ((size_t)w * h * 4 + 15) / 16 * 16 + ((size_t)(w + 16) * (h + 16) * 4 + 15) / 16 * 16;
}

Texture *moskLoadBlurAtlas(const char *colourPath, const char *alphaPath, RecolourFn recolour,
                           float blurScale, RenderFlags options) {
    uint32_t flags = options & textureOptionMask;
    float B = (float)(0.1 * blurScale);
    if (!colourPath) moskFatal("blur atlas without a colour image");
    const char *name = colourPath;
    ImagePair pair = moskLoadImagePair(colourPath, alphaPath,
                                       ImageLimits{1, moskMaxTextureSide() / 2, imagePixelBudget,
                                                   "a blur atlas (its texture doubles each side)"});
    int w = pair.width, h = pair.height;
    int AW = 2 * w, AH = 2 * h;
    size_t scratch = moskMipmapScratchBytes(AW, AH);
    if (!(flags & TexNoMipmap) && scratch > scratchHeapSize)
        moskFatalf("%s: image of %dx%d is too large for a mip-mapped blur atlas: its mip levels "
                   "need %zu bytes of scratch memory, the scratch heap has %u",
                   name, w, h, scratch, (unsigned)scratchHeapSize);
    HeapArray<unsigned char> image =
        moskAllocArray<unsigned char>((size_t)w * h * 4, name, "the blur atlas' image");
    moskComposeRgba(pair, recolour, image.get(), w);
    pair = ImagePair();

    HeapArray<unsigned char> work =
        moskAllocArray<unsigned char>((size_t)w * h * 4, name, "the blur atlas' work image");
    HeapArray<unsigned char> atlas =
        moskAllocArray<unsigned char>((size_t)AW * AH * 4, name, "the blur atlas", true);
    int cw = w, ch = h;
    for (int n = 0; n < 10; n++) {
        if (n == 0)
            memcpy(work.get(), image.get(), (size_t)w * h * 4);
        else
            moskApertureBlur(image.get(), work.get(), (float)(std::pow((n + 1) / 11.0, 1.5) * B),
                             cw, ch);
        int xc = (int)(AW * blurAtlasCells[n][0]), yc = (int)(AH * blurAtlasCells[n][1]);
        // Clipped to the atlas, so odd or non-square sizes stay inside it.
        int cols = std::min(cw, AW - xc), rows = std::min(ch, AH - yc);
        for (int y = 0; y < rows; y++)
            memcpy(atlas.get() + ((size_t)(yc + y) * AW + xc) * 4, work.get() + (size_t)y * cw * 4,
                   (size_t)cols * 4);
        // Cells 0 to 2 are half the atlas wide, 3 to 5 a quarter and 6 to 9 an eighth, so the
        // image is halved after cells 2 and 5 to fit the next group.
        if (n == 2 || n == 5) {
            halveInPlace(image.get(), cw, ch, (size_t)w * h * 4);
            cw /= 2;
            ch /= 2;
        }
    }

    Texture *t = (Texture *)moskCheckedAlloc(1, sizeof(Texture), true, name, "the texture record");
    glGenTextures(1, &t->glName);
    // One half maps coordinates 0 to 1 onto cell 0, the unblurred image.
    t->scaleS = t->scaleT = t->scaleR = 0.5f;
    t->width = AW;
    t->height = AH;
    t->flags = flags;
    glBindTexture(GL_TEXTURE_2D, t->glName);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (flags & TexNoMipmap)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, AW, AH, 0, GL_RGBA, GL_UNSIGNED_BYTE, atlas.get());
    else
        moskBuildMipmaps(AW, AH, atlas.get());
    moskCheckUpload(name, AW, AH);
    moskLoadingStep();
    return t;
}
