// The texture constructors: textures from JPEG files, solid colours, noise,
// the screen's size and the blur atlas. Each advances the loading display
// once.
#include "engine/texload.h"
#include "engine/glentry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/datafolder.h"
#include "base/report.h"
#include "base/scratch.h"
#include "base/screen.h"
#include "engine/generators.h"
#include "engine/heaparray.h"
#include "engine/jpeg.h"
#include "engine/loading.h"
#include "engine/texfilters.h"

// The set-up loads many files several times over with the same alpha file
// and options; each such load makes the same texels. The first load's GL
// texture serves them all (each load still gets its own record and
// scales), which keeps tens of megabytes of texels from being stored
// twice. A file is known by its identity and time, so one rewritten in
// between is loaded afresh.
struct FileStamp {
    dev_t device;
    ino_t inode;
    off_t size;
    long seconds, nanoseconds;
    bool operator==(const FileStamp &o) const {
        return device == o.device && inode == o.inode && size == o.size && seconds == o.seconds &&
               nanoseconds == o.nanoseconds;
    }
};

// A null path or a failed stat leaves the stamp all zero. Two such stamps compare equal, so loads
// without an alpha file can still match each other.
static FileStamp stampOf(const char *path) {
    FileStamp s = {};
    struct stat st;
    if (path && stat(moskDataPath(path).c_str(), &st) == 0)
        s = {st.st_dev, st.st_ino, st.st_size, (long)st.st_mtim.tv_sec, (long)st.st_mtim.tv_nsec};
    return s;
}

// Serves as both search key and list entry. The last three fields are results, unset in a key and
// not compared by findLoaded.
struct LoadedTexels {
    std::string colourPath, alphaPath;
    FileStamp colourStamp, alphaStamp;
    RecolourFn recolour;
    uint32_t flags;
    // Later loads copy this record, so it must stay alive and keep its GL texture for as long as
    // the entry is listed.
    Texture *first;    // the load that made the GL texture
    int usedW, usedH;  // the image's size inside the padded texture
};
static std::vector<LoadedTexels> loadedTexels;

// The result points into the vector and is good only until the next push_back or clear;
// moskLoadTexture is done with it before it adds an entry.
static const LoadedTexels *findLoaded(const LoadedTexels &key) {
    for (const LoadedTexels &e : loadedTexels)
        if (e.colourPath == key.colourPath && e.alphaPath == key.alphaPath &&
            e.recolour == key.recolour && e.flags == key.flags &&
            e.colourStamp == key.colourStamp && e.alphaStamp == key.alphaStamp)
            return &e;
    return nullptr;
}

// Empties the list only. Records and GL textures already handed out stay as they are, and the next
// load of each file decodes it again.
void moskTestForgetLoadedTextures() { loadedTexels.clear(); }

// Looks for an earlier load with the same paths, stamps, recolouring and flags, and shares its GL
// texture if there is one. Otherwise it decodes the files, pads the image to powers of two,
// uploads it and lists the result. The scales are not part of the key, since they live in the
// record and not in the texels.
Texture *moskLoadTexture(const char *colourPath, const char *alphaPath, RecolourFn recolour,
                         float scaleS, float scaleT, float scaleR, RenderFlags options) {
    uint32_t flags = options & textureOptionMask;
    const char *name = colourPath ? colourPath : alphaPath;
    // A std::string cannot be built from a null pointer, so a missing path is kept as an empty
    // one. The stamps are taken before the files are read, so a file rewritten during the load no
    // longer matches its entry afterwards.
    LoadedTexels key = {colourPath ? colourPath : "",
                        alphaPath ? alphaPath : "",
                        stampOf(colourPath),
                        stampOf(alphaPath),
                        recolour,
                        flags,
                        nullptr,
                        0,
                        0};
    if (const LoadedTexels *e = findLoaded(key)) {
        const Texture *f = e->first;
        Texture *t =
            (Texture *)moskCheckedAlloc(1, sizeof(Texture), true, name, "the texture record");
        *t = *f;
        // The copied record carries the scales of the first load, so all three are set anew from
        // the image's unpadded size and this caller's factors.
        t->scaleS = (float)e->usedW / f->width * scaleS;
        t->scaleT = (float)e->usedH / f->height * scaleT;
        t->scaleR = scaleR;
        // Reused textures advance the display too, so the number of steps does not depend on how
        // many loads were shared.
        moskLoadingStep();
        return t;
    }
    // Padded to powers of two, so a side of 1 has no size and any side up
    // to the GL's limit pads to at most that limit (itself a power of two).
    ImagePair pair = moskLoadImagePair(
        colourPath, alphaPath, ImageLimits{2, moskMaxTextureSide(), imagePixelBudget, "a texture"});
    int w = pair.width, h = pair.height;
    int W = moskPow2(w), H = moskPow2(h);

    // Padding outside the image is opaque white.
    HeapArray<unsigned char> texels =
        moskAllocArray<unsigned char>((size_t)W * H * 4, name, "the padded texture");
    memset(texels.get(), 255, (size_t)W * H * 4);
    moskComposeRgba(pair, recolour, texels.get(), W);
    pair = ImagePair();

    // The scales shrink coordinates to the part of the texture the image fills: 300x200 is padded
    // to 512x256, which gives 0.586 and 0.781 times the caller's factors.
    Texture *t =
        moskNewTexture((float)w / W * scaleS, (float)h / H * scaleT, scaleR, W, H, flags, name);
    glBindTexture(GL_TEXTURE_2D, t->glName);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Zero is GLU's success code, so the path without mip levels passes the check below as a
    // success.
    int gluResult = 0;
    if (flags & TexNoMipmap)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.get());
    else
        gluResult = gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, W, H, GL_RGBA, GL_UNSIGNED_BYTE,
                                      texels.get());
    moskCheckUpload(name, W, H, gluResult);
    texels.reset();
    // The key becomes an entry only after the upload check. It keeps the unpadded size because the
    // record holds only the padded one.
    key.first = t;
    key.usedW = w;
    key.usedH = h;
    loadedTexels.push_back(key);
    moskLoadingStep();
    return t;
}

