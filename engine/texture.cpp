#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/heaparray.h"
#include "engine/mosk.h"
#include "music/files.h"

const uint32_t textureOptionMask = 0x08000020;

Texture *whiteTexture;
Texture *screenTexture;

// `name` names the texture in the out-of-memory report.
static Texture *newTexture(float scaleS, float scaleT, float scaleR, int width, int height,
                           uint32_t flags, const char *name) {
    Texture *t = (Texture *)moskCheckedAlloc(1, sizeof(Texture), true, name, "the texture record");
    glGenTextures(1, &t->glName);
    t->scaleS = scaleS;
    t->scaleT = scaleT;
    t->scaleR = scaleR;
    t->width = width;
    t->height = height;
    t->flags = flags;
    return t;
}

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

static FileStamp stampOf(const char *path) {
    FileStamp s = {};
    struct stat st;
    if (path && stat(moskDataPath(path).c_str(), &st) == 0)
        s = {st.st_dev, st.st_ino, st.st_size, (long)st.st_mtim.tv_sec, (long)st.st_mtim.tv_nsec};
    return s;
}

struct LoadedTexels {
    std::string colourPath, alphaPath;
    FileStamp colourStamp, alphaStamp;
    RecolourFn recolour;
    uint32_t flags;
    Texture *first;    // the load that made the GL texture
    int usedW, usedH;  // the image's size inside the padded texture
};
static std::vector<LoadedTexels> loadedTexels;

static const LoadedTexels *findLoaded(const LoadedTexels &key) {
    for (const LoadedTexels &e : loadedTexels)
        if (e.colourPath == key.colourPath && e.alphaPath == key.alphaPath &&
            e.recolour == key.recolour && e.flags == key.flags &&
            e.colourStamp == key.colourStamp && e.alphaStamp == key.alphaStamp)
            return &e;
    return nullptr;
}

void moskTestForgetLoadedTextures() { loadedTexels.clear(); }

int moskMaxTextureSide() {
    GLint n = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &n);
    // moskPow2 stops at 65536.
    return n < 2 ? 2 : n > 65536 ? 65536 : n;
}

void moskCheckUpload(const char *name, int width, int height, int gluResult) {
    GLenum error = gluResult ? (GLenum)gluResult : glGetError();
    if (error == GL_NO_ERROR) return;
    const GLubyte *why = gluErrorString(error);
    moskFatalf("%s: the GL refused the %dx%d texture (%s)", name, width, height,
               why ? (const char *)why : "unknown error");
}

Texture *moskLoadTexture(const char *colourPath, const char *alphaPath, RecolourFn recolour,
                         float scaleS, float scaleT, float scaleR, RenderFlags options) {
    uint32_t flags = options & textureOptionMask;
    const char *name = colourPath ? colourPath : alphaPath;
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
        t->scaleS = (float)e->usedW / f->width * scaleS;
        t->scaleT = (float)e->usedH / f->height * scaleT;
        t->scaleR = scaleR;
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

    Texture *t =
        newTexture((float)w / W * scaleS, (float)h / H * scaleT, scaleR, W, H, flags, name);
    glBindTexture(GL_TEXTURE_2D, t->glName);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int gluResult = 0;
    if (flags & TexNoMipmap)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.get());
    else
        gluResult = gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, W, H, GL_RGBA, GL_UNSIGNED_BYTE,
                                      texels.get());
    moskCheckUpload(name, W, H, gluResult);
    texels.reset();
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

Texture *moskSolidTexture(int width, int height, int r, int g, int b, int a, float scaleS,
                          float scaleT, float scaleR, RenderFlags options) {
    Texture *t = newTexture(scaleS, scaleT, scaleR, width, height, options & textureOptionMask,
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
    Texture *t =
        newTexture(1.0f, 1.0f, 1.0f, width, height, options & textureOptionMask, "noise texture");
    size_t n = (size_t)width * height;
    HeapArray<unsigned char> owned =
        moskAllocArray<unsigned char>(n * 4, "noise texture", "its texels");
    unsigned char *texels = owned.get();
    for (size_t i = 0; i < n; i++) {
        unsigned char v = (unsigned char)(moskRand() & 255);
        texels[i * 4] = texels[i * 4 + 1] = texels[i * 4 + 2] = v;
        texels[i * 4 + 3] = (unsigned char)(int)(moskRandFloat() * 255);
    }
    uploadGenerated(t, texels);
    moskLoadingStep();
    return t;
}

unsigned int moskScreenFormat() {
    GLint r = 0, g = 0, b = 0, a = 0;
    glGetIntegerv(GL_RED_BITS, &r);
    glGetIntegerv(GL_GREEN_BITS, &g);
    glGetIntegerv(GL_BLUE_BITS, &b);
    glGetIntegerv(GL_ALPHA_BITS, &a);
    return r + g + b + a < 32 ? GL_RGB8 : GL_RGBA8;
}

Texture *moskCreateScreenTexture() {
    int W = screenInfo.pow2Width, H = screenInfo.pow2Height;
    Texture *t =
        newTexture((float)screenInfo.width / W, (float)screenInfo.height * screenInfo.letterbox / H,
                   1.0f, W, H, TexClamp | TexNoMipmap, "screen texture");
    HeapArray<unsigned char> zero =
        moskAllocArray<unsigned char>((size_t)W * H * 4, "screen texture", "its texels", true);
    glBindTexture(GL_TEXTURE_2D, t->glName);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, moskScreenFormat(), W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 zero.get());
    moskLoadingStep();
    return t;
}

int moskCopyScreenToTexture(Texture *texture) {
    moskBindTexture(texture, 0);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, (int)(texture->width * texture->scaleS),
                        (int)(texture->height * texture->scaleT));
    return 0;
}

void moskUpdateTexture(Texture *texture, unsigned char *pixels) {
    moskBindTexture(texture, 0);
    int w = texture->width, h = texture->height;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    if (texture->flags & TexNoMipmap) return;
    int level = 1;
    while (w > 1 || h > 1) {
        if (w > 1 && h > 1) {
            // 2x2 box, in place: each new texel only reads texels at or
            // after its own index.
            int nw = w / 2, nh = h / 2;
            for (int y = 0; y < nh; y++)
                for (int x = 0; x < nw; x++)
                    for (int c = 0; c < 4; c++) {
                        const unsigned char *p = pixels + ((size_t)(2 * y) * w + 2 * x) * 4 + c;
                        int sum = p[0] + p[4] + p[(size_t)w * 4] + p[(size_t)w * 4 + 4];
                        pixels[((size_t)y * nw + x) * 4 + c] = (unsigned char)((sum + 2) >> 2);
                    }
            w = nw;
            h = nh;
        } else {
            // One side is 1 already: the level shows the first texels unfiltered.
            w = (w + 1) >> 1;
            h = (h + 1) >> 1;
        }
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        level++;
    }
}
