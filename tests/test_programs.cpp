// GLSL programs: all nineteen compile and link on this driver with every
// parameter live, the hue program gives the expected pixels (the flash
// pass is tested as a pass in test_director), and broken or missing sources
// end with a report naming the file.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/mosk.h"
#include "harness.h"
#include "platform/platform.h"
#include "tools/toolkit/files.h"

namespace fs = std::filesystem;

namespace {

// The tests of this suite share one set of loaded programs. Parameter values set by one test are
// still there for the next, so a test has to set every value its checks rest on.
class ProgramTest : public GlTest {
protected:
    static void SetUpTestSuite() {
        GlTest::SetUpTestSuite();
        // A function-local static outlives the suite, so if googletest sets the suite up again in
        // the same process, the base set-up runs again but the programs are not loaded twice.
        static bool loaded;
        if (loaded) return;
        loaded = true;
        moskInitCgProfiles();
        moskLoadCgPrograms();
    }
};

TEST_F(ProgramTest, AllProgramsCompileLinkAndExposeTheirParameters) {
    // Shader entry points are fetched at run time. The assertion below stops the test on a null
    // one, because calling through it would crash the whole run.
    auto getUniformLocation =
        (PFNGLGETUNIFORMLOCATIONPROC)platGetProcAddress("glGetUniformLocation");
    auto getShaderiv = (PFNGLGETSHADERIVPROC)platGetProcAddress("glGetShaderiv");
    ASSERT_TRUE(getUniformLocation && getShaderiv);

    int vertexPrograms = 0;
    for (ShaderProgram *p : cgPrograms) {
        ASSERT_NE(p, nullptr);
        SCOPED_TRACE(p->name);
        // Looking up the name must give back this very object. Two entries sharing a name would
        // fail here, since one lookup result cannot equal both.
        EXPECT_EQ(moskCgProgram(p->name), p);
        GLint ok = 0;
        // The status starts at 0, so a query that fails and writes nothing counts as a failed
        // compile.
        getShaderiv(p->shader, GL_COMPILE_STATUS, &ok);
        EXPECT_EQ(ok, GL_TRUE);
        if (p->kind == CgVertex) vertexPrograms++;
        // Uniform locations exist only in a linked program, so each shader is linked with the
        // other stage left null, where GLSL 1.20 falls back on fixed function. The location is -1
        // for a misspelt name and also for a uniform the compiler dropped as unused, so the loop
        // below catches both.
        GLuint alone =
            p->kind == CgVertex ? moskCgLinkPair(p, nullptr) : moskCgLinkPair(nullptr, p);
        ASSERT_NE(alone, 0u);
        // A misspelt uniform would leave its parameter silently without effect.
        for (int i = 0; i < p->paramCount; i++)
            EXPECT_GE(getUniformLocation(alone, p->params[i].name), 0) << p->params[i].name;
    }
    EXPECT_EQ(vertexPrograms, 6);
    EXPECT_EQ(ps_hueRotate->paramCount, 2);
    // MatrixParametersTakeTheRequestedTransform indexes this parameter list by position.
    EXPECT_EQ(vs_pillar->paramCount, 5);

    // The pairs the production binds.
    const ShaderProgram *pairs[][2] = {{vs_test, ps_hueRotate}, {vs_suoli, ps_suoli},
                                       {vs_pillar, ps_pillar},  {vs_altar, ps_altar},
                                       {vs_altar, ps_altar2},   {vs_zblur, ps_zblur}};
    for (auto &pair : pairs) {
        GLuint program = moskCgLinkPair((ShaderProgram *)pair[0], (ShaderProgram *)pair[1]);
        EXPECT_NE(program, 0u);
        EXPECT_EQ(moskCgLinkPair((ShaderProgram *)pair[0], (ShaderProgram *)pair[1]), program)
            << "linked pairs are cached";
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// An 8 x 1 texture whose used left half holds red, green, blue and grey;
// the right half is magenta, which shows only if the texture matrix is lost.
GLuint bandTexture() {
    // glGenTextures never returns 0, so 0 can mean "not made yet". Later calls return early
    // without binding anything, which is why setUpScreenPass binds the result itself.
    static GLuint name;
    if (name) return name;
    const unsigned char texels[8][4] = {
        {255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},   {128, 128, 128, 255},
        {255, 0, 255, 255}, {255, 0, 255, 255}, {255, 0, 255, 255}, {255, 0, 255, 255}};
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // The default minifying filter expects mipmaps and this texture has only level 0, so without
    // this line it would be incomplete. Nearest sampling also keeps neighbouring bands from
    // mixing.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return name;
}

// Flat screen state with the band texture on unit 0 and its used half
// selected by the texture matrix, as the director's passes set it up.
void setUpScreenPass() {
    moskResetState(opaqueBlack);
    moskFlatMode(0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, bandTexture());
    glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_TEXTURE);
    // The scale multiplies the current matrix, so without the identity a second call would select
    // a quarter of the texture instead of half.
    glLoadIdentity();
    // Halving u maps the picture's width onto texels 0 to 3. The sample at x 400 reads 400 / 640 *
    // 0.5 * 8 = 2.5, the blue texel 2; without the scale it would read texel 5, magenta.
    glScalef(0.5f, 1, 1);
    // Later matrix calls would otherwise change the texture matrix.
    glMatrixMode(GL_MODELVIEW);
}

// Colours of the four bands across the picture (640 x 360 at y 60).
std::vector<Rgba> bands() {
    std::vector<Rgba> out;
    // Each band is 640 / 4 = 160 pixels wide, so the samples fall at the band centres x 80, 240,
    // 400 and 560. Row 240 is the middle of the picture, 60 + 360 / 2.
    for (int k = 0; k < 4; k++) out.push_back(readPixels(80 + 160 * k, 240, 1, 1)[0]);
    return out;
}

// The tolerance of 3 steps in 255 absorbs rounding in the shader and the framebuffer. Alpha is not
// compared.
void expectBands(const std::vector<Rgba> &got, const int want[4][3]) {
    for (int k = 0; k < 4; k++) {
        EXPECT_NEAR(got[size_t(k)].r, want[k][0], 3) << "band " << k;
        EXPECT_NEAR(got[size_t(k)].g, want[k][1], 3) << "band " << k;
        EXPECT_NEAR(got[size_t(k)].b, want[k][2], 3) << "band " << k;
    }
}

TEST_F(ProgramTest, HueRotationTurnsTheFrameAboutTheGreyAxis) {
    struct Row {
        const char *name;
        float hue, useDepth;
        // Values have to reach the shader by both routes: set ahead of moskCgBegin, or set while
        // the pair is already bound.
        bool setBeforeBinding;
        int want[4][3];
    };
    // Half a turn about the grey axis maps each channel to twice the mean minus itself. Red has
    // mean 85, giving 170 - 255, clamped to 0, and 170 for the other two. A third of a turn passes
    // the channels round, red to green to blue. Grey lies on the axis and stays.
    const Row rows[] = {
        {"hue 0 leaves the frame",
         0,
         1,
         true,
         {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}}},
        {"hue 0.5 gives complements",
         0.5f,
         1,
         false,
         {{0, 170, 170}, {170, 0, 170}, {170, 170, 0}, {128, 128, 128}}},
        {"hue 0.5 set before binding",
         0.5f,
         1,
         true,
         {{0, 170, 170}, {170, 0, 170}, {170, 170, 0}, {128, 128, 128}}},
        {"a third of a turn",
         1.0f / 3,
         1,
         false,
         {{0, 255, 0}, {0, 0, 255}, {255, 0, 0}, {128, 128, 128}}},
        {"depth 0 switches the effect off",
         0.5f,
         0,
         false,
         {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        setUpScreenPass();
        // Stale values from the previous row must not survive.
        moskCgSet1f(ps_hueRotate, "hue", 0.25f);
        // The matrices are taken from the current GL state, so these calls must follow
        // setUpScreenPass, which loads the texture scale.
        moskCgSetMatrix(vs_test, "modelViewProj", CgModelViewProjection, CgIdentity);
        moskCgSetMatrix(vs_test, "textureMatrix", CgTextureMatrix, CgIdentity);
        moskCgSetMatrix(vs_test, "modelViewIT", CgModelView, CgInverseTranspose);
        if (r.setBeforeBinding) {
            moskCgSet1f(ps_hueRotate, "hue", r.hue);
            moskCgSet1f(ps_hueRotate, "useDepth", r.useDepth);
        }
        moskCgBegin(vs_test, ps_hueRotate);
        if (!r.setBeforeBinding) {
            moskCgSet1f(ps_hueRotate, "hue", r.hue);
            moskCgSet1f(ps_hueRotate, "useDepth", r.useDepth);
        }
        moskDrawScreenQuad();
        moskCgEnd(true);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        expectBands(bands(), r.want);
    }
}

TEST_F(ProgramTest, MatrixParametersTakeTheRequestedTransform) {
    // A modelview of scale 2 then translate: the inverse transpose must
    // undo the scale and move the translation into the bottom row.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // GL multiplies on the right, so the matrix is T * S: a vertex is doubled first and then
    // moved, and the translation column keeps 1, 2, 3 unscaled.
    glTranslatef(1, 2, 3);
    glScalef(2, 2, 2);
    moskCgSetMatrix(vs_pillar, "modelView", CgModelView, CgIdentity);
    moskCgSetMatrix(vs_pillar, "modelViewIT", CgModelView, CgInverseTranspose);
    // The positions are fixed by the parameter table; the name checks below stop the test if the
    // table is reordered, before wrong values are compared.
    const CgParam &mv = vs_pillar->params[2], &it = vs_pillar->params[3];
    ASSERT_STREQ(mv.name, "modelView");
    ASSERT_STREQ(it.name, "modelViewIT");
    EXPECT_FLOAT_EQ(mv.value[0], 2);
    EXPECT_FLOAT_EQ(mv.value[12], 1);  // column-major translation
    // The inverse takes x to (x - 1) / 2, that is 0.5x - 0.5, and likewise gives -1 and -1.5 for y
    // and z. Transposing moves those offsets from elements 12 to 14 to elements 3, 7 and 11.
    EXPECT_FLOAT_EQ(it.value[0], 0.5f);
    EXPECT_FLOAT_EQ(it.value[12], 0);
    EXPECT_FLOAT_EQ(it.value[3], -0.5f);
    EXPECT_FLOAT_EQ(it.value[7], -1);
    EXPECT_FLOAT_EQ(it.value[11], -1.5f);
    glLoadIdentity();
}

// A copy of the shader sources in a fresh working directory, for the probe.
std::string shaderCopy() {
    // The probe names its files relative to the working directory, so a private copy lets a test
    // damage sources without touching the source tree.
    std::string dir = makeTempDir();
    fs::create_directories(dir + "/data/shaders");
    for (const auto &e : fs::directory_iterator(std::string(VESSELS_SOURCE_DIR) + "/data/shaders"))
        fs::copy_file(e.path(), dir + "/data/shaders/" + e.path().filename().string());
    return dir;
}

TEST(ProgramFiles, ProbeLoadsAllAndPrintsTheProfiles) {
    ChildResult c = runProgram(LOAD_PROBE_EXE, {"shaders"}, 60, shaderCopy());
    EXPECT_EQ(c.exitCode, 0) << c.err;
    // The two extension lines are matched only up to the colon because the answer depends on the
    // driver. The others include the newline, so "programs: 190" would not pass for 19.
    for (const char *line :
         {"ARB_fragment_program: ", "NV_fragment_program: ", "using vertex profile: GLSL 1.20\n",
          "using fragment profile: GLSL 1.20\n", "programs: 19\n"})
        EXPECT_NE(c.out.find(line), std::string::npos) << line << " in\n" << c.out;
}

TEST(ProgramFiles, BrokenOrMissingSourcesAreFatalAndNamed) {
    // Source overwrites the file with the row's text. The other kinds first remove it, and all but
    // Missing then put something else in its place.
    enum Kind { Source, Missing, Directory, Oversized, Endless };
    struct Row {
        const char *file;
        Kind kind;
        const char *source;
        std::string message;
    };
    const std::string cap = std::to_string(shaderFileMaxBytes);
    // An undeclared name stops the compiler. A function declared but never defined compiles, and
    // fails only when the program is linked, so the two reports can be told apart.
    const Row rows[] = {
        {"ps_uv.frag", Source, "#version 120\nvoid main() { gl_FragColor = vec4(oops); }\n",
         "MOSK: data/shaders/ps_uv.frag: compile error"},
        {"ps_blood.frag", Missing, nullptr, "MOSK: data/shaders/ps_blood.frag not found"},
        {"vs_squil.vert", Source,
         "#version 120\nvoid helper();\nvoid main() { helper(); gl_Position = ftransform(); }\n",
         "MOSK: data/shaders/vs_squil.vert: link error"},
        // A read error is no compile error.
        {"ps_test.frag", Directory, nullptr,
         "MOSK: data/shaders/ps_test.frag: read error (Is a directory)"},
        {"vs_test.vert", Oversized, nullptr,
         "MOSK: data/shaders/vs_test.vert: larger than " + cap +
             " bytes, too large for a shader source"},
        {"ps_blur.frag", Endless, nullptr,
         "MOSK: data/shaders/ps_blur.frag: larger than " + cap +
             " bytes, too large for a shader source"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.file);
        std::string dir = shaderCopy();
        std::string path = dir + "/data/shaders/" + r.file;
        if (r.kind == Source)
            ASSERT_TRUE(writeFileAtomic(path, std::string(r.source)));
        else
            fs::remove(path);
        // The regular file has to be gone by now, since neither a directory nor a symlink can be
        // created over it.
        if (r.kind == Directory) fs::create_directory(path);
        // /dev/zero reports size 0 and never ends, so a size check before reading would not stop
        // it; the limit has to hold during the read.
        if (r.kind == Endless) fs::create_symlink("/dev/zero", path);
        // The heading adds 16 bytes to the filler, which puts the file 16 bytes over the limit.
        if (r.kind == Oversized) {
            ASSERT_TRUE(
                writeFileAtomic(path, "#version 120\n// " + std::string(shaderFileMaxBytes, '-')));
        }
        ChildResult c = runProgram(LOAD_PROBE_EXE, {"shaders"}, 60, dir, 1024);
        EXPECT_EQ(c.exitCode, 1);
        EXPECT_FALSE(c.timedOut);
        EXPECT_NE(c.err.find(r.message), std::string::npos) << c.err;
        if (r.kind == Directory || r.kind == Oversized || r.kind == Endless) {
            EXPECT_EQ(c.err.find("compile error"), std::string::npos) << c.err;
        }
        // A reader that kept swallowing the endless file would show up here as memory use.
        EXPECT_LT(c.peakRssMb, 300);
    }
}

}  // namespace
