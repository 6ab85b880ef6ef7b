#include "engine/jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "music/files.h"
#include "shell/report.h"

// libjpeg's own error handler calls exit(), which would skip the display
// restore of the fatal path; ours jumps back to the decoder, which tidies up
// and reports through moskFatal.
struct JpegErrorManager {
    jpeg_error_mgr base;
    jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

static void jpegErrorExit(j_common_ptr cinfo) {
    JpegErrorManager *err = (JpegErrorManager *)cinfo->err;
    err->base.format_message(cinfo, err->message);
    longjmp(err->back, 1);
}

// Warnings (a truncated file, corrupt data) make libjpeg fill in grey and go
// on; we would rather stop than show a silently damaged picture.
static void jpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level < 0) jpegErrorExit(cinfo);
}

unsigned char *moskLoadJpeg(const char *path, int *outWidth, int *outHeight) {
    FILE *probe = fopen(moskDataPath(path).c_str(), "rb");
    if (!probe) moskFatalf("%s not found", moskDescribePath(path).c_str());
    fclose(probe);
    FILE *file = moskOpenFile(path);

    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = jpegErrorExit;
    err.base.emit_message = jpegEmitMessage;
    // Set before setjmp and changed after it: volatile keeps the value
    // seen by the error path.
    unsigned char *volatile pixels = nullptr;
    const char *volatile problem = nullptr;

    if (setjmp(err.back)) {
        jpeg_destroy_decompress(&cinfo);
        fclose(file);
        free(pixels);
        if (problem) moskFatalf("%s: %s", path, problem);
        moskFatalf("%s: %s", path, err.message);
    }

    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
        cinfo.out_color_space = JCS_RGB;
        break;
    default:
        problem = "unsupported colour layout (only greyscale and RGB colour JPEGs are read)";
        longjmp(err.back, 1);
    }
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3) {
        problem = "decoder did not deliver RGB";
        longjmp(err.back, 1);
    }
    int w = (int)cinfo.output_width, h = (int)cinfo.output_height;
    size_t rowBytes = (size_t)w * 3;
    JSAMPARRAY row =
        (*cinfo.mem->alloc_sarray)((j_common_ptr)&cinfo, JPOOL_IMAGE, (JDIMENSION)rowBytes, 1);
    pixels = (unsigned char *)malloc(rowBytes * h);
    if (!pixels) {
        problem = "out of memory";
        longjmp(err.back, 1);
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        unsigned y = cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, row, 1);
        memcpy(pixels + rowBytes * y, row[0], rowBytes);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    fclose(file);
    *outWidth = w;
    *outHeight = h;
    return pixels;
}

ImagePair moskLoadImagePair(const char *colourPath, const char *alphaPath) {
    if (!colourPath && !alphaPath) moskFatal("stoopid");
    ImagePair pair = {nullptr, nullptr, 0, 0};
    int aw = 0, ah = 0;
    if (alphaPath) {
        pair.alpha = moskLoadJpeg(alphaPath, &aw, &ah);
        pair.width = aw;
        pair.height = ah;
    }
    if (colourPath) {
        pair.colour = moskLoadJpeg(colourPath, &pair.width, &pair.height);
        // Pixels are matched by index, so a differently sized alpha image
        // would be read past its end or misaligned.
        if (alphaPath && (aw != pair.width || ah != pair.height))
            moskFatalf("%s: alpha image is %dx%d but colour image %s is %dx%d", alphaPath, aw, ah,
                       colourPath, pair.width, pair.height);
    }
    return pair;
}

void moskFreeImagePair(ImagePair *pair) {
    free(pair->colour);
    free(pair->alpha);
    pair->colour = pair->alpha = nullptr;
}

void moskComposeRgba(const ImagePair &pair, RecolourFn recolour, unsigned char *out,
                     int outStride) {
    for (int y = 0; y < pair.height; y++) {
        for (int x = 0; x < pair.width; x++) {
            size_t i = (size_t)y * pair.width + x;
            uint32_t r = 255, g = 255, b = 255, a = 255;
            if (pair.colour) {
                r = pair.colour[i * 3];
                g = pair.colour[i * 3 + 1];
                b = pair.colour[i * 3 + 2];
            }
            if (pair.alpha) a = pair.alpha[i * 3];
            if (recolour) {
                uint32_t v = recolour(r | g << 8 | b << 16 | a << 24);
                r = v & 255;
                g = (v >> 8) & 255;
                b = (v >> 16) & 255;
                a = v >> 24;
            }
            unsigned char *t = out + ((size_t)y * outStride + x) * 4;
            t[0] = (unsigned char)r;
            t[1] = (unsigned char)g;
            t[2] = (unsigned char)b;
            t[3] = (unsigned char)a;
        }
    }
}
