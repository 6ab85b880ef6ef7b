// Texture binds and combiner presets: GL state read back per unit after each
// preset and flag word, and one rendered cross-fade.
#include <cmath>

#include "engine/mosk.h"
#include "harness.h"

namespace {

GLint getInt(GLenum e) {
    // If the GL rejects the enum it leaves v alone, so the result is 0 and the recorded error
    // fails the test in TearDown.
    GLint v = 0;
    glGetIntegerv(e, &v);
    return v;
}
// Reads the texture bound on the active unit, so callers must select the unit first. The same
// holds for env, genMode and on with texture state.
GLint texParam(GLenum target, GLenum p) {
    GLint v = 0;
    glGetTexParameteriv(target, p, &v);
    return v;
}
GLint env(GLenum p) {
    GLint v = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, p, &v);
    return v;
}
GLint genMode(GLenum coord) {
    GLint v = 0;
    glGetTexGeniv(coord, GL_TEXTURE_GEN_MODE, &v);
    return v;
}
bool on(GLenum cap) { return glIsEnabled(cap) == GL_TRUE; }
// The unit enums are consecutive, so adding the index works. The selection stays in force, and
// callers return to unit 0 when done.
void selectUnit(int i) { mglActiveTextureARB(GL_TEXTURE0_ARB + i); }

// Texture matrix of unit i as its diagonal (the presets only scale).
void expectScales(int unit, float s, float t, float r, const char *what) {
    selectUnit(unit);
    float m[16];
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    selectUnit(0);
    // GL stores matrices by column, but for a pure scale the order does not matter: the factors
    // sit at elements 0, 5, 10 and 15. Checking all 16 also catches a stray translation or a
    // matrix left over from an earlier bind.
    const float want[16] = {s, 0, 0, 0, 0, t, 0, 0, 0, 0, r, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; i++)
        EXPECT_FLOAT_EQ(m[i], want[i]) << what << " unit " << unit << " element " << i;
}

class TexUnits : public GlTest {
protected:
    // Shared by all tests of the suite, so tests must not alter these records; CubeMapFlag works
    // on a copy for that reason.
    static Texture *mip, *flat, *scaled, *other;
    static void SetUpTestSuite() {
        // A static SetUpTestSuite hides the one in the base class, so it has to be called by name,
        // and before the textures below are made.
        GlTest::SetUpTestSuite();
        mip = moskSolidTexture(4, 4, 100, 100, 100, 255, 1, 1, 1, 0);
        flat = moskSolidTexture(4, 4, 100, 100, 100, 255, 1, 1, 1, TexNoMipmap);
        // The scales differ from 1 and from each other, so swapped S and T or a matrix that was
        // not loaded is noticed. The texture called other does the same for R with its factor 2.
        scaled = moskSolidTexture(4, 4, 100, 100, 100, 255, 0.625f, 0.703125f, 1, 0);
        other = moskSolidTexture(4, 4, 1, 2, 3, 4, 0.5f, 0.25f, 2, TexNoMipmap);
    }
    void SetUp() override {
        moskResetState(nullptr);
        // CubeMapFlag clears this global. Saving it here and restoring it in TearDown keeps later
        // tests unaffected even if that test stops early.
        savedCube = cubeMapSupported;
    }
    void TearDown() override {
        cubeMapSupported = savedCube;
        moskDisableTextureUnits();
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }
    int savedCube = 0;
};
Texture *TexUnits::mip, *TexUnits::flat, *TexUnits::scaled, *TexUnits::other;

struct FlagCase {
    const char *name;
    bool noMipTexture;  // bind the TexNoMipmap texture instead of the mip-mapped one
    uint32_t flags;
    // One wrap value is expected for both S and T.
    GLint minFilter, magFilter, wrap;
    bool genS, genT, genR;
    GLint mode;  // texgen mode of S and T when generation is on
};

