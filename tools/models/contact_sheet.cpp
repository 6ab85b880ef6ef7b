// modelsheet: renders every model of the table from two sides, lit and
// with a checker texture over its texture coordinates, into one labelled
// PNG for review.
//   modelsheet <models directory> <output.png> [model name ...]
// With names, only those models are drawn, twice as large.
// Runs the engine's own window start-up and mesh builder and drawing.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/runstate.h"
#include "engine/mesh.h"
#include "engine/meshfile.h"
#include "engine/mosk.h"
#include "platform/platform.h"
#include "production/model_list.h"
#include "shell/extensions.h"
#include "shell/loop.h"
#include "shell/options.h"
#include "shell/run.h"
#include "tools/toolkit/fail.h"
#include "tools/toolkit/files.h"

namespace {

// Side of one view in pixels. main raises it to 400 when models are named, and must do so before
// the sheet and the read-back buffer are sized from it.
int Tile = 200;
const int Label = 16;
int Cols = 5;

// Pixels are stored three bytes each, rows from the top down. The owner sizes rgb to w * h * 3
// before the first put; put drops points outside the image, so a long label is cut at the sheet's
// edge.
struct Image {
    int w, h;
    std::vector<unsigned char> rgb;
    void put(int x, int y, unsigned char r, unsigned char g, unsigned char b) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        unsigned char *p = &rgb[(size_t(y) * w + x) * 3];
        p[0] = r, p[1] = g, p[2] = b;
    }
};

// 5 x 7 glyphs for the labels: a-z, 0-9, '_' and '.'.
const char *glyph(char c) {
    // A glyph is 35 cells stored row by row, so cell r * 5 + k is row r, column k, and '#' marks a
    // set pixel.
    static const char *const letters[26] = {
        " ### #   ##   #######   ##   ##   #", "#### #   ##### #   ##   ##   ##### ",
        " ### #   ##    #    #    #   # ### ", "#### #   ##   ##   ##   ##   ##### ",
        "######    #### #    #    #    #####", "######    #### #    #    #    #    ",
        " ### #   ##    #  ###   ##   # ### ", "#   ##   #######   ##   ##   ##   #",
        " ###   #    #    #    #    #   ### ", "  ###   #    #    #    ##   # ###  ",
        "#   ##  # # #  ##   # #  #  # #   #", "#    #    #    #    #    #    #####",
        "#   ### ### # ##   ##   ##   ##   #", "#   ###  ## # ##  ###   ##   ##   #",
        " ### #   ##   ##   ##   ##   # ### ", "#### #   ##   ##### #    #    #    ",
        " ### #   ##   ##   ## # ##  #  ## #", "#### #   ##   ##### # #  #  # #   #",
        " ####    #     ###     #    #####  ", "#####  #    #    #    #    #    #  ",
        "#   ##   ##   ##   ##   ##   # ### ", "#   ##   ##   ##   # # #  # #   #  ",
        "#   ##   ##   ## # ## # ## # # # # ", "#   ##   # # #   #   # # #   ##   #",
        "#   ##   # # #   #    #    #    #  ", "#####    #   #   #   #   #    #####"};
    static const char *const digits[10] = {
        " ### #   ##  ### # ###  ##   # ### ", "  #   ##    #    #    #    #   ### ",
        " ### #   #    #  ##  #   #    #####", " ### #   #    #  ##     ##   # ### ",
        "   #   ##  # # #  # #####   #    # ", "######    ####     #    ##   # ### ",
        " ### #    #    #### #   ##   # ### ", "#####    #   #   #   #    #    #   ",
        " ### #   ##   # ### #   ##   # ### ", " ### #   ##   # ####    #    # ### "};
    if (c >= 'a' && c <= 'z') return letters[c - 'a'];
    if (c >= '0' && c <= '9') return digits[c - '0'];
    if (c == '_') return "                              #####";
    if (c == '.') return "                         ##   ##   ";
    // Other characters, such as the spaces in a label, draw nothing but still take their six
    // pixels of advance in text().
    return "                                   ";
}