// Uploads a generated image: one level with TexNoMipmap, else the filtered
// mip chain (which overwrites the buffer).
static void uploadGenerated(Texture *t, unsigned char *texels) {
    glBindTexture(GL_TEXTURE_2D, t->glName);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (t->flags & TexNoMipmap)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texels);
    else
        moskBuildMipmaps(t->width, t->height, texels);
}

// Each component is cut to its low eight bits, so values should lie in 0 to 255; 256 would become
// 0.
Texture *moskSolidTexture(int width, int height, int r, int g, int b, int a, float scaleS,
                          float scaleT, float scaleR, RenderFlags options) {
    Texture *t = moskNewTexture(scaleS, scaleT, scaleR, width, height, options & textureOptionMask,
                                "solid texture");
    size_t n = (size_t)width * height;
    HeapArray<unsigned char> owned =
        moskAllocArray<unsigned char>(n * 4, "solid texture", "its texels");
    unsigned char *texels = owned.get();
    for (size_t i = 0; i < n; i++) {
        texels[i * 4] = (unsigned char)r;
        texels[i * 4 + 1] = (unsigned char)g;
        texels[i * 4 + 2] = (unsigned char)b;
        texels[i * 4 + 3] = (unsigned char)a;
    }
    uploadGenerated(t, texels);
    moskLoadingStep();
    return t;
}

Texture *moskNoiseTexture(int width, int height, RenderFlags options) {
    Texture *t = moskNewTexture(1.0f, 1.0f, 1.0f, width, height, options & textureOptionMask,
                                "noise texture");
    size_t n = (size_t)width * height;
    HeapArray<unsigned char> owned =
        moskAllocArray<unsigned char>(n * 4, "noise texture", "its texels");
    unsigned char *texels = owned.get();
    // Each texel draws its grey first and its alpha second. Changing the order or number of draws
    // changes this texture and whatever later takes numbers from the same generator.
    for (size_t i = 0; i < n; i++) {
        unsigned char v = (unsigned char)(moskRand() & 255);
        texels[i * 4] = texels[i * 4 + 1] = texels[i * 4 + 2] = v;
        texels[i * 4 + 3] = (unsigned char)(int)(moskRandFloat() * 255);
    }
    uploadGenerated(t, texels);
    moskLoadingStep();
    return t;
}

Texture *moskCreateScreenTexture() {
    int W = screenInfo.pow2Width, H = screenInfo.pow2Height;
    // The scales cover just the screen's share of the power-of-two texture: a width of 1280 in
    // 2048 gives 0.625. The height is first reduced by the letterbox factor.
    Texture *t = moskNewTexture((float)screenInfo.width / W,
                                (float)screenInfo.height * screenInfo.letterbox / H, 1.0f, W, H,
                                TexClamp | TexNoMipmap, "screen texture");
    HeapArray<unsigned char> zero =
        moskAllocArray<unsigned char>((size_t)W * H * 4, "screen texture", "its texels", true);
    glBindTexture(GL_TEXTURE_2D, t->glName);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, moskScreenFormat(), W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 zero.get());
    moskLoadingStep();
    return t;
}

// Fills ten cells from one image: cell 0 is a plain copy, the others are blurs of growing radius.
// Each blur starts from the sharp image, halved as the cells shrink, and not from the blur before
// it, so the radii do not add up.
Texture *moskLoadBlurAtlas(const char *colourPath, const char *alphaPath, RecolourFn recolour,
                           float blurScale, RenderFlags options) {
    uint32_t flags = options & textureOptionMask;
    float B = (float)(0.1 * blurScale);
    if (!colourPath) moskFatal("blur atlas without a colour image");
    const char *name = colourPath;
    // The atlas is twice the image on each side, so the image may take only half the GL's limit:
    // 4096 where that is 8192.
    ImagePair pair = moskLoadImagePair(colourPath, alphaPath,
                                       ImageLimits{1, moskMaxTextureSide() / 2, imagePixelBudget,
                                                   "a blur atlas (its texture doubles each side)"});
    int w = pair.width, h = pair.height;
    int AW = 2 * w, AH = 2 * h;
    // Checked before the large buffers are allocated. A 256x256 image makes a 512x512 atlas, whose
    // mip levels need 1048576 + 1115136 = 2163712 bytes of scratch.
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
        if (n == 2 || n == 5) {
            // The halving needs the old size, so cw and ch change only after it. The byte count
            // stays that of the full buffer.
            moskHalveAtlasImage(image.get(), cw, ch, (size_t)w * h * 4);
            cw /= 2;
            ch /= 2;
        }
    }

    Texture *t = moskNewTexture(0.5f, 0.5f, 0.5f, AW, AH, flags, name);
    // moskBuildMipmaps uploads to the bound texture, so the binding has to come first. It also
    // overwrites the atlas, which is not read again.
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