// The rows also pin down precedence. A texture without mip levels gets a filter that needs none,
// whatever the caller asks for; TexSphereMap wins over TexObjectLinear, and that wins over
// TexEyeLinear. Blend, cull and combine bits must leave the texture state as flags 0 would.
const FlagCase flagCases[] = {
    {"mip-mapped, flags 0", false, 0, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_REPEAT, false, false,
     false, 0},
    {"TexTrilinear", false, TexTrilinear, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT, false,
     false, false, 0},
    {"own TexNoMipmap beats TexTrilinear", true, TexTrilinear, GL_LINEAR, GL_LINEAR, GL_REPEAT,
     false, false, false, 0},
    {"TexNearest", false, TexNearest, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, GL_REPEAT, false,
     false, false, 0},
    {"TexNearest, own TexNoMipmap", true, TexNearest, GL_NEAREST, GL_NEAREST, GL_REPEAT, false,
     false, false, 0},
    {"TexNearest|TexNoMipmap by caller", false, TexNearest | TexNoMipmap, GL_NEAREST, GL_NEAREST,
     GL_REPEAT, false, false, false, 0},
    {"TexClamp", false, TexClamp, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_CLAMP_TO_EDGE, false,
     false, false, 0},
    {"non-texture bits ignored", false, BlendAdd | NoCull | CombineDot3, GL_LINEAR_MIPMAP_NEAREST,
     GL_LINEAR, GL_REPEAT, false, false, false, 0},
    {"TexSphereMap", false, TexSphereMap, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_REPEAT, true,
     true, false, GL_SPHERE_MAP},
    {"TexSphereMap|TexObjectLinear", false, TexSphereMap | TexObjectLinear,
     GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_REPEAT, true, true, false, GL_SPHERE_MAP},
    {"TexObjectLinear|TexEyeLinear", false, TexObjectLinear | TexEyeLinear,
     GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_REPEAT, true, true, false, GL_OBJECT_LINEAR},
    {"TexEyeLinear", false, TexEyeLinear | TexClamp, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR,
     GL_CLAMP_TO_EDGE, true, true, false, GL_EYE_LINEAR},
};

TEST_F(TexUnits, FlagWordsSetFiltersWrapsAndCoordinateGeneration) {
    for (const FlagCase &c : flagCases) {
        SCOPED_TRACE(c.name);
        // Generation left on by an earlier bind must be switched off again.
        moskBindTexture(mip, TexSphereMap | TexNearest);
        // The filter belongs to the texture object and generation to the unit, so this bind has to
        // reset both: mip still holds nearest filters from the previous line, and the unit still
        // has sphere mapping on.
        moskBindTexture(c.noMipTexture ? flat : mip, c.flags);
        EXPECT_EQ(getInt(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE0_ARB);
        EXPECT_EQ(texParam(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), c.minFilter);
        EXPECT_EQ(texParam(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), c.magFilter);
        EXPECT_EQ(texParam(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), c.wrap);
        EXPECT_EQ(texParam(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T), c.wrap);
        EXPECT_EQ(on(GL_TEXTURE_GEN_S), c.genS);
        EXPECT_EQ(on(GL_TEXTURE_GEN_T), c.genT);
        EXPECT_EQ(on(GL_TEXTURE_GEN_R), c.genR);
        EXPECT_FALSE(on(GL_TEXTURE_GEN_Q));
        if (c.genS) {
            EXPECT_EQ(genMode(GL_S), c.mode);
            EXPECT_EQ(genMode(GL_T), c.mode);
        }
        // The planes (1, 0, 0, 0) and (0, 0, 1, 0) mean s = x and t = z: a vertex at (2, 5, 7)
        // gets the coordinates (2, 7). Height y plays no part.
        if (c.mode == GL_OBJECT_LINEAR) {
            float s[4], t[4];
            glGetTexGenfv(GL_S, GL_OBJECT_PLANE, s);
            glGetTexGenfv(GL_T, GL_OBJECT_PLANE, t);
            EXPECT_EQ(s[0], 1.0f);
            EXPECT_EQ(s[1], 0.0f);
            EXPECT_EQ(s[2], 0.0f);
            EXPECT_EQ(s[3], 0.0f);
            EXPECT_EQ(t[0], 0.0f);
            EXPECT_EQ(t[1], 0.0f);
            EXPECT_EQ(t[2], 1.0f);
            EXPECT_EQ(t[3], 0.0f);
        }
        // Plain bind: modulate by the primary colour, environment colour white.
        EXPECT_EQ(env(GL_TEXTURE_ENV_MODE), GL_MODULATE);
        float ec[4];
        glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, ec);
        // With components in the range 0 to 1 the sum reaches 4 just when all four are 1, so one
        // comparison covers white with full alpha.
        EXPECT_EQ(ec[0] + ec[1] + ec[2] + ec[3], 4.0f);
    }
}