void text(Image &img, int x, int y, const std::string &s) {
    for (char c : s) {
        const char *g = glyph(c);
        for (int r = 0; r < 7; r++)
            for (int k = 0; k < 5; k++)
                if (g[r * 5 + k] == '#') img.put(x + k, y + r, 235, 225, 200);
        x += 6;
    }
}

// Bitwise CRC-32 as PNG uses it. The result is the running value without the closing inversion,
// which the caller applies; this lets a sum be carried on by passing it back as c.
uint32_t crc32(const unsigned char *p, size_t n, uint32_t c = 0xffffffffu) {
    for (size_t i = 0; i < n; i++) {
        c ^= p[i];
        // 0u - (c & 1) is all ones when the low bit is set and zero otherwise, so it switches the
        // polynomial in or out without a branch.
        for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
    }
    return c;
}

// PNG with stored (uncompressed) deflate blocks: no library needed.
std::vector<unsigned char> encodePng(const Image &img) {
    std::vector<unsigned char> raw;
    for (int y = 0; y < img.h; y++) {
        // PNG wants a filter type before each row; 0 means the bytes are stored unfiltered.
        raw.push_back(0);
        raw.insert(raw.end(), img.rgb.begin() + size_t(y) * img.w * 3,
                   img.rgb.begin() + size_t(y + 1) * img.w * 3);
    }
    // The zlib header: deflate with a 32K window. Read as one number, 0x7801 is 30721 = 31 * 991,
    // and the format demands a multiple of 31.
    std::vector<unsigned char> z = {0x78, 0x01};
    // Adler-32 of the unpacked bytes, filter bytes included. It starts from a = 1 and closes the
    // zlib stream after the last block.
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block has a 16-bit length, so the data is cut at 65535 bytes and the last block
    // carries the final flag. 150000 bytes become blocks of 65535, 65535 and 18930.
    for (size_t at = 0; at < raw.size(); at += 65535) {
        size_t n = std::min<size_t>(65535, raw.size() - at);
        z.push_back(at + n == raw.size() ? 1 : 0);
        // The length goes low byte first, followed by its complement, unlike the big-endian
        // numbers elsewhere in a PNG.
        z.push_back(n & 255), z.push_back(n >> 8), z.push_back(~n & 255),
            z.push_back((~n >> 8) & 255);
        z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
    }
    uint32_t ad = (b << 16) | a;
    for (int s = 24; s >= 0; s -= 8) z.push_back((ad >> s) & 255);
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto u32 = [&](uint32_t v) {
        png.insert(png.end(), {(unsigned char)(v >> 24), (unsigned char)(v >> 16),
                               (unsigned char)(v >> 8), (unsigned char)v});
    };
    auto chunk = [&](const char *type, const std::vector<unsigned char> &data) {
        // The length counts the data alone, but the checksum covers the type as well, so both are
        // joined in td first.
        u32(uint32_t(data.size()));
        std::vector<unsigned char> td(type, type + 4);
        td.insert(td.end(), data.begin(), data.end());
        png.insert(png.end(), td.begin(), td.end());
        u32(crc32(td.data(), td.size()) ^ 0xffffffffu);
    };
    // Width and height are filled in below, high byte first; the 8 and 2 after them mean eight
    // bits per channel and RGB colour.
    std::vector<unsigned char> ihdr = {0, 0, 0, 0, 0, 0, 0, 0, 8, 2, 0, 0, 0};
    for (int i = 0; i < 4; i++)
        ihdr[i] = (img.w >> (24 - 8 * i)) & 255, ihdr[4 + i] = (img.h >> (24 - 8 * i)) & 255;
    chunk("IHDR", ihdr);
    chunk("IDAT", z);
    chunk("IEND", {});
    return png;
}

// The direction that is "up" for a model, so that figures stand upright.
void upOf(const std::string &name, double up[3]) {
    // z is up unless the exact name says otherwise. Results stay along y or z because the camera
    // in main takes x as its sideways axis.
    up[0] = 0, up[1] = 0, up[2] = 1;
    if (name == "sentinel" || name == "surface_source") up[1] = -1, up[2] = 0;
    if (name == "shrine_centre") up[1] = 1, up[2] = 0;
}

