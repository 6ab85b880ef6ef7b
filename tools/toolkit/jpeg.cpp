/*
 * Compresses a block of pixels into a JPEG in memory. The entry point checks the arguments and
 * owns the C++ objects, while an inner function drives libjpeg in a frame of plain C data. A
 * libjpeg error jumps back into that inner function, which cleans up and returns the message as
 * text.
 */
#include "tools/toolkit/jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace {

// libjpeg's own handler exits the process; this one returns to the caller.
struct ErrorJump {
    // Must stay the first member: onError casts libjpeg's pointer to this manager back to the
    // whole ErrorJump.
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char text[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr c) {
    ErrorJump *e = reinterpret_cast<ErrorJump *>(c->err);
    e->mgr.format_message(c, e->text);
    // libjpeg expects its error handler not to return, so control goes to the setjmp in compress.
    longjmp(e->jump, 1);
}

void configure(jpeg_compress_struct *c, int width, int height, int components, int quality) {
    c->image_width = JDIMENSION(width);
    c->image_height = JDIMENSION(height);
    c->input_components = components;
    c->in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    // Reads in_color_space, so that is set first; the calls and fields below follow because this
    // would reset them.
    jpeg_set_defaults(c);
    jpeg_set_quality(c, quality, TRUE);
    c->dct_method = JDCT_ISLOW;
    c->optimize_coding = TRUE;
    // Equal sampling factors of 1 store each component at full size, where the default for colour
    // would halve the chroma.
    for (int i = 0; i < c->num_components; i++)
        c->comp_info[i].h_samp_factor = c->comp_info[i].v_samp_factor = 1;
}

// Only C objects live in this frame, so the error jump skips no destructor.
bool compress(const unsigned char *pixels, int width, int height, int components, int quality,
              unsigned char **mem, unsigned long *memSize, char *errorText) {
    jpeg_compress_struct c;
    ErrorJump e;
    c.err = jpeg_std_error(&e.mgr);
    e.mgr.error_exit = onError;
    // Has to be armed before the first libjpeg call that can fail, as onError jumps here.
    if (setjmp(e.jump)) {
        jpeg_destroy_compress(&c);
        snprintf(errorText, JMSG_LENGTH_MAX, "%s", e.text);
        return false;
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, mem, memSize);
    configure(&c, width, height, components, quality);
    jpeg_start_compress(&c, TRUE);
    size_t stride = size_t(width) * size_t(components);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<unsigned char *>(pixels + c.next_scanline * stride);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

}  // namespace

bool encodeJpeg(const unsigned char *pixels, int width, int height, int components, int quality,
                std::vector<unsigned char> *out, std::string *error) {
    out->clear();
    const char *bad = nullptr;
    if (width < 1 || height < 1 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
        bad = "picture size outside 1..65500";
    else if (components != 1 && components != 3 && components != 4)
        bad = "components must be 1, 3 or 4";
    else if (quality < 1 || quality > 100)
        bad = "quality outside 1..100";
    if (bad) {
        if (error) *error = bad;
        return false;
    }
    // A null buffer makes jpeg_mem_dest allocate one with malloc, which is why it is released with
    // free after the copy.
    unsigned char *mem = nullptr;
    unsigned long memSize = 0;
    char text[JMSG_LENGTH_MAX] = "";
    bool ok = compress(pixels, width, height, components, quality, &mem, &memSize, text);
    if (ok) out->assign(mem, mem + memSize);
    free(mem);
    if (!ok && error) *error = text;
    return ok;
}