TEST_F(TexUnits, CubeMapFlag) {
    // With cube maps: reflection-map generation on S, T and R.
    ASSERT_TRUE(cubeMapSupported);
    moskBindTexture(mip, TexCubeMap);
    EXPECT_TRUE(on(GL_TEXTURE_GEN_R));
    EXPECT_EQ(genMode(GL_S), GL_REFLECTION_MAP_ARB);
    EXPECT_EQ(genMode(GL_R), GL_REFLECTION_MAP_ARB);
    EXPECT_TRUE(on(GL_TEXTURE_2D)) << "a 2D texture stays on the 2D target";

    // A cube-map Texture where cube maps are missing: 2D with sphere mapping.
    cubeMapSupported = 0;
    // The copy shares the GL name with mip, so the binding can be checked, while its changed flags
    // leave the shared record alone.
    Texture fake = *mip;
    fake.flags = TexCubeMap;
    moskBindTexture(&fake, 0);
    EXPECT_TRUE(on(GL_TEXTURE_2D));
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), (GLint)mip->glName);
    EXPECT_EQ(texParam(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_TRUE(on(GL_TEXTURE_GEN_S));
    // The bind above switched R generation on. Sphere mapping uses S and T only, so the fallback
    // has to switch R off again.
    EXPECT_FALSE(on(GL_TEXTURE_GEN_R));
    EXPECT_EQ(genMode(GL_S), GL_SPHERE_MAP);
    EXPECT_EQ(genMode(GL_T), GL_SPHERE_MAP);
}

// Snapshot of one unit's combiner, taken as a whole so that tests can compare several units
// without switching between checks.
struct UnitState {
    bool enabled;
    GLint envMode;
    GLint rgb, alpha;
    GLint src0, src1, src2, op2Rgb, op2Alpha;
};
UnitState unitState(int unit) {
    // The queries below read the active unit, so the selection must come first. The function ends
    // on unit 0 whatever was active before, so a test that cares about the active unit has to
    // check it earlier.
    selectUnit(unit);
    UnitState s{on(GL_TEXTURE_2D),         env(GL_TEXTURE_ENV_MODE), env(GL_COMBINE_RGB_ARB),
                env(GL_COMBINE_ALPHA_ARB), env(GL_SOURCE0_RGB_ARB),  env(GL_SOURCE1_RGB_ARB),
                env(GL_SOURCE2_RGB_ARB),   env(GL_OPERAND2_RGB_ARB), env(GL_OPERAND2_ALPHA_ARB)};
    // Every unit a combiner preset switches on is in combine mode.
    if (s.enabled && s.envMode != GL_MODULATE) {
        // GL_MODULATE is let through because a plain moskBindTexture uses it; any other mode on an
        // enabled unit has to be combine mode, or the combiner values read above would have no
        // effect.
        EXPECT_EQ(s.envMode, GL_COMBINE_ARB) << "unit " << unit;
    }
    selectUnit(0);
    return s;
}

struct StageCase {
    const char *name;
    // The flag words handed to the stage, one for colour and one for alpha; the two fields below
    // are the GL functions expected from them.
    uint32_t rgbMode, alphaMode;
    GLint rgb, alpha;
};
// Colour and alpha are decided separately. In the BlendAdd row with mixed words, colour sees
// BlendAdd | BlendMultiply and gives GL_ADD, while alpha sees BlendMultiply | CombineAddSigned and
// gives GL_MODULATE. BlendAlpha and CombineDot3 act on colour and leave alpha at GL_REPLACE.
const StageCase stageCases[] = {
    {"none", 0, 0, GL_REPLACE, GL_REPLACE},
    {"BlendAdd", BlendAdd, BlendAdd, GL_ADD, GL_ADD},
    {"BlendMultiply", BlendMultiply, BlendMultiply, GL_MODULATE, GL_MODULATE},
    {"CombineAddSigned", CombineAddSigned, CombineAddSigned, GL_ADD_SIGNED_ARB, GL_ADD_SIGNED_ARB},
    {"CombineDot3", CombineDot3, CombineDot3, GL_DOT3_RGB_ARB, GL_REPLACE},
    {"BlendAlpha (alpha step runs last)", BlendAlpha, BlendAlpha, GL_INTERPOLATE_ARB, GL_REPLACE},
    {"BlendAdd wins over BlendMultiply", BlendAdd | BlendMultiply, BlendMultiply | CombineAddSigned,
     GL_ADD, GL_MODULATE},
    {"BlendMultiply wins over BlendAlpha", BlendMultiply | BlendAlpha | CombineDot3, 0, GL_MODULATE,
     GL_REPLACE},
};

TEST_F(TexUnits, TextureStageCombineModes) {
    for (const StageCase &c : stageCases) {
        SCOPED_TRACE(c.name);
        moskSetTextureStage(GL_TEXTURE1_ARB, other, TexClamp, c.rgbMode, c.alphaMode);
        // This and the two texture checks below must precede unitState, which moves the selection
        // back to unit 0.
        EXPECT_EQ(getInt(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE1_ARB)
            << "the stage's unit stays active";
        EXPECT_EQ(texParam(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
        // The texture has no mip levels, so the expected filter is plain linear.
        EXPECT_EQ(texParam(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        UnitState s = unitState(1);
        EXPECT_TRUE(s.enabled);
        EXPECT_EQ(s.rgb, c.rgb);
        EXPECT_EQ(s.alpha, c.alpha);
        EXPECT_EQ(s.src0, GL_PREVIOUS_ARB);
        EXPECT_EQ(s.src1, GL_TEXTURE);
        // The third source is the interpolation weight, which the other functions do not use, so
        // it is checked for this function alone.
        if (c.rgb == GL_INTERPOLATE_ARB) {
            EXPECT_EQ(s.src2, GL_PRIMARY_COLOR_ARB);
            EXPECT_EQ(s.op2Rgb, GL_SRC_ALPHA);
            EXPECT_EQ(s.op2Alpha, GL_SRC_ALPHA);
        }
        expectScales(1, 0.5f, 0.25f, 2, c.name);
    }
    // A null texture switches the stage off, even though the blend words ask for GL_ADD.
    moskSetTextureStage(GL_TEXTURE1_ARB, nullptr, 0, BlendAdd, BlendAdd);
    EXPECT_FALSE(unitState(1).enabled);
}

TEST_F(TexUnits, FourUnitSetUpAndTheSingleBindAfterIt) {
    // The three modes at the end belong to units 1, 2 and 3; unit 0 has none, as it takes the
    // primary colour. The null fourth texture must leave unit 3 off despite its BlendMultiply.
    moskBindTextures(scaled, 0, other, 0, mip, TexSphereMap, nullptr, 0, CombineAddSigned, BlendAdd,
                     BlendMultiply);
    EXPECT_EQ(getInt(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE0_ARB);
    UnitState u0 = unitState(0), u1 = unitState(1), u2 = unitState(2), u3 = unitState(3);
    EXPECT_TRUE(u0.enabled);
    EXPECT_EQ(u0.envMode, GL_COMBINE_ARB);
    EXPECT_EQ(u0.rgb, GL_MODULATE);
    EXPECT_EQ(u0.alpha, GL_MODULATE);
    EXPECT_EQ(u0.src0, GL_TEXTURE);
    EXPECT_EQ(u0.src1, GL_PRIMARY_COLOR_ARB);
    EXPECT_EQ(u1.rgb, GL_ADD_SIGNED_ARB);
    EXPECT_EQ(u2.rgb, GL_ADD);
    EXPECT_TRUE(u2.enabled);
    // unitState has returned to unit 0, so unit 2 is selected again to read its texgen mode.
    selectUnit(2);
    EXPECT_EQ(genMode(GL_S), GL_SPHERE_MAP);
    selectUnit(0);
    EXPECT_FALSE(u3.enabled);
    expectScales(0, 0.625f, 0.703125f, 1, "t0");
    expectScales(1, 0.5f, 0.25f, 2, "t1");

    // The single bind switches the other units off again.
    moskBindTextures(mip, 0, mip, 0, mip, 0, mip, 0, BlendAdd, BlendAdd, BlendAdd);
    // All four units were just switched on, so the disabled units below are the work of this call
    // and not left over from the null texture before.
    moskBindTexture(scaled, 0);
    EXPECT_TRUE(unitState(0).enabled);
    // Unit 0 must also leave combine mode, or the single texture would go on using the preset's
    // sources.
    EXPECT_EQ(unitState(0).envMode, GL_MODULATE);
    for (int u = 1; u < 4; u++) EXPECT_FALSE(unitState(u).enabled) << "unit " << u;
    expectScales(0, 0.625f, 0.703125f, 1, "moskBindTexture");
}

struct PairCase {
    const char *name;
    uint32_t mode;
    // rgb0 serves for the alpha of unit 0 as well, since both channels there use the same
    // function.
    GLint rgb0, rgb1, alpha1;
};
// For BlendAlpha unit 0 replaces instead of modulating, so the primary colour stays out of the
// picture and its alpha acts purely as the weight on unit 1. Here alpha is interpolated too,
// unlike in the single stage, where it is GL_REPLACE.
const PairCase pairCases[] = {
    {"none", 0, GL_MODULATE, GL_REPLACE, GL_REPLACE},
    {"BlendAdd", BlendAdd, GL_MODULATE, GL_ADD, GL_ADD},
    {"BlendMultiply", BlendMultiply, GL_MODULATE, GL_MODULATE, GL_MODULATE},
    {"CombineAddSigned", CombineAddSigned, GL_MODULATE, GL_ADD_SIGNED_ARB, GL_ADD_SIGNED_ARB},
    {"CombineDot3", CombineDot3, GL_MODULATE, GL_DOT3_RGB_ARB, GL_REPLACE},
    {"BlendAlpha", BlendAlpha, GL_REPLACE, GL_INTERPOLATE_ARB, GL_INTERPOLATE_ARB},
};

TEST_F(TexUnits, TexturePairModes) {
    for (const PairCase &c : pairCases) {
        SCOPED_TRACE(c.name);
        moskBindTextures(mip, 0, mip, 0, mip, 0, mip, 0, BlendAdd, BlendAdd, BlendAdd);
        // The preceding bind leaves units 0 to 3 on, so this call has to switch off 2 and 3
        // itself. Different flags on the two textures show that each unit gets its own.
        moskBindTexturePair(scaled, TexClamp, other, TexSphereMap, c.mode);
        EXPECT_EQ(getInt(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE0_ARB);
        UnitState u0 = unitState(0), u1 = unitState(1);
        EXPECT_EQ(u0.rgb, c.rgb0);
        EXPECT_EQ(u0.alpha, c.rgb0);
        EXPECT_EQ(u0.src0, GL_TEXTURE);
        EXPECT_EQ(u1.rgb, c.rgb1);
        EXPECT_EQ(u1.alpha, c.alpha1);
        EXPECT_EQ(u1.src0, GL_PREVIOUS_ARB);
        EXPECT_EQ(u1.src1, GL_TEXTURE);
        if (c.rgb1 == GL_INTERPOLATE_ARB) {
            EXPECT_EQ(u1.src2, GL_PRIMARY_COLOR_ARB);
        }
        EXPECT_FALSE(unitState(2).enabled);
        EXPECT_FALSE(unitState(3).enabled);
        EXPECT_EQ(texParam(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
        selectUnit(1);
        EXPECT_EQ(genMode(GL_S), GL_SPHERE_MAP);
        selectUnit(0);
        // Sphere mapping was asked for on unit 1 alone and must not leak into unit 0.
        EXPECT_FALSE(on(GL_TEXTURE_GEN_S));
        expectScales(0, 0.625f, 0.703125f, 1, "t0");
        expectScales(1, 0.5f, 0.25f, 2, "t1");
    }
}

TEST_F(TexUnits, FrameBlendCombinerState) {
    // The texture with scales other than 1 is chosen on purpose: the identity matrices checked at
    // the end would prove nothing with a texture whose scales are 1.
    moskSetFrameBlendCombiner(scaled, TexNearest);
    EXPECT_EQ(getInt(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE0_ARB);
    UnitState u0 = unitState(0), u1 = unitState(1), u2 = unitState(2), u3 = unitState(3);
    EXPECT_EQ(u0.rgb, GL_REPLACE);
    EXPECT_EQ(u0.src0, GL_TEXTURE);
    EXPECT_EQ(u1.rgb, GL_INTERPOLATE_ARB);
    EXPECT_EQ(u1.alpha, GL_INTERPOLATE_ARB);
    EXPECT_EQ(u1.src0, GL_PREVIOUS_ARB);
    EXPECT_EQ(u1.src1, GL_TEXTURE);
    EXPECT_EQ(u1.src2, GL_PRIMARY_COLOR_ARB);
    EXPECT_EQ(u1.op2Rgb, GL_SRC_ALPHA);
    // Unit 2 tints the blended colour by the primary colour. Its alpha is GL_REPLACE, so the blend
    // weight held in the primary alpha is not multiplied into the result.
    EXPECT_EQ(u2.rgb, GL_MODULATE);
    EXPECT_EQ(u2.alpha, GL_REPLACE);
    EXPECT_EQ(u2.src0, GL_PREVIOUS_ARB);
    EXPECT_EQ(u2.src1, GL_PRIMARY_COLOR_ARB);
    EXPECT_FALSE(u3.enabled);
    selectUnit(1);
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), (GLint)scaled->glName);
    EXPECT_EQ(texParam(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    selectUnit(2);
    // The combiner takes neither source from this texture, but a fixed-function unit needs a
    // usable texture bound to take part at all.
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), (GLint)whiteTexture->glName);
    selectUnit(0);
    // Coordinates are taken as given: identity matrices, whatever the scales.
    for (int u = 0; u < 3; u++) expectScales(u, 1, 1, 1, "frame blend");
}

TEST_F(TexUnits, FrameBlendCombinerCrossFadesTwoCellsTintedByTheColour) {
    // Left texel red-ish, right texel blue-ish, with different alphas.
    Texture *sheet = moskSolidTexture(2, 1, 0, 0, 0, 0, 1, 1, 1, TexNoMipmap);
    // Two RGBA texels. The weights 0.25 and 0.75 and the differing alphas make the result change
    // if the cells are swapped or the weight is reversed.
    unsigned char px[8] = {200, 0, 40, 255, 0, 200, 120, 100};
    moskUpdateTexture(sheet, px);

    moskFlatMode(NoCull | NoDepthTest);
    glDisable(GL_ALPHA_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    moskSetFrameBlendCombiner(sheet, TexNearest);
    // Primary colour: RGB tint (1, 0.5, 1), alpha = weight of unit 0's cell.
    glColor4f(1, 0.5f, 1, 0.25f);
    glBegin(GL_QUADS);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (auto &c : corners) {
        // In a sheet two texels wide, 0.25 and 0.75 are the texel centres. The coordinates are the
        // same at all four corners, so the whole quad has one colour and the mean over a patch is
        // that colour.
        mglMultiTexCoord2fARB(GL_TEXTURE0_ARB, 0.25f, 0.5f);  // left cell
        mglMultiTexCoord2fARB(GL_TEXTURE1_ARB, 0.75f, 0.5f);  // right cell
        // glVertex2f emits the vertex with the current coordinates, so it has to come after both
        // of them.
        glVertex2f(c[0], c[1]);
    }
    glEnd();
    moskDisableTextureUnits();
    double m[4];
    PictureArea area = moskPictureArea();
    meanColour(area.x + 100, area.y + 100, 50, 50, m);
    // Interpolation gives unit 0 the weight a and unit 1 the weight 1 - a, with a = 0.25. Red is
    // 50, green 150 halved by the tint to 75, and blue 10 + 90 = 100.
    EXPECT_NEAR(m[0], (0.25 * 200 + 0.75 * 0) * 1.0, 3);
    EXPECT_NEAR(m[1], (0.25 * 0 + 0.75 * 200) * 0.5, 3);
    EXPECT_NEAR(m[2], (0.25 * 40 + 0.75 * 120) * 1.0, 3);
    // 63.75 + 75 = 138.75. Had the primary alpha been multiplied in as well, the value would be
    // about 35.
    EXPECT_NEAR(m[3], 0.25 * 255 + 0.75 * 100, 3) << "alpha is the faded texel alpha alone";
}

}  // namespace
