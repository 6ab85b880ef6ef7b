// Render state: flag words -> GL state, viewport rule, bracket, reset,
// random generator and face normals, read back from a real context.
#include <cmath>

#include "base/runstate.h"
#include "engine/mosk.h"
#include "harness.h"
#include "shell/loop.h"
#include "shell/options.h"
#include "shell/run.h"

namespace {

// Only for queries that return one value: GL writes straight into v, so GL_VIEWPORT with its four
// integers would overrun it. A rejected query leaves 0 and an error flag that TearDown reports.
GLint getInt(GLenum e) {
    GLint v = 0;
    glGetIntegerv(e, &v);
    return v;
}
bool enabled(GLenum cap) { return glIsEnabled(cap) == GL_TRUE; }

class RenderState : public GlTest {
protected:
    // Every test starts from the reset state, so none depends on what the one before it left
    // enabled.
    void SetUp() override { moskResetState(nullptr); }
    // GL keeps an error flag until it is read, so this one check covers all calls made during the
    // test.
    void TearDown() override { EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR); }
};

// One flag word and the GL state expected after it is applied to a freshly reset context.
struct FlagCase {
    const char *name;
    uint32_t flags;
    bool cull;
    GLenum cullFace;  // checked when cull is on
    bool depthTest;
    // Expected separately from depthTest, because NoDepthWrite masks writes while the test stays
    // on, and NoDepthTest turns off both.
    GLboolean depthWrite;
    GLenum depthFunc;
    bool blend;
    GLenum src, dst;  // checked when blend is on
    bool alphaTest;
    GLenum shade;
};

// Rows with two competing bits fix which one wins: NoCull over CullFront, add over alpha, invert
// over multiply, alpha over screen, and inverse destination alpha over destination alpha. Blended
// rows expect GL_LEQUAL, so a second pass over the same geometry passes at equal depth; unblended
// rows expect GL_LESS.
const FlagCase flagCases[] = {
    {"none", 0, true, GL_BACK, true, GL_TRUE, GL_LESS, false, 0, 0, true, GL_SMOOTH},
    {"NoCull", NoCull, false, 0, true, GL_TRUE, GL_LESS, false, 0, 0, true, GL_SMOOTH},
    {"CullFront", CullFront, true, GL_FRONT, true, GL_TRUE, GL_LESS, false, 0, 0, true, GL_SMOOTH},
    {"CullFront|NoCull", CullFront | NoCull, false, 0, true, GL_TRUE, GL_LESS, false, 0, 0, true,
     GL_SMOOTH},
    {"NoDepthTest", NoDepthTest, true, GL_BACK, false, GL_FALSE, GL_LESS, false, 0, 0, true,
     GL_SMOOTH},
    {"NoDepthWrite", NoDepthWrite, true, GL_BACK, true, GL_FALSE, GL_LESS, false, 0, 0, true,
     GL_SMOOTH},
    {"NoDepthTest|NoDepthWrite", NoDepthTest | NoDepthWrite, true, GL_BACK, false, GL_FALSE,
     GL_LESS, false, 0, 0, true, GL_SMOOTH},
    {"BlendAdd", BlendAdd, true, GL_BACK, true, GL_TRUE, GL_LEQUAL, true, GL_ONE, GL_ONE, true,
     GL_SMOOTH},
    {"BlendAdd|BlendAlpha", BlendAdd | BlendAlpha, true, GL_BACK, true, GL_TRUE, GL_LEQUAL, true,
     GL_ONE, GL_ONE, true, GL_SMOOTH},
    {"BlendInvMultiply", BlendInvMultiply, true, GL_BACK, true, GL_TRUE, GL_LEQUAL, true, GL_ZERO,
     GL_ONE_MINUS_SRC_COLOR, true, GL_SMOOTH},
    {"BlendInvert|BlendMultiply", BlendInvert | BlendMultiply, true, GL_BACK, true, GL_TRUE,
     GL_LEQUAL, true, GL_ONE_MINUS_DST_COLOR, GL_ZERO, true, GL_SMOOTH},
    {"BlendMultiply", BlendMultiply, true, GL_BACK, true, GL_TRUE, GL_LEQUAL, true, GL_ZERO,
     GL_SRC_COLOR, true, GL_SMOOTH},
    {"BlendAlpha", BlendAlpha, true, GL_BACK, true, GL_TRUE, GL_LEQUAL, true, GL_SRC_ALPHA,
     GL_ONE_MINUS_SRC_ALPHA, true, GL_SMOOTH},
    {"BlendAlpha|BlendScreen", BlendAlpha | BlendScreen, true, GL_BACK, true, GL_TRUE, GL_LEQUAL,
     true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, true, GL_SMOOTH},
    {"BlendInvDstAlpha|BlendDstAlpha", BlendInvDstAlpha | BlendDstAlpha, true, GL_BACK, true,
     GL_TRUE, GL_LEQUAL, true, GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA, true, GL_SMOOTH},
    {"BlendDstAlpha", BlendDstAlpha, true, GL_BACK, true, GL_TRUE, GL_LEQUAL, true, GL_DST_ALPHA,
     GL_ONE_MINUS_DST_ALPHA, true, GL_SMOOTH},
    {"BlendScreen", BlendScreen, true, GL_BACK, true, GL_TRUE, GL_LEQUAL, true, GL_ONE,
     GL_ONE_MINUS_SRC_COLOR, true, GL_SMOOTH},
    {"CombineDot3 alone", CombineDot3, true, GL_BACK, true, GL_TRUE, GL_LESS, false, 0, 0, true,
     GL_SMOOTH},
    {"FlatShade", FlatShade, true, GL_BACK, true, GL_TRUE, GL_LESS, false, 0, 0, true, GL_FLAT},
    {"texture and mesh bits only", TexClamp | TexNoMipmap | MeshWrapFix | TexCubeMap, true, GL_BACK,
     true, GL_TRUE, GL_LESS, false, 0, 0, true, GL_SMOOTH},
};

