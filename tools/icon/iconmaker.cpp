// iconmaker: the square menu icon, cut from the title picture.
//
//   iconmaker TITLE.jpg SIZE OUT.png
//
// The icon shows the middle of the title (the name and the credit line),
// scaled down to SIZE x SIZE; the rows above and below the picture repeat
// its dark top and bottom edges, so the square has no seams.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// After <cstdio>: jpeglib.h uses FILE and size_t without including them.
#include <jpeglib.h>
#include <png.h>

#include "tools/toolkit/fail.h"
#include "tools/toolkit/files.h"

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
};

struct JpegError {
    jpeg_error_mgr base;
    jmp_buf back;
};

void jpegExit(j_common_ptr cinfo) { longjmp(((JpegError *)cinfo->err)->back, 1); }

Picture readJpeg(const char *path) {
    FILE *f = fopen(path, "rb");
    if (!f) toolFail("cannot open %s", path);
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = jpegExit;
    Picture p;
    if (setjmp(err.back)) toolFail("%s: not a readable JPEG", path);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    p.w = (int)cinfo.output_width;
    p.h = (int)cinfo.output_height;
    p.rgb.resize((size_t)p.w * p.h * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = &p.rgb[(size_t)cinfo.output_scanline * p.w * 3];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    fclose(f);
    return p;
}

// Each icon pixel averages the picture's pixels under it; coordinates past
// an edge take the edge pixel.
Picture cutSquare(const Picture &title, int size) {
    const double side = title.w * 13.0 / 16.0;  // the lettering with a margin
    const double x0 = (title.w - side) / 2, y0 = (title.h - side) / 2, step = side / size;
    Picture icon;
    icon.w = icon.h = size;
    icon.rgb.resize((size_t)size * size * 3);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            int sx0 = (int)(x0 + x * step), sx1 = (int)(x0 + (x + 1) * step);
            int sy0 = (int)(y0 + y * step), sy1 = (int)(y0 + (y + 1) * step);
            double sum[3] = {0, 0, 0};
            int n = 0;
            for (int sy = sy0; sy < sy1 || sy == sy0; sy++)
                for (int sx = sx0; sx < sx1 || sx == sx0; sx++) {
                    int cx = sx < 0 ? 0 : sx >= title.w ? title.w - 1 : sx;
                    int cy = sy < 0 ? 0 : sy >= title.h ? title.h - 1 : sy;
                    const unsigned char *s = &title.rgb[((size_t)cy * title.w + cx) * 3];
                    for (int c = 0; c < 3; c++) sum[c] += s[c];
                    n++;
                }
            unsigned char *d = &icon.rgb[((size_t)y * size + x) * 3];
            for (int c = 0; c < 3; c++) d[c] = (unsigned char)(sum[c] / n + 0.5);
        }
    return icon;
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto *out = (std::vector<unsigned char> *)png_get_io_ptr(png);
    out->insert(out->end(), data, data + length);
}

std::vector<unsigned char> encodePng(const Picture &p) {
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) toolFail("PNG encoding failed");
    png_set_write_fn(png, &out, appendBytes, nullptr);
    png_set_IHDR(png, info, (png_uint_32)p.w, (png_uint_32)p.h, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < p.h; y++) png_write_row(png, &p.rgb[(size_t)y * p.w * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4) toolFail("usage: iconmaker TITLE.jpg SIZE OUT.png");
    int size = atoi(argv[2]);
    if (size < 16 || size > 1024) toolFail("bad size '%s' (16 to 1024)", argv[2]);
    writeFileOrFail(argv[3], encodePng(cutSquare(readJpeg(argv[1]), size)));
    return 0;
}
