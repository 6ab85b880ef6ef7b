/*
 * Turns flag and mode words into fixed-function state for up to four texture units. For each unit
 * in use, the code makes it active, enables and binds the texture's target, then sets filtering,
 * wrapping, coordinate generation, combiner and texture matrix; the order matters because these GL
 * calls act on the active unit and on the texture bound there. The combiners form a chain in which
 * a later unit reads the result of the one before it. Nothing is saved here, so state set by one
 * preset stays until another call changes it.
 */
#include "engine/mosk.h"

// A flag tested in moskSetTextureFlags must have its bit in this mask, or it is dropped before the
// tests.
const uint32_t textureFlagMask = 0x0C00003F;
const float envColour[4] = {1, 1, 1, 1};

// Object-linear generation projects onto the ground plane: s = x, t = z.
static const float objectPlaneS[4] = {1, 0, 0, 0};
static const float objectPlaneT[4] = {0, 0, 1, 0};

// Generation switches belong to the active unit, not to the texture, so all four are set each
// time; otherwise one left on by an earlier texture would replace the coordinates the caller
// sends.
static void setGen(bool s, bool t, bool r, bool q) {
    if (s)
        glEnable(GL_TEXTURE_GEN_S);
    else
        glDisable(GL_TEXTURE_GEN_S);
    if (t)
        glEnable(GL_TEXTURE_GEN_T);
    else
        glDisable(GL_TEXTURE_GEN_T);
    if (r)
        glEnable(GL_TEXTURE_GEN_R);
    else
        glDisable(GL_TEXTURE_GEN_R);
    if (q)
        glEnable(GL_TEXTURE_GEN_Q);
    else
        glDisable(GL_TEXTURE_GEN_Q);
}

void moskSetTextureFlags(RenderFlags flags) {
    flags &= textureFlagMask;
    // The same test as in enableAndBind, so the parameters go to the target the texture was bound
    // to. Without cube map support, a TexCubeMap texture takes the 2-D branch.
    if ((flags & TexCubeMap) && cubeMapSupported) {
        glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        GLint minFilter, magFilter;
        if (flags & TexNearest) {
            // A mip-mapped filter on a texture without its mip levels makes it incomplete, and GL
            // then treats the unit as untextured; hence TexNoMipmap decides first. TexTrilinear
            // counts only when neither TexNearest nor TexNoMipmap is set.
            minFilter = (flags & TexNoMipmap) ? GL_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
            magFilter = GL_NEAREST;
        } else {
            minFilter = (flags & TexNoMipmap)    ? GL_LINEAR
                        : (flags & TexTrilinear) ? GL_LINEAR_MIPMAP_LINEAR
                                                 : GL_LINEAR_MIPMAP_NEAREST;
            magFilter = GL_LINEAR;
        }
        // Clamping must repeat the edge texels: GL_CLAMP would blend in the
        // black border colour, darkening the rims of sprites, the loading
        // backdrop and the small glow levels.
        GLint wrap = (flags & TexClamp) ? GL_CLAMP_TO_EDGE : GL_REPEAT;
        // Filter and wrap values are stored in the texture object, so they also hold for other
        // records sharing the GL name until the next call sets them again.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    }

    // The first match wins: a word with both TexSphereMap and TexCubeMap gets sphere mapping.
    if (flags & TexSphereMap) {
        setGen(true, true, false, false);
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    } else if (flags & TexObjectLinear) {
        setGen(true, true, false, false);
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        // Each coordinate is the dot product of its plane and the untransformed vertex: (3, 5, 7)
        // gives s = 3 and t = 7, which the texture matrix then scales.
        glTexGenfv(GL_S, GL_OBJECT_PLANE, objectPlaneS);
        glTexGenfv(GL_T, GL_OBJECT_PLANE, objectPlaneT);
    } else if (flags & TexEyeLinear) {
        // The eye planes keep whatever a scene set (the defaults otherwise).
        setGen(true, true, false, false);
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    } else if (flags & TexCubeMap) {
        if (cubeMapSupported) {
            // A cube map is looked up by a direction, so r is generated as well as s and t.
            setGen(true, true, true, false);
            glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB);
            glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB);
            glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB);
        } else {
            // Sphere mapping stands in for the reflection when the texture had to be bound as 2-D;
            // it needs only s and t.
            setGen(true, true, false, false);
            glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
            glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        }
    } else {
        setGen(false, false, false, false);
    }
}