TEST_F(RenderState, FlagWordsSetTheirGlState) {
    for (const FlagCase &c : flagCases) {
        SCOPED_TRACE(c.name);
        // Without a reset for each row, state set by the previous flag word could make a row pass
        // or fail wrongly.
        moskResetState(nullptr);
        // A known starting function means that GL_GREATER, read below, can only have come from the
        // flag call.
        glAlphaFunc(GL_ALWAYS, 0);
        moskSetRenderFlags(c.flags);
        EXPECT_EQ(enabled(GL_CULL_FACE), c.cull);
        if (c.cull) {
            EXPECT_EQ(getInt(GL_CULL_FACE_MODE), (GLint)c.cullFace);
        }
        EXPECT_EQ(enabled(GL_DEPTH_TEST), c.depthTest);
        GLboolean mask;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_EQ(mask, c.depthWrite);
        EXPECT_EQ(getInt(GL_DEPTH_FUNC), (GLint)c.depthFunc);
        EXPECT_EQ(enabled(GL_BLEND), c.blend);
        if (c.blend) {
            EXPECT_EQ(getInt(GL_BLEND_SRC), (GLint)c.src);
            EXPECT_EQ(getInt(GL_BLEND_DST), (GLint)c.dst);
        }
        // The alpha test is enabled by the reset; only BlendAlpha (when it
        // wins) changes its function.
        bool alphaWins = c.blend && c.src == GL_SRC_ALPHA;
        EXPECT_EQ(enabled(GL_ALPHA_TEST), c.alphaTest);
        EXPECT_EQ(getInt(GL_ALPHA_TEST_FUNC), alphaWins ? GL_GREATER : GL_ALWAYS);
        EXPECT_EQ(getInt(GL_SHADE_MODEL), (GLint)c.shade);
    }
}

