#include "engine/jpeg.h"
#include "base/datafolder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <jpeglib.h>

#include "base/files.h"
#include "base/report.h"
#include "engine/heaparray.h"

const int64_t imagePixelBudget = 4096 * 4096;
const int jpegScanLimit = 200;

ImageLimits moskDataImageLimits() {
    return ImageLimits{1, JPEG_MAX_DIMENSION, imagePixelBudget, ""};
}

namespace {

// libjpeg's own error handler calls exit(), which would skip the display
// restore of the fatal path; ours jumps back to the decoder, which tidies up
// and reports through moskFatal.
struct JpegErrorManager {
    jpeg_error_mgr base;
    jmp_buf back;
    char message[JMSG_LENGTH_MAX + 200];
};

void jpegErrorExit(j_common_ptr cinfo) {
    JpegErrorManager *err = (JpegErrorManager *)cinfo->err;
    err->base.format_message(cinfo, err->message);
    longjmp(err->back, 1);
}

// Warnings (a truncated file, corrupt data) make libjpeg fill in grey and go
// on; we would rather stop than show a silently damaged picture.
void jpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level < 0) jpegErrorExit(cinfo);
}

// Every scan of a progressive file passes over the whole image, so a few
// bytes per scan could keep the decoder busy for hours.
void jpegProgress(j_common_ptr cinfo) {
    j_decompress_ptr d = (j_decompress_ptr)cinfo;
    if (!cinfo->is_decompressor || d->input_scan_number <= jpegScanLimit) return;
    JpegErrorManager *err = (JpegErrorManager *)cinfo->err;
    snprintf(err->message, sizeof err->message,
             "more than %d scans (a progressive JPEG has about ten)", jpegScanLimit);
    longjmp(err->back, 1);
}

// The header's size against the limits; "" when it passes.
void checkSize(unsigned w, unsigned h, const ImageLimits &limits, char *problem, size_t size) {
    if ((int64_t)w < limits.minSide || (int64_t)h < limits.minSide)
        snprintf(problem, size,
                 "image of %ux%u is too small for %s (each side needs at least %d "
                 "pixels)",
                 w, h, limits.use, limits.minSide);
    else if ((int64_t)w > limits.maxSide || (int64_t)h > limits.maxSide)
        snprintf(problem, size, "image of %ux%u is too large for %s: at most %d pixels a side", w,
                 h, limits.use, limits.maxSide);
    else if ((int64_t)w * h > limits.maxPixels)
        snprintf(problem, size,
                 "image of %ux%u is too large: %lld pixels, where an image may have "
                 "at most %lld",
                 w, h, (long long)w * h, (long long)limits.maxPixels);
    else
        problem[0] = 0;
}

// Where the compressed bytes come from: an open file or a block of memory.
struct JpegSource {
    FILE *file;
    const unsigned char *data;
    size_t size;
};