// Enables the right target on the active unit and binds the texture to it.
static void enableAndBind(Texture *texture) {
    if ((texture->flags & TexCubeMap) && cubeMapSupported) {
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_TEXTURE_CUBE_MAP_ARB);
        glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, texture->glName);
    } else {
        // An enabled cube map takes precedence over 2-D texturing, so it has to go off here. The
        // guard avoids passing GL an enum it does not know.
        if (cubeMapSupported) glDisable(GL_TEXTURE_CUBE_MAP_ARB);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture->glName);
    }
}

// Texture matrix of the active unit from the texture's scales (identity for
// null); GL_MODELVIEW current again afterwards.
static void loadTextureMatrix(const Texture *texture) {
    // The matrix belongs to the active unit, so the caller selects the unit first. With scaleS
    // 0.5, an incoming s of 1 becomes 0.5.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    if (texture) glScalef(texture->scaleS, texture->scaleT, texture->scaleR);
    glMatrixMode(GL_MODELVIEW);
}

// With no target enabled, the unit hands the previous unit's colour on unchanged.
static void disableUnit() {
    glDisable(GL_TEXTURE_2D);
    if (cubeMapSupported) glDisable(GL_TEXTURE_CUBE_MAP_ARB);
    glDisable(GL_TEXTURE_1D);
}

// Combiner function for a mode word, first match in preset order.
static GLint rgbCombine(RenderFlags mode) {
    // Order decides when several bits are set: BlendAdd with BlendAlpha gives GL_ADD.
    if (mode & BlendAdd) return GL_ADD;
    if (mode & BlendMultiply) return GL_MODULATE;
    if (mode & CombineAddSigned) return GL_ADD_SIGNED_ARB;
    if (mode & BlendAlpha) return GL_INTERPOLATE_ARB;
    if (mode & CombineDot3) return GL_DOT3_RGB_ARB;
    return GL_REPLACE;
}

static void setSource(int i, GLint source) {
    // Adding i relies on the enums for sources and operands 0 to 2 being consecutive, so i must
    // stay within 0..2.
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB + i, source);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB + i, source);
    // Source 2 is the weight of GL_INTERPOLATE_ARB. Reading its alpha gives red, green and blue
    // the same weight instead of one per channel.
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB + i, i == 2 ? GL_SRC_ALPHA : GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA_ARB + i, GL_SRC_ALPHA);
}

static void setCombine(GLint rgb, GLint alpha) {
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, rgb);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, alpha);
}

// Previous stage (source 0) with this unit's texture (source 1).
static void combinePreviousWithTexture() {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
    setSource(0, GL_PREVIOUS_ARB);
    setSource(1, GL_TEXTURE);
}

// Unit 0 of the multi-unit presets: texture modulated by the primary colour.
static void bindUnit0Modulated(Texture *t0, RenderFlags f0) {
    // Unit 0 must already be active, and the caller loads the texture matrix itself.
    enableAndBind(t0);
    moskSetTextureFlags(f0 | t0->flags);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, envColour);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
    setSource(0, GL_TEXTURE);
    setSource(1, GL_PRIMARY_COLOR_ARB);
    setCombine(GL_MODULATE, GL_MODULATE);
}