// Makes a 64 x 64 checker of 8-pixel squares with a red line along two edges. Textures repeat by
// default, so the line shows where the coordinates cross a whole number. Needs a current GL
// context, and leaves the texture bound.
unsigned checkerTexture() {
    unsigned char px[64 * 64 * 3];
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            bool on = ((x / 8) + (y / 8)) % 2;
            unsigned char *p = &px[(y * 64 + x) * 3];
            p[0] = on ? 230 : 150, p[1] = on ? 215 : 125, p[2] = on ? 190 : 105;
            if (x < 2 || y < 2) p[0] = 200, p[1] = 60, p[2] = 40;  // texture edge
        }
    unsigned t;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // The default minifying filter reads mipmaps, and none are uploaded; without this line the
    // texture would be incomplete and would not show.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 64, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, px);
    return t;
}

// One mesh of a subject. The name is either a path or a bare model name, which load() in main
// expands. A point is scaled by s first and then moved by t.
struct Part {
    const char *name;
    float t[3], s[3];
};
// The label is printed on the sheet and is also what command-line names are compared with. parts
// must not be empty, since main takes the up direction from the first one.
struct Subject {
    std::string label;
    std::vector<Part> parts;
};

// Models drawn together the way the scenes assemble them.
std::vector<Subject> assemblies() {
    return {
        {"craft assembled",
         {{"craft_hull", {0, 0, 0}, {1, 1, 1}},
          {"craft_fin", {0, 0, 1}, {1.35f, 1.35f, 1}},
          {"craft_fin", {0, 0, -8}, {1.125f, 1.125f, 1.75f}}}},
        {"ship assembled",
         {{"ship_hull", {0, 0, 0}, {1, 1, 1}}, {"ship_fitting", {0, 0, 0}, {1, 1, 1}}}},
        {"machine pieces",
         {{"machine_piece0", {0, 0, 0}, {1, 1, 1}},
          {"machine_piece1", {0, 0, 0}, {1, 1, 1}},
          {"machine_piece2", {0, 0, 0}, {1, 1, 1}},
          {"machine_piece3", {0, 0, 0}, {1, 1, 1}},
          {"machine_piece4", {0, 0, 0}, {1, 1, 1}},
          {"machine_piece5", {0, 0, 0}, {1, 1, 1}},
          {"machine_piece6", {0, 0, 0}, {1, 1, 1}},
          {"machine_piece7", {0, 0, 0}, {1, 1, 1}},
          {"machine_core", {0, 0, -1}, {0.9f, 0.9f, 0.8f}}}},
        {"figure and flowers",
         {{"sentinel", {0, 0, 0}, {1, 1, 1}}, {"surface_source", {0, 0, 0}, {1, 1, 1}}}},
    };
}

}  // namespace