// The part of the decoding that libjpeg may leave by a long jump: nothing
// here has a destructor. The pixels go to *pixels as soon as they exist, so
// that the caller owns them whatever happens. False on any error, with the
// reason in err->message.
bool runDecoder(jpeg_decompress_struct *cinfo, JpegErrorManager *err, const JpegSource &src,
                const ImageLimits &limits, unsigned char **pixels) {
    if (setjmp(err->back)) return false;
    jpeg_create_decompress(cinfo);
    if (src.file)
        jpeg_stdio_src(cinfo, src.file);
    else
        jpeg_mem_src(cinfo, src.data, (unsigned long)src.size);
    jpeg_read_header(cinfo, TRUE);
    checkSize(cinfo->image_width, cinfo->image_height, limits, err->message, sizeof err->message);
    if (err->message[0]) return false;
    switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
        cinfo->out_color_space = JCS_RGB;
        break;
    default:
        snprintf(err->message, sizeof err->message,
                 "unsupported colour layout (only greyscale and RGB colour JPEGs are read)");
        return false;
    }
    jpeg_start_decompress(cinfo);
    if (cinfo->output_components != 3) {
        snprintf(err->message, sizeof err->message, "decoder did not deliver RGB");
        return false;
    }
    size_t rowBytes = (size_t)cinfo->output_width * 3;
    JSAMPARRAY row =
        (*cinfo->mem->alloc_sarray)((j_common_ptr)cinfo, JPOOL_IMAGE, (JDIMENSION)rowBytes, 1);
    *pixels = (unsigned char *)malloc(rowBytes * cinfo->output_height);
    if (!*pixels) {
        snprintf(err->message, sizeof err->message, "out of memory for the %ux%u image (%zu bytes)",
                 cinfo->output_width, cinfo->output_height, rowBytes * cinfo->output_height);
        return false;
    }
    while (cinfo->output_scanline < cinfo->output_height) {
        unsigned y = cinfo->output_scanline;
        jpeg_read_scanlines(cinfo, row, 1);
        memcpy(*pixels + rowBytes * y, row[0], rowBytes);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

unsigned char *decodeJpeg(const JpegSource &src, const char *name, const ImageLimits &limits,
                          int *outWidth, int *outHeight) {
    jpeg_decompress_struct cinfo;
    memset(&cinfo, 0, sizeof cinfo);
    JpegErrorManager err;
    err.message[0] = 0;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = jpegErrorExit;
    err.base.emit_message = jpegEmitMessage;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = jpegProgress;
    cinfo.progress = &progress;

    unsigned char *pixels = nullptr;
    bool ok = runDecoder(&cinfo, &err, src, limits, &pixels);
    HeapArray<unsigned char> owned(pixels);
    int w = (int)cinfo.output_width, h = (int)cinfo.output_height;
    jpeg_destroy_decompress(&cinfo);
    if (!ok) moskFatalf("%s: %s", name, err.message);
    *outWidth = w;
    *outHeight = h;
    return owned.release();
}

struct FileCloser {
    void operator()(FILE *f) const { fclose(f); }
};

}  // namespace

unsigned char *moskLoadJpegWithin(const char *path, const ImageLimits &limits, int *outWidth,
                                  int *outHeight) {
    FILE *probe = fopen(moskDataPath(path).c_str(), "rb");
    if (!probe) moskFatalf("%s not found", moskDescribePath(path).c_str());
    fclose(probe);
    std::unique_ptr<FILE, FileCloser> file(moskOpenFile(path));
    return decodeJpeg(JpegSource{file.get(), nullptr, 0}, path, limits, outWidth, outHeight);
}

unsigned char *moskLoadJpeg(const char *path, int *outWidth, int *outHeight) {
    return moskLoadJpegWithin(path, moskDataImageLimits(), outWidth, outHeight);
}

unsigned char *moskDecodeJpegBytes(const unsigned char *data, size_t size, const char *name,
                                   const ImageLimits &limits, int *outWidth, int *outHeight) {
    return decodeJpeg(JpegSource{nullptr, data, size}, name, limits, outWidth, outHeight);
}

ImagePair moskLoadImagePair(const char *colourPath, const char *alphaPath,
                            const ImageLimits &limits) {
    if (!colourPath && !alphaPath) moskFatal("stoopid");
    ImagePair pair;
    int aw = 0, ah = 0;
    if (alphaPath) {
        pair.alpha.reset(moskLoadJpegWithin(alphaPath, limits, &aw, &ah));
        pair.width = aw;
        pair.height = ah;
    }
    if (colourPath) {
        pair.colour.reset(moskLoadJpegWithin(colourPath, limits, &pair.width, &pair.height));
        // Pixels are matched by index, so a differently sized alpha image
        // would be read past its end or misaligned.
        if (alphaPath && (aw != pair.width || ah != pair.height))
            moskFatalf("%s: alpha image is %dx%d but colour image %s is %dx%d", alphaPath, aw, ah,
                       colourPath, pair.width, pair.height);
    }
    return pair;
}

void moskComposeRgba(const ImagePair &pair, RecolourFn recolour, unsigned char *out,
                     int outStride) {
    const unsigned char *colour = pair.colour.get(), *alpha = pair.alpha.get();
    for (int y = 0; y < pair.height; y++) {
        for (int x = 0; x < pair.width; x++) {
            size_t i = (size_t)y * pair.width + x;
            uint32_t r = 255, g = 255, b = 255, a = 255;
            if (colour) {
                r = colour[i * 3];
                g = colour[i * 3 + 1];
                b = colour[i * 3 + 2];
            }
            if (alpha) a = alpha[i * 3];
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