int moskBindTexture(Texture *texture, RenderFlags flags) {
    // Counts down through consecutive unit enums.
    for (GLenum unit = GL_TEXTURE3_ARB; unit >= GL_TEXTURE1_ARB; unit--) {
        mglActiveTextureARB(unit);
        glDisable(GL_TEXTURE_2D);
    }
    mglActiveTextureARB(GL_TEXTURE0_ARB);
    glDisable(GL_TEXTURE_1D);
    enableAndBind(texture);
    moskSetTextureFlags(flags | texture->flags);
    // Must be set each time, since a preset may have left GL_COMBINE_ARB on this unit.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, envColour);
    loadTextureMatrix(texture);
    return 0;
}

void moskSetTextureStage(GLenum unit, Texture *texture, RenderFlags flags, RenderFlags rgbMode,
                         RenderFlags alphaMode) {
    // The unit stays active on return, also for a null texture, so the caller has to select unit 0
    // again, as moskBindTextures does.
    mglActiveTextureARB(unit);
    if (!texture) {
        disableUnit();
        return;
    }
    enableAndBind(texture);
    moskSetTextureFlags(flags | texture->flags);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, envColour);
    combinePreviousWithTexture();
    GLint rgb = rgbCombine(rgbMode);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, rgb);
    if (rgb == GL_INTERPOLATE_ARB) {
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_INTERPOLATE_ARB);
        // Interpolation gives source 0 x weight + source 1 x (1 - weight): a primary alpha of 0.25
        // shows a quarter of the previous stage and three quarters of this texture.
        setSource(2, GL_PRIMARY_COLOR_ARB);
    }
    // Alpha knows only add, modulate and add-signed; this overrides the
    // interpolate set above.
    GLint alpha = (alphaMode & BlendAdd)           ? GL_ADD
                  : (alphaMode & BlendMultiply)    ? GL_MODULATE
                  : (alphaMode & CombineAddSigned) ? GL_ADD_SIGNED_ARB
                                                   : GL_REPLACE;
    // GL_REPLACE passes source 0 on, so with BlendAlpha or CombineDot3 alone the previous stage's
    // alpha comes through unchanged.
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, alpha);
    loadTextureMatrix(texture);
}

void moskBindTextures(Texture *t0, RenderFlags f0, Texture *t1, RenderFlags f1, Texture *t2,
                      RenderFlags f2, Texture *t3, RenderFlags f3, RenderFlags mode1,
                      RenderFlags mode2, RenderFlags mode3) {
    // t0 is dereferenced and must not be null, unlike t1 to t3. Each mode serves for both the RGB
    // and the alpha of its stage.
    mglActiveTextureARB(GL_TEXTURE0_ARB);
    bindUnit0Modulated(t0, f0);
    loadTextureMatrix(t0);
    moskSetTextureStage(GL_TEXTURE1_ARB, t1, f1, mode1, mode1);
    moskSetTextureStage(GL_TEXTURE2_ARB, t2, f2, mode2, mode2);
    moskSetTextureStage(GL_TEXTURE3_ARB, t3, f3, mode3, mode3);
    // The last stage call left unit 3 active.
    mglActiveTextureARB(GL_TEXTURE0_ARB);
}

