// Writes the generated seeds of the fuzz targets into <dir>/<target>:
// small JPEGs in every coding mode the decoder takes (all within the
// target's pixel budget but one), tones at every kind of MPEG rate and
// channel count, command lines and sync envelope files. tools/fuzz.sh adds
// the data set's own files beside them; JPEGs given after <dir> are copied
// into <dir>/jpeg when they are within the budget.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "fuzz_budget.h"
#include "tone.h"
#include "tools/toolkit/files.h"

namespace {

struct JpegSeed {
    const char *name;
    int w, h, components;
    int hSample, vSample;  // of the first component; the others 1 x 1
    bool progressive, arithmetic, optimize, rgbKept, separateScans;
    int restartRows, quality;
};

// One scan per component, in order: a sequential file that is not
// interleaved.
void separateScans(jpeg_compress_struct *c) {
    static jpeg_scan_info scans[4];
    for (int i = 0; i < c->num_components; i++) {
        scans[i] = jpeg_scan_info();
        scans[i].comps_in_scan = 1;
        scans[i].component_index[0] = i;
        scans[i].Se = 63;
    }
    c->scan_info = scans;
    c->num_scans = c->num_components;
}

void setCodingMode(jpeg_compress_struct *c, const JpegSeed &s) {
    jpeg_set_defaults(c);
    jpeg_set_quality(c, s.quality, TRUE);
    if (s.rgbKept) jpeg_set_colorspace(c, JCS_RGB);
    if (s.components == 4) jpeg_set_colorspace(c, JCS_YCCK);
    for (int i = 0; i < c->num_components; i++)
        c->comp_info[i].h_samp_factor = c->comp_info[i].v_samp_factor = 1;
    c->comp_info[0].h_samp_factor = s.hSample;
    c->comp_info[0].v_samp_factor = s.vSample;
    if (s.progressive) jpeg_simple_progression(c);
    if (s.separateScans) separateScans(c);
    c->arith_code = s.arithmetic ? TRUE : FALSE;
    c->optimize_coding = s.optimize ? TRUE : FALSE;
    c->restart_in_rows = s.restartRows;
}

std::vector<unsigned char> encodeSeed(const JpegSeed &s) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char *mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = (JDIMENSION)s.w;
    c.image_height = (JDIMENSION)s.h;
    c.input_components = s.components;
    c.in_color_space = s.components == 1 ? JCS_GRAYSCALE : s.components == 4 ? JCS_CMYK : JCS_RGB;
    setCodingMode(&c, s);
    jpeg_start_compress(&c, TRUE);
    const char comment[] = "fuzz seed";
    jpeg_write_marker(&c, JPEG_COM, (const JOCTET *)comment, sizeof comment - 1);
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
    std::vector<unsigned char> out(mem, mem + size);
    free(mem);
    return out;
}

// The size in the frame header replaced: a small file that claims a large
// picture (what once made the loader take memory before checking).
void claimSize(std::vector<unsigned char> &b, unsigned w, unsigned h) {
    for (size_t i = 2; i + 9 < b.size(); i++) {
        unsigned m = b[i + 1];
        if (b[i] != 0xFF || m < 0xC0 || m > 0xCF || m == 0xC4 || m == 0xC8 || m == 0xCC) continue;
        b[i + 5] = (unsigned char)(h >> 8);
        b[i + 6] = (unsigned char)h;
        b[i + 7] = (unsigned char)(w >> 8);
        b[i + 8] = (unsigned char)w;
        return;
    }
}

bool writeJpegSeeds(const std::string &dir) {
    // name, w, h, components, h and v sampling, progressive, arithmetic,
    // optimised tables, RGB kept, one scan per component, restart rows,
    // quality.
    const JpegSeed seeds[] = {
        {"baseline", 40, 24, 3, 1, 1, false, false, false, false, false, 0, 75},
        {"h2v2", 33, 17, 3, 2, 2, false, false, false, false, false, 0, 75},
        {"h2v1", 35, 20, 3, 2, 1, false, false, false, false, false, 0, 50},
        {"h1v2", 20, 35, 3, 1, 2, false, false, false, false, false, 0, 50},
        {"h4v1", 37, 9, 3, 4, 1, false, false, false, false, false, 0, 90},
        {"grey", 16, 16, 1, 1, 1, false, false, false, false, false, 0, 75},
        {"rgb_kept", 24, 24, 3, 1, 1, false, false, false, true, false, 0, 75},
        {"cmyk", 16, 16, 4, 1, 1, false, false, false, false, false, 0, 75},
        {"optimized", 48, 40, 3, 2, 2, false, false, true, false, false, 0, 95},
        {"low_quality", 64, 48, 3, 2, 2, false, false, false, false, false, 0, 5},
        {"best_quality", 24, 16, 3, 1, 1, false, false, false, false, false, 0, 100},
        {"separate_scans", 30, 22, 3, 2, 2, false, false, false, false, true, 0, 75},
        {"progressive", 24, 40, 3, 2, 2, true, false, false, false, false, 0, 75},
        {"progressive_grey", 40, 24, 1, 1, 1, true, false, false, false, false, 0, 75},
        {"progressive_restarts", 32, 48, 3, 2, 1, true, false, false, false, false, 1, 75},
        {"arithmetic", 32, 32, 3, 1, 1, false, true, false, false, false, 0, 75},
        {"arithmetic_h2v2", 34, 18, 3, 2, 2, false, true, false, false, false, 0, 75},
        {"arithmetic_progressive", 20, 20, 3, 2, 2, true, true, false, false, false, 0, 75},
        {"arithmetic_restarts", 48, 32, 3, 2, 2, false, true, false, false, false, 1, 75},
        {"restarts", 48, 32, 3, 2, 2, false, false, false, false, false, 1, 75},
        {"at_budget", 256, 256, 3, 2, 2, false, false, false, false, false, 0, 20},
        {"too_small", 1, 1, 3, 1, 1, false, false, false, false, false, 0, 75},
        {"over_budget", 257, 256, 1, 1, 1, false, false, false, false, false, 0, 5},
    };
    bool ok = true;
    for (const JpegSeed &s : seeds)
        ok = writeFileAtomic(dir + "/jpeg/" + s.name + ".jpg", encodeSeed(s)) && ok;
    // Faults the loader once had: memory taken for a size only the header
    // claims, and arithmetic data cut short.
    for (unsigned side : {16384u, 65500u}) {
        std::vector<unsigned char> claim = encodeSeed(seeds[0]);
        claimSize(claim, side, side);
        const std::string name = "claims_" + std::to_string(side) + "x" + std::to_string(side);
        ok = writeFileAtomic(dir + "/jpeg/" + name + ".jpg", claim) && ok;
    }
    std::vector<unsigned char> cut = encodeSeed(seeds[15]);
    cut.resize(cut.size() / 2);
    ok = writeFileAtomic(dir + "/jpeg/arithmetic_cut.jpg", cut) && ok;
    return ok;
}