// Starts the engine, lists the single models followed by the assemblies, picks those asked for,
// and draws each from two opposite sides into the window. Every view is read back and copied into
// the sheet, which is written as a PNG at the end.
int main(int argc, char **argv) {
    if (argc < 3) toolFail("usage: modelsheet <models directory> <output.png> [model name ...]");
    std::string dir = argv[1];
    // The mode asked for leaves room for the largest tile, 400 x 400, which is read back from the
    // window's framebuffer.
    std::vector<std::string> args = {"modelsheet",         "--windowed", "--no-dialog",
                                     "--no-message-boxes", "--mode",     "800x600"};
    // av points into the strings of args, so args must not change while av is in use.
    std::vector<char *> av;
    for (auto &a : args) av.push_back(a.data());
    platInitProcess();
    if (moskParseOptions(int(av.size()), av.data()) != -1) toolFail("bad options");
    moskInit();
    loadingDone = 1;

    std::vector<Subject> subjects;
    for (int i = 0; i < modelFileCount; i++) {
        std::string path = modelFiles[i].path;
        std::string name = path.substr(path.rfind('/') + 1);
        // Drops the five characters of ".mesh".
        name = name.substr(0, name.size() - 5);
        char label[96];
        snprintf(label, sizeof label, "%s %d %d %d", name.c_str(), modelFiles[i].vertexCount,
                 modelFiles[i].triangleCount, modelFiles[i].seamCount);
        subjects.push_back({label, {{modelFiles[i].path, {0, 0, 0}, {1, 1, 1}}}});
    }
    for (const Subject &a : assemblies()) subjects.push_back(a);
    std::vector<int> chosen;
    for (int i = 0; i < int(subjects.size()); i++) {
        // Without names everything is drawn. Otherwise a name picks the labels that begin with it,
        // so "ship" takes ship_hull, ship_fitting and "ship assembled".
        bool pick = argc == 3;
        for (int a = 3; a < argc; a++)
            if (subjects[i].label.rfind(argv[a], 0) == 0) pick = true;
        if (pick) chosen.push_back(i);
    }
    if (argc > 3) Tile = 400, Cols = 2;
    // Rounds up: 11 subjects in 5 columns need (11 + 4) / 5 = 3 rows.
    int rows = (int(chosen.size()) + Cols - 1) / Cols;
    // Meshes by path, so that one used in several parts or views is read and built once.
    std::map<std::string, std::pair<const MeshData *, Mesh *>> loaded;
    auto load = [&](std::string name) {
        // Bare names from assemblies() become paths, the form used as the key. The file itself is
        // then looked up by its last path component in the directory given on the command line.
        if (name.find('/') == std::string::npos) name = "data/models/" + name + ".mesh";
        auto it = loaded.find(name);
        if (it != loaded.end()) return it->second;
        std::string file = dir + "/" + name.substr(name.rfind('/') + 1);
        const MeshData *d = moskLoadMeshFile(file.c_str());
        auto v = std::make_pair(d, moskBuildMeshData(d, 0));
        loaded[name] = v;
        return v;
    };
    // A column is two tiles wide, one per view, and a row has a label strip above its tiles. At
    // 200 pixels, 5 columns and 3 rows give 2000 x 648.
    Image sheet{Cols * Tile * 2, rows * (Tile + Label), {}};
    sheet.rgb.assign(size_t(sheet.w) * sheet.h * 3, 20);
    unsigned checker = checkerTexture();
    std::vector<unsigned char> px(size_t(Tile) * Tile * 3);

    for (int slot = 0; slot < int(chosen.size()); slot++) {
        const Subject &subject = subjects[chosen[slot]];
        std::string name = subject.parts[0].name;
        // The 6 is the slash and ".mesh": in "data/models/ship.mesh", 21 characters with the last
        // slash at 11, 21 - 11 - 6 leaves the 4 of "ship".
        if (name.find('/') != std::string::npos)
            name = name.substr(name.rfind('/') + 1, name.size() - name.rfind('/') - 6);
        // Box around all parts, scaled and moved as the drawing below does it, so that the camera
        // frames the assembled subject.
        double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
        for (const Part &p : subject.parts) {
            const MeshData *d = load(p.name).first;
            for (int v = 0; v < d->vertexCount; v++)
                for (int k = 0; k < 3; k++) {
                    double x = d->positions[v * 3 + k] * p.s[k] + p.t[k];
                    lo[k] = std::min(lo[k], x);
                    hi[k] = std::max(hi[k], x);
                }
        }
        // Centre of the box and half its diagonal. Sides of 2, 4 and 4 give (4 + 16 + 16) / 4 = 9,
        // so r = 3; distances below are multiples of r, which makes small and large models fill
        // their tiles alike.
        double c[3], r = 0;
        for (int k = 0; k < 3; k++)
            c[k] = (lo[k] + hi[k]) / 2, r += (hi[k] - lo[k]) * (hi[k] - lo[k]) / 4;
        r = std::sqrt(r);
        double up[3];
        upOf(name, up);
        for (int view = 0; view < 2; view++) {
            glViewport(0, 0, Tile, Tile);
            glClearColor(0.09f, 0.1f, 0.12f, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            // The eye stands about 3.2 r from the centre, so these planes enclose the whole sphere
            // of radius r.
            gluPerspective(32, 1, r * 0.2, r * 8);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            // eye above and to one side (view 0) or the other (view 1)
            double side[3] = {1, 0, 0};
            if (up[2] == 0) side[0] = 1, side[2] = 0.0;
            // up x side, the third axis of the view frame. With up = z and side = x it is y.
            double fwd[3] = {up[1] * side[2] - up[2] * side[1], up[2] * side[0] - up[0] * side[2],
                             up[0] * side[1] - up[1] * side[0]};
            // View 1 negates side and fwd but not up, so the eye goes half way round the model and
            // still looks from above.
            double s = view == 0 ? 1 : -1;
            double e[3];
            for (int k = 0; k < 3; k++)
                e[k] = c[k] + (s * side[k] * 2.2 + s * fwd[k] * 1.9 + up[k] * 1.3) * r;
            gluLookAt(e[0], e[1], e[2], c[0], c[1], c[2], up[0], up[1], up[2]);
            float l0[4] = {float(s * side[0] * 0.6 + s * fwd[0] + up[0]),
                           float(s * side[1] * 0.6 + s * fwd[1] + up[1]),
                           float(s * side[2] * 0.6 + s * fwd[2] + up[2]), 0};
            // The dim blue light comes from exactly the opposite direction and keeps the far faces
            // readable.
            float l1[4] = {-l0[0], -l0[1], -l0[2], 0};
            float white[4] = {0.95f, 0.9f, 0.82f, 1}, blue[4] = {0.25f, 0.3f, 0.45f, 1},
                  amb[4] = {0.18f, 0.18f, 0.2f, 1};
            glEnable(GL_LIGHTING);
            glEnable(GL_LIGHT0);
            glEnable(GL_LIGHT1);
            // GL transforms a light position by the matrix current at this call, so it has to
            // follow gluLookAt for the direction to be in model space. The last component 0 makes
            // it a direction instead of a point.
            glLightfv(GL_LIGHT0, GL_POSITION, l0);
            glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
            glLightfv(GL_LIGHT1, GL_POSITION, l1);
            glLightfv(GL_LIGHT1, GL_DIFFUSE, blue);
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, amb);
            // glScalef also scales the normals; without this, scaled parts would be lit wrongly.
            glEnable(GL_NORMALIZE);
            glEnable(GL_DEPTH_TEST);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, checker);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            for (const Part &p : subject.parts) {
                glPushMatrix();
                glTranslatef(p.t[0], p.t[1], p.t[2]);
                glScalef(p.s[0], p.s[1], p.s[2]);
                moskDrawMesh(load(p.name).second, 0);
                glPopMatrix();
            }
            glDisable(GL_LIGHTING);
            glDisable(GL_TEXTURE_2D);
            // Rows must be packed without padding, because the copy below steps Tile * 3 bytes per
            // row.
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, Tile, Tile, GL_RGB, GL_UNSIGNED_BYTE, px.data());
            int ox = (slot % Cols) * Tile * 2 + view * Tile,
                oy = (slot / Cols) * (Tile + Label) + Label;
            for (int y = 0; y < Tile; y++)
                for (int x = 0; x < Tile; x++) {
                    // GL returns the bottom row first and the sheet starts at the top, so row y
                    // comes from row Tile - 1 - y.
                    const unsigned char *p = &px[(size_t(Tile - 1 - y) * Tile + x) * 3];
                    sheet.put(ox + x, oy + y, p[0], p[1], p[2]);
                }
        }
        text(sheet, (slot % Cols) * Tile * 2 + 4, (slot / Cols) * (Tile + Label) + 5,
             subject.label);
    }
    // GL keeps an error until it is asked for, so one check after the loop covers the drawing of
    // all subjects.
    moskCheckGlError();
    writeFileOrFail(argv[2], encodePng(sheet));
    printf("modelsheet: wrote %s\n", argv[2]);
    return 0;
}
