// Writes the generated seeds of the fuzz targets into <dir>/jpeg and
// <dir>/mp3: small JPEGs in every coding mode the decoder takes and short
// tones at every kind of MPEG rate and channel count. tools/fuzz.sh adds
// the data set's own files beside them.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "tone.h"

namespace {

struct JpegSeed {
    const char *name;
    int w, h, components;
    bool progressive, arithmetic, subsampled;
    int restartRows;
};

bool writeSeed(const std::string &path, const JpegSeed &s) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = (JDIMENSION)s.w;
    c.image_height = (JDIMENSION)s.h;
    c.input_components = s.components;
    c.in_color_space = s.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 75, TRUE);
    if (!s.subsampled)
        for (int i = 0; i < c.num_components; i++)
            c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    if (s.progressive) jpeg_simple_progression(&c);
    c.arith_code = s.arithmetic ? TRUE : FALSE;
    c.restart_in_rows = s.restartRows;
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row((size_t)s.w * s.components);
    for (int y = 0; y < s.h; y++) {
        for (int x = 0; x < s.w; x++)
            for (int k = 0; k < s.components; k++)
                row[(size_t)x * s.components + k] =
                    (unsigned char)(128 + 100 * std::sin(0.3 * x + 0.2 * y + k));
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return fclose(f) == 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: fuzz_seeds <dir>\n");
        return 2;
    }
    const std::string dir = argv[1];
    const JpegSeed jpegs[] = {
        {"baseline", 40, 24, 3, false, false, false, 0},
        {"subsampled", 33, 17, 3, false, false, true, 0},
        {"grey", 16, 16, 1, false, false, false, 0},
        {"progressive", 24, 40, 3, true, false, true, 0},
        {"arithmetic", 32, 32, 3, false, true, false, 0},
        {"arithmetic_progressive", 20, 20, 3, true, true, true, 0},
        {"restarts", 48, 32, 3, false, false, true, 1},
    };
    bool ok = true;
    for (const JpegSeed &s : jpegs) ok = writeSeed(dir + "/jpeg/" + s.name + ".jpg", s) && ok;
    struct Tone {
        int rate, channels;
    };
    const Tone tones[] = {{44100, 1}, {48000, 1}, {32000, 2}, {22050, 2},
                          {24000, 1}, {16000, 2}, {11025, 1}, {8000, 2}};
    for (const Tone &t : tones) {
        std::string path =
            dir + "/mp3/tone_" + std::to_string(t.rate) + "_" + std::to_string(t.channels) + ".mp3";
        ok = writeToneMp3(path, 0.2, 440.0, 0.5, t.rate, t.channels) && ok;
    }
    if (!ok) fprintf(stderr, "fuzz_seeds: could not write every seed into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