// A data set image, copied when it is within the target's budget.
bool copyWithinBudget(const std::string &dir, const char *path) {
    FILE *f = fopen(path, "rb");
    if (!f) return false;
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, f);
    jpeg_read_header(&d, TRUE);
    const long pixels = (long)d.image_width * d.image_height;
    jpeg_destroy_decompress(&d);
    fclose(f);
    if (pixels > fuzzJpegPixelBudget) return true;
    const char *slash = strrchr(path, '/');
    std::string name = dir + "/jpeg/" + (slash ? slash + 1 : path);
    std::vector<unsigned char> bytes;
    f = fopen(path, "rb");
    if (!f) return false;
    unsigned char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(f);
    return writeFileAtomic(name, bytes);
}

bool writeMp3Seeds(const std::string &dir) {
    struct Tone {
        int rate, channels;
    };
    const Tone tones[] = {{44100, 1}, {48000, 1}, {32000, 2}, {22050, 2},
                          {24000, 1}, {16000, 2}, {11025, 1}, {8000, 2}};
    bool ok = true;
    for (const Tone &t : tones) {
        std::string path =
            dir + "/mp3/tone_" + std::to_string(t.rate) + "_" + std::to_string(t.channels) + ".mp3";
        ok = writeToneMp3(path, 0.6, 440.0, 0.5, t.rate, t.channels) && ok;
    }
    // A fault the decoder once had: the PCM sized from a length tag.
    std::string lying = withClaimedFrameCount(toneMp3Bytes(0.3), 0xFFFFFFFFu);
    return writeFileAtomic(dir + "/mp3/tag_claims_4g_frames.mp3", lying) && ok;
}

// Command lines for fuzz_options: a flag byte (bit 0: VESSELS_DATA is set,
// to the first field), then fields separated by zero bytes.
bool writeOptionSeeds(const std::string &dir) {
    const char *const lines[][12] = {
        {"\x00", "--no-dialog", "--windowed", "--mode", "1280x720", "--aspect", "4:3", "--loop"},
        {"\x00", "--fullscreen", "--fsaa", "--compo", "--frames", "30", "--fixed-fps", "30000/1001",
         "--no-sound", "--no-message-boxes"},
        {"\x00", "--frame", "16", "--from", "15.5", "--out", "a.png", "--size", "320x180", "--fps",
         "24"},
        {"\x00", "--walk", "0.125", "--walk-from", "2", "--walk-to", "8", "--compo"},
        {"\x00", "--capture", "out.mp4", "--start", "3", "--end", "4s", "--crf", "20", "--fps",
         "30000/1001"},
        {"\x00", "--capture", "frames", "--size", "640x480"},
        {"\x00", "--data", "data", "--no-dialog"},
        {"\x01", "data/models", "--no-dialog"},
        {"\x01", "", "--help"},
        {"\x00", "--version"},
    };
    bool ok = true;
    int n = 0;
    for (const auto &line : lines) {
        std::string bytes(1, line[0][0]);
        for (int i = 1; i < 12 && line[i]; i++) bytes += std::string(i > 1 ? 1 : 0, '\0') + line[i];
        ok = writeFileAtomic(dir + "/options/line" + std::to_string(n++), bytes) && ok;
    }
    return ok;
}

// Envelope files for fuzz_sync: a mode byte (0 the rest as it is, 1 the
// rest repeated to a table's exact size), then the bytes.
bool writeSyncSeeds(const std::string &dir) {
    const float row[4] = {0.0f, 0.25f, 1.0f, 3.5f};
    std::string tiled(1, '\1');
    tiled.append((const char *)row, sizeof row);
    std::string negative = tiled;
    const float minusOne = -1.0f;
    memcpy(&negative[5], &minusOne, 4);
    std::string plain(1, '\0');
    plain.append((const char *)row, sizeof row);
    return writeFileAtomic(dir + "/sync/tiled", tiled) &&
           writeFileAtomic(dir + "/sync/negative", negative) &&
           writeFileAtomic(dir + "/sync/short", plain);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: fuzz_seeds <dir> [data set JPEG...]\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok =
        writeJpegSeeds(dir) && writeMp3Seeds(dir) && writeOptionSeeds(dir) && writeSyncSeeds(dir);
    for (int i = 2; i < argc; i++) ok = copyWithinBudget(dir, argv[i]) && ok;
    if (!ok) fprintf(stderr, "fuzz_seeds: could not write every seed into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