void moskBindTexturePair(Texture *t0, RenderFlags f0, Texture *t1, RenderFlags f1,
                         RenderFlags mode) {
    mglActiveTextureARB(GL_TEXTURE3_ARB);
    glDisable(GL_TEXTURE_2D);
    mglActiveTextureARB(GL_TEXTURE2_ARB);
    glDisable(GL_TEXTURE_2D);

    mglActiveTextureARB(GL_TEXTURE0_ARB);
    // With BlendAlpha the primary alpha is the weight on unit 1, so unit 0 passes its texel on
    // unmodulated; modulating here would apply that alpha twice.
    if (mode & BlendAlpha) {
        enableAndBind(t0);
        moskSetTextureFlags(f0 | t0->flags);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, envColour);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
        setSource(0, GL_TEXTURE);
        setCombine(GL_REPLACE, GL_REPLACE);
    } else {
        bindUnit0Modulated(t0, f0);
    }

    mglActiveTextureARB(GL_TEXTURE1_ARB);
    enableAndBind(t1);
    moskSetTextureFlags(f1 | t1->flags);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, envColour);
    combinePreviousWithTexture();
    GLint rgb = rgbCombine(mode);
    // Unlike moskSetTextureStage, alpha is interpolated too when BlendAlpha is the first match.
    GLint alpha = (mode & BlendAdd)           ? GL_ADD
                  : (mode & BlendMultiply)    ? GL_MODULATE
                  : (mode & CombineAddSigned) ? GL_ADD_SIGNED_ARB
                  : (mode & BlendAlpha)       ? GL_INTERPOLATE_ARB
                                              : GL_REPLACE;
    setCombine(rgb, alpha);
    // Only interpolation reads a third source.
    if (rgb == GL_INTERPOLATE_ARB || alpha == GL_INTERPOLATE_ARB)
        setSource(2, GL_PRIMARY_COLOR_ARB);
    loadTextureMatrix(t1);

    // Unit 0's matrix is loaded last, which also leaves that unit active for the caller.
    mglActiveTextureARB(GL_TEXTURE0_ARB);
    loadTextureMatrix(t0);
}

// Makes `unit` active with 2-D texturing of `texture` and its flags.
static void bindUnit2D(GLenum unit, Texture *texture, RenderFlags flags) {
    // The combiner and the texture matrix are left to the caller, which must set both while this
    // unit is still active.
    mglActiveTextureARB(unit);
    glDisable(GL_TEXTURE_1D);
    if (cubeMapSupported) glDisable(GL_TEXTURE_CUBE_MAP_ARB);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture->glName);
    moskSetTextureFlags(texture->flags | flags);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, envColour);
}

void moskSetFrameBlendCombiner(Texture *texture, RenderFlags flags) {
    bindUnit2D(GL_TEXTURE0_ARB, texture, flags);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
    // The texel goes on untinted, because the primary colour is applied once, on unit 2, after the
    // fade.
    setSource(0, GL_TEXTURE);
    setCombine(GL_REPLACE, GL_REPLACE);
    // An identity matrix leaves the texture's scales out, so the caller's coordinates address the
    // whole allocated texture.
    loadTextureMatrix(nullptr);

    // Unit 1: unit 0's texel x primary alpha + own texel x (1 - primary alpha).
    bindUnit2D(GL_TEXTURE1_ARB, texture, flags);
    combinePreviousWithTexture();
    setSource(2, GL_PRIMARY_COLOR_ARB);
    // With a primary alpha of 0.25 and texels of 0.8 on unit 0 and 0.4 here, the result is 0.2 +
    // 0.3 = 0.5. Alpha fades in the same way.
    setCombine(GL_INTERPOLATE_ARB, GL_INTERPOLATE_ARB);
    loadTextureMatrix(nullptr);

    // Unit 2: tint by the primary RGB, keep the faded alpha.
    mglActiveTextureARB(GL_TEXTURE2_ARB);
    glDisable(GL_TEXTURE_1D);
    // Neither source below reads this texture; it is bound because a unit without an enabled,
    // complete texture skips its combiner, which would lose the tint. whiteTexture must therefore
    // exist before this call.
    enableAndBind(whiteTexture);
    moskSetTextureFlags(whiteTexture->flags);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, envColour);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
    setSource(0, GL_PREVIOUS_ARB);
    setSource(1, GL_PRIMARY_COLOR_ARB);
    // Only RGB is multiplied. The primary alpha has already served as the fade weight, so
    // replacing with source 0 keeps it from scaling the result's alpha as well.
    setCombine(GL_MODULATE, GL_REPLACE);
    loadTextureMatrix(nullptr);

    mglActiveTextureARB(GL_TEXTURE3_ARB);
    // A texture left on unit 3 would otherwise be combined with the finished result.
    disableUnit();
    mglActiveTextureARB(GL_TEXTURE0_ARB);
}