// The alpha test enable is tried from both sides: a word without blend bits must not switch it on,
// and BlendAdd must not switch it off.
TEST_F(RenderState, NoBlendBitLeavesAlphaTestAlone) {
    glDisable(GL_ALPHA_TEST);
    moskSetRenderFlags(0);
    EXPECT_FALSE(enabled(GL_ALPHA_TEST));
    glEnable(GL_ALPHA_TEST);
    moskSetRenderFlags(BlendAdd);
    EXPECT_TRUE(enabled(GL_ALPHA_TEST));
}

TEST_F(RenderState, StencilDecrementOnlyWhenAsked) {
    // With GL_ALWAYS the stencil test cannot fail, so each fragment that also passes the depth
    // test lowers the stored value by one. GL_DECR stops at 0 instead of wrapping.
    moskSetRenderFlags(StencilDecrement);
    EXPECT_TRUE(enabled(GL_STENCIL_TEST));
    EXPECT_EQ(getInt(GL_STENCIL_FUNC), GL_ALWAYS);
    // The reference reads back clamped to the stencil bits the window has.
    EXPECT_EQ(getInt(GL_STENCIL_PASS_DEPTH_PASS), GL_DECR);
    EXPECT_EQ(getInt(GL_STENCIL_FAIL), GL_KEEP);
    moskSetRenderFlags(0);  // without the bit the stencil state stays
    EXPECT_TRUE(enabled(GL_STENCIL_TEST));
}

TEST_F(RenderState, BracketRestoresEnablesButNotBlendOrAlphaFunction) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The bracket covers the enables and the modelview matrix. The blend factors and the alpha
    // function set inside it leak out, so code that follows must set its own before it blends or
    // alpha tests.
    moskPushState();
    moskSetRenderFlags(BlendAlpha | NoCull);
    glTranslatef(1, 2, 3);
    moskPopState();
    EXPECT_FALSE(enabled(GL_BLEND));
    EXPECT_TRUE(enabled(GL_CULL_FACE));
    EXPECT_EQ(getInt(GL_ALPHA_TEST_FUNC), GL_GREATER);
    EXPECT_EQ(getInt(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(getInt(GL_MATRIX_MODE), GL_MODELVIEW);
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // Element 12 is the x translation in column-major order: 1 inside the bracket, and 0 again
    // once the matrix is restored.
    EXPECT_EQ(m[12], 0.0f);
    moskResetState(nullptr);
    EXPECT_EQ(getInt(GL_ALPHA_TEST_FUNC), GL_ALWAYS);
}

TEST_F(RenderState, ResetEstablishesTheBaseline) {
    // The state is first moved away from the baseline, so the checks after the reset cannot pass
    // merely because nothing was ever changed.
    glEnable(GL_BLEND);
    glEnable(GL_FOG);
    glDisable(GL_DEPTH_TEST);
    glShadeModel(GL_FLAT);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_CLIP_PLANE3);
    glDepthMask(GL_FALSE);
    glColor4f(0.2f, 0.3f, 0.4f, 0.5f);
    renderTarget = (Texture *)1;  // never dereferenced by the reset
    vertexCount = triangleCount = 7;
    moskResetState(nullptr);
    EXPECT_FALSE(enabled(GL_BLEND));
    EXPECT_FALSE(enabled(GL_FOG));
    EXPECT_TRUE(enabled(GL_DEPTH_TEST));
    // The reset leaves GL_LEQUAL, whereas moskSetRenderFlags(0) sets GL_LESS, so a reset and an
    // empty flag word are not interchangeable.
    EXPECT_EQ(getInt(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(getInt(GL_SHADE_MODEL), GL_SMOOTH);
    EXPECT_TRUE(enabled(GL_NORMALIZE));
    EXPECT_FALSE(enabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(enabled(GL_CLIP_PLANE3));
    EXPECT_TRUE(enabled(GL_CULL_FACE));
    EXPECT_EQ(getInt(GL_FRONT_FACE), GL_CCW);
    GLboolean mask;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_TRUE);
    float colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    EXPECT_FLOAT_EQ(colour[3], 1.0f);
    float diffuse[4];
    // 0.8 is GL's own default diffuse value.
    glGetMaterialfv(GL_BACK, GL_DIFFUSE, diffuse);
    EXPECT_NEAR(diffuse[0], 0.8f, 1e-6);
    EXPECT_EQ(renderTarget, nullptr);
    EXPECT_EQ(vertexCount, 0);
    EXPECT_EQ(triangleCount, 0);
}

// Saves and restores the ScreenInfo fields the viewport rule reads.
struct ScreenOverride {
    // Member initialisers run before the constructor body, so this copy holds the values from
    // before the override.
    ScreenInfo saved = screenInfo;
    ScreenOverride(int w, int h, float aspect) {
        screenInfo.width = w;
        screenInfo.height = h;
        moskSetAspect(aspect);
    }
    // Only the struct is put back. A GL viewport applied in the meantime stays until
    // moskApplyViewport is called again.
    ~ScreenOverride() { screenInfo = saved; }
};

// The picture is the widest 16:9 area, centred vertically. For 1024 x 768 it is 1024 * 9 / 16 =
// 576 rows high, which leaves (768 - 576) / 2 = 96 rows below it.
TEST_F(RenderState, ViewportRule) {
    struct Case {
        int w, h;
        float aspect;
        GLint expect[4];
    } cases[] = {
        {1024, 768, 4.0f / 3.0f, {0, 96, 1024, 576}},
        {640, 480, 4.0f / 3.0f, {0, 60, 640, 360}},
        {1920, 1080, 16.0f / 9.0f, {0, 0, 1920, 1080}},
        // 16:10 stores letterbox 0.90000004, so the band truncates to 39.
        {1280, 800, 1.6f, {0, 39, 1280, 720}},
    };
    for (const Case &c : cases) {
        // The override ends with each pass of the loop, so every case starts from the real screen
        // values.
        ScreenOverride screen(c.w, c.h, c.aspect);
        moskApplyViewport();
        GLint vp[4];
        glGetIntegerv(GL_VIEWPORT, vp);
        for (int i = 0; i < 4; i++) EXPECT_EQ(vp[i], c.expect[i]) << c.w << "x" << c.h << " #" << i;
    }
    EXPECT_FLOAT_EQ(ScreenOverride(640, 480, 4.0f / 3.0f).saved.letterbox, screenInfo.letterbox);
}

TEST_F(RenderState, RenderTargetViewportCoversTheUsedArea) {
    // The used area is the fraction times the texture size: 0.625 * 1024 = 640 and 0.703125 * 512
    // = 360.
    Texture target = {0, 0.625f, 0.703125f, 1.0f, 1024, 512, 0};
    renderTarget = &target;
    moskSetOrtho();
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    // The target is a local variable, so the global pointer must be cleared before the function
    // returns. Doing it ahead of the checks keeps it independent of their outcome.
    renderTarget = nullptr;
    EXPECT_EQ(vp[0], 0);
    EXPECT_EQ(vp[1], 0);
    EXPECT_EQ(vp[2], 640);
    EXPECT_EQ(vp[3], 360);
}

TEST_F(RenderState, CameraUsesSixteenByNineWhateverTheScreen) {
    // A 4:3 screen makes a wrong aspect visible: p[0] would be 0.75 instead of 0.5625.
    ScreenOverride screen(1024, 768, 4.0f / 3.0f);
    Camera cam = moskDefaultCamera(5);
    EXPECT_EQ(cam.eye[2], -5.0f);
    EXPECT_EQ(cam.fov, 90.0f);
    EXPECT_EQ(moskSetCamera(&cam), 0);
    float p[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    // gluPerspective: p[0] = f / aspect, p[5] = f, with f = 1/tan(45 deg) = 1.
    EXPECT_NEAR(p[5], 1.0f, 1e-5);
    EXPECT_NEAR(p[0], 9.0f / 16.0f, 1e-5);
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // Eye space looks along negative z, so an origin 5 units in front of the camera lands at z -5.
    EXPECT_NEAR(m[14], -5.0f, 1e-5);  // eye 5 units from the origin
}

TEST_F(RenderState, ClearsLeaveTheLetterboxBandsBlackAndCountFullClears) {
    ScreenInfo saved = screenInfo;
    moskSetAspect(4.0f / 3.0f);  // letterbox bands of 60 rows in 640 x 480
    int savedDone = loadingDone;
    // The counter has to start from zero for the total of 10 after ten frames to mean one full
    // clear per call.
    moskTestResetRender();
    loadingDone = 1;
    for (int frame = 0; frame < 10; frame++) {
        glViewport(0, 0, screenInfo.width, screenInfo.height);
        glClearColor(1, 1, 1, 1);
        // The window is painted white first, so black read back afterwards must come from
        // moskClearScreen. glClear ignores the viewport, so the white reaches the letterbox rows
        // as well.
        glClear(GL_COLOR_BUFFER_BIT);
        moskClearScreen();
        double band[4], picture[4];
        meanColour(0, 0, 640, 60, band);
        meanColour(0, 60, 640, 360, picture);
        EXPECT_EQ(picture[0], 0.0) << "frame " << frame;
        EXPECT_EQ(band[0], 0.0) << "frame " << frame;
    }
    EXPECT_EQ(fullClearCount, 10);
    loadingDone = savedDone;
    moskTestResetRender();
    // screenInfo goes back before moskApplyViewport, which computes the viewport from it.
    screenInfo = saved;
    moskApplyViewport();
}

// Each state is the previous one times 69069 plus 1, modulo 2^32: 0 gives 1, then 69070, then
// 475628535. The number returned is the state shifted right by 17 bits, so 475628535 gives 3628.
TEST(RandomNumbers, SequenceFromStateZero) {
    moskTestResetRandom();
    const int expected[] = {0, 0, 3628, 25004, 5897, 29585};
    const uint32_t states[] = {1, 69070, 475628535, 3277404108u, 772999773, 3877832058u};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(moskRand(), expected[i]);
        // The first two draws both return 0 from different states, so the state is compared too;
        // the returned value alone would hide its low 17 bits.
        EXPECT_EQ(randState, states[i]);
    }
    moskTestResetRandom();
    // The float is the new state divided by 2^32: 1 gives 2.33e-10, 69070 gives 1.608e-05 and
    // 475628535 gives 0.1107.
    EXPECT_NEAR(moskRandFloat(), 2.33e-10, 0.01e-10);
    EXPECT_NEAR(moskRandFloat(), 1.608e-05, 0.001e-5);
    EXPECT_NEAR(moskRandFloat(), 0.1107, 0.0001);
    randState = 0xFFFFFFFFu - 69069u;  // a state whose successor rounds up to 1.0
    float f = moskRandFloat();
    EXPECT_GE(f, 0.0f);
    EXPECT_LE(f, 1.0f);
}

TEST(FaceNormal, CounterClockwiseUnitAndDegenerate) {
    const float a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {0, 3, 0};
    float n[3];
    moskFaceNormal(c, a, b, n);  // (c-b) x (a-b) for the triangle c, a, b
    EXPECT_NEAR(n[0], 0, 1e-6);
    EXPECT_NEAR(n[1], 0, 1e-6);
    EXPECT_NEAR(std::fabs(n[2]), 1, 1e-6);
    // Here (c - b) is (-2, 3, 0) and (a - b) is (-2, 0, 0). Their cross product is (0, 0, 6),
    // which normalises to +z.
    moskFaceNormal(a, b, c, n);
    EXPECT_NEAR(n[2], 1, 1e-6);  // CCW seen from +z
    // Two equal corners give a zero cross product, and dividing by its length would yield NaN. The
    // result must still be a finite unit vector; its direction is left open.
    moskFaceNormal(a, a, b, n);
    EXPECT_TRUE(std::isfinite(n[0]) && std::isfinite(n[1]) && std::isfinite(n[2]));
    EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1, 1e-6);
}

}  // namespace
