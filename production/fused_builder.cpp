/*
 * Turns a list of sprites into one fragment program and draws it as a single quad. Each added
 * sprite claims a texture unit, emits a read and a blend call into the builder's code, and takes
 * slots in the two uniform arrays; the program is built only once all steps are in. passBuilder
 * comes first, then the sprites and values in blend order, then usePass, then drawPass with the
 * same builder. Kept programs and fixed reads live in file-wide maps that outlast the builders, so
 * later frames find them again.
 */
#include "production/fused_builder.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "engine/framebuffer.h"
#include "engine/mosk.h"
#include "engine/postprogram.h"

namespace {

// Indexed by StepBlend, so the order has to follow that enum. The names must also match the step
// functions the fragment shader defines.
const char *const stepCalls[] = {"addStep", "screenStep", "multiplyStep", "invMultiplyStep",
                                 "alphaStep"};

bool colourIs(const SpriteTerm &s, float v) {
    for (float c : s.colour)
        if (c != v) return false;
    return true;
}

// A colour of zeros leaves the picture as it is under every blend but the
// multiply: the reference skips such sprites, and so do the fused passes.
bool changesNothing(StepBlend blend, const SpriteTerm &s) {
    // Multiplying by zero turns the picture black, so a multiply of colour zero has to stay in.
    return blend != StepMultiply && colourIs(s, 0);
}

// A mip-mapped texture read by a sprite that shrinks it less than its
// first level allows (detail above 2^-0.5, with room for the driver's
// approximations) samples level 0 linearly whatever its filters say, as a
// sampler object without mip-maps does, which is cheaper to run.
unsigned int samplerFor(const PassBuilder &b, const Texture *t, RenderFlags flags,
                        const SpriteTerm &s) {
    if ((t->flags & TexNoMipmap) || (flags & TexNearest)) return 0;
    // Texels stepped per pixel along each axis: a texture 1024 wide at scale 1 over 800 pixels
    // gives 1.28, which is within the limit; over 700 pixels it gives 1.46 and keeps its mip-maps.
    // fabs is needed because flipped sprites have a negative scale.
    const float rs = std::fabs(s.xform[0]) * t->width / b.spanWidth;
    const float rt = std::fabs(s.xform[1]) * t->height / b.spanHeight;
    if (std::max(rs, rt) > 1.3f) return 0;
    return moskLevelZeroSampler(((flags | t->flags) & TexClamp) != 0);
}

// The variable holding the read, made once however many steps use it.
std::string readVariable(PassBuilder *b, int unit, ReadKind kind, const SpriteTerm &s) {
    // Transforms are compared bit for bit, so a read is shared only between steps whose four
    // floats are identical. A match takes no new slot.
    for (size_t i = 0; i < b->reads.size(); i++) {
        const PassBuilder::Read &r = b->reads[i];
        if (r.unit == unit && r.kind == kind && !memcmp(r.xform, s.xform, sizeof r.xform))
            return "r" + std::to_string(i);
    }
    const int n = (int)b->reads.size();
    PassBuilder::Read r = {unit, kind, {}};
    memcpy(r.xform, s.xform, sizeof r.xform);
    b->reads.push_back(r);
    // The slot number is the size of terms before the push below; pushing first would make the
    // code name the following slot.
    const std::string t = "t" + std::to_string(unit),
                      x = "xforms[" + std::to_string(b->terms.size()) + "]";
    std::string read;
    // texelFetch takes the pixel's own coordinates and ignores the transform, so these kinds need
    // no slot.
    if (kind == ReadCentre || kind == ReadFixed) {
        read = "texelFetch(" + t + ", ivec2(gl_FragCoord.xy), 0)";
    } else {
        b->terms.push_back(s);  // the transform's slot
        read = "texture(" + t + ", " +
               (kind == ReadTap ? "(uv + " + x + ".zw) * " + x + ".xy"
                                : "uv * " + x + ".xy + " + x + ".zw") +
               ")";
    }
    // The declaration lands in main() just ahead of the step that first needs it, at the outermost
    // level, which is why later steps can name it too.
    b->code += "    vec4 r" + std::to_string(n) + " = " + read + ";\n";
    return "r" + std::to_string(n);
}

void addStep(PassBuilder *b, StepBlend blend, const std::string &value, const SpriteTerm &s,
             bool cut) {
    std::string fragment = value;
    // A white sprite needs no multiplication and no slot. Any other takes a whole slot of its own,
    // since xforms and colours share one numbering: a first filtered sprite that is not white
    // gives xforms[0] and colours[1], with the same term stored twice.
    if (!colourIs(s, 1)) {
        fragment = "colours[" + std::to_string(b->terms.size()) + "] * " + value;
        b->terms.push_back(s);
    }
    b->code += std::string("    d = ") + stepCalls[blend] + "(d, " + fragment + ", " +
               (cut ? "true" : "false") + ");\n";
}

// --- Fixed reads --------------------------------------------------------------------

// A fixed read filtered into a texture of the viewport's size, texel for
// pixel, by the sampling the sprite would do, kept for every later frame.
struct FixedRead {
    Texture *texture;
    Framebuffer *framebuffer;
};
// Nothing here removes entries, so each distinct key holds a texture for the rest of the run. A
// transform that changes from frame to frame must therefore not be read as ReadFixed.
std::map<std::string, FixedRead> fixedReads;

const Texture *fixedRead(const PassBuilder &b, const Texture *t, RenderFlags flags,
                         const SpriteTerm &s) {
    char key[256];
    // %a writes a float exactly, so transforms that differ in the last bit get separate entries.
    // The texture enters by its GL name, not its contents: an image redrawn under the same name
    // would still return the old result. The colour is left out, because it is applied after the
    // read and may change freely.
    snprintf(key, sizeof key, "%u %x %a %a %a %a %d %d %a %a %a %a", t->glName,
             (flags | t->flags) & textureFlagMask, s.xform[0], s.xform[1], s.xform[2], s.xform[3],
             b.viewWidth, b.viewHeight, b.area[0], b.area[1], b.area[2], b.area[3]);
    auto found = fixedReads.find(key);
    if (found != fixedReads.end()) return found->second.texture;
    FixedRead f;
    f.texture = moskCreateTargetTexture(b.viewWidth, b.viewHeight, 1, 1);
    f.framebuffer = moskCreateFramebuffer("fixed texture read", f.texture, nullptr, false);
    // The copy keeps the viewport, area and uvLine, so the coordinates match the pass being built;
    // its inputs are emptied so that this small program starts at unit 0 and slot 0.
    PassBuilder once = b;
    once.unitCount = 0;
    once.terms.clear();
    once.reads.clear();
    once.code.clear();
    const int unit = passUnit(&once, t, flags, samplerFor(b, t, flags, s));
    const std::string r = readVariable(&once, unit, ReadFiltered, s);
    moskBindFramebuffer(f.framebuffer);
    const unsigned int p = usePass(once, once.uvLine, "    gl_FragColor = " + r + ";\n");
    drawPass(once, p);
    // This leaves no framebuffer object bound, and another program in use. A pass therefore adds
    // its sprites before it binds its own target and program.
    moskBindFramebuffer(nullptr);
    fixedReads[key] = f;
    return f.texture;
}

// --- Programs -----------------------------------------------------------------------

std::map<std::string, unsigned int> programs;

unsigned int program(const std::string &tail) {
    auto found = programs.find(tail);
    if (found != programs.end()) return found->second;
    unsigned int p = moskBuildPostProgram("data/shaders/fused_quad.vert",
                                          "data/shaders/fused_steps.frag", "#version 130\n", tail);
    programs[tail] = p;
    return p;
}

std::string passSource(const PassBuilder &b, const std::string &prologue,
                       const std::string &epilogue) {
    std::string s;
    for (int i = 0; i < b.unitCount; i++) s += "uniform sampler2D t" + std::to_string(i) + ";\n";
    // GLSL has no arrays of length zero, so a pass without terms still declares one element.
    const std::string n = std::to_string(b.terms.empty() ? 1 : b.terms.size());
    s += "uniform vec4 xforms[" + n + "], colours[" + n + "];\nuniform vec4 area, corner;\n";
    return s + "void main() {\n" + prologue + b.code + epilogue + "}\n";
}

// Binds the unit's texture with the sampling the reference's bind sets,
// through a fixed-function unit (moskSetTextureFlags also switches that
// unit's texture generation; unit 0 lends itself to the units past them).
void bindUnit(int i, const PassBuilder::Unit &u) {
    static GLint fixedUnits = 0;
    if (!fixedUnits) glGetIntegerv(GL_MAX_TEXTURE_UNITS, &fixedUnits);
    // Filter and wrap settings belong to the texture object, not the unit, so setting them through
    // unit 0 also holds for unit i. The texture is then bound a second time where the program
    // reads it.
    mglActiveTextureARB(GL_TEXTURE0_ARB + (i < fixedUnits ? i : 0));
    glBindTexture(GL_TEXTURE_2D, u.texture->glName);
    moskSetTextureFlags(u.flags | u.texture->flags);
    if (i >= fixedUnits) {
        mglActiveTextureARB(GL_TEXTURE0_ARB + i);
        glBindTexture(GL_TEXTURE_2D, u.texture->glName);
    }
    moskBindPostSampler(i, u.sampler);
}

}  // namespace

PassBuilder passBuilder(int w, int h, const float area[4], bool picture) {
    PassBuilder b;
    b.viewWidth = w;
    b.viewHeight = h;
    for (int i = 0; i < 4; i++) b.area[i] = area[i];
    for (float &c : b.corner) c = 0;
    // For a picture pass the size is in area[2] and area[3], after the position; otherwise it is
    // in the first two. samplerFor measures shrinking against this span.
    b.spanWidth = picture ? area[2] : area[0];
    b.spanHeight = picture ? area[3] : area[1];
    b.uvLine = picture ? "    vec2 uv = (gl_FragCoord.xy - area.xy) / area.zw;\n"
                       : "    vec2 uv = gl_FragCoord.xy / area.xy;\n";
    return b;
}

int passUnit(PassBuilder *b, const Texture *t, RenderFlags flags, unsigned int sampler) {
    for (int i = 0; i < b->unitCount; i++) {
        const PassBuilder::Unit &u = b->units[i];
        // The same texture with another sampler object takes a second unit, as a sampler overrides
        // the texture's own settings on its unit alone.
        if (u.texture != t || u.sampler != sampler) continue;
        // GL keeps one sampling per texture: a pass reads a texture one way.
        if ((u.flags ^ flags) & textureFlagMask)
            moskFatalf("fused passes: texture %u read with two samplings", t->glName);
        return i;
    }
    if (b->unitCount == 16) moskFatal("fused passes: more than 16 textures in one pass");
    b->units[b->unitCount] = {t, flags, sampler};
    return b->unitCount++;
}

void addSprite(PassBuilder *b, StepBlend blend, const Texture *t, RenderFlags flags,
               const SpriteTerm &s, bool cut, ReadKind read) {
    // Leaving before passUnit means an invisible sprite costs no unit, no slot and no program
    // text.
    if (changesNothing(blend, s)) return;
    int unit;
    // The filtering is already in the kept texture, so the pass only fetches its texels. A centre
    // read asks for no sampler, which lets it share the unit of a texture the pass starts from.
    if (read == ReadFixed)
        unit = passUnit(b, fixedRead(*b, t, flags, s), TexClamp);
    else
        unit = passUnit(b, t, flags, read == ReadCentre ? 0 : samplerFor(*b, t, flags, s));
    // The read is made while the arguments are evaluated, so its declaration and slot come before
    // the step's own.
    addStep(b, blend, readVariable(b, unit, read, s), s, cut);
}

void addValueStep(PassBuilder *b, StepBlend blend, const std::string &value, float grey, bool cut) {
    // The transform only fills the term, as the value is already in the program. A grey of 1 adds
    // no factor.
    const SpriteTerm s = {{1, 1, 0, 0}, {grey, grey, grey, grey}};
    if (!changesNothing(blend, s)) addStep(b, blend, value, s, cut);
}

unsigned int usePass(const PassBuilder &b, const std::string &prologue,
                     const std::string &epilogue) {
    // The returned program is left bound, so a caller can set further uniforms on it before
    // drawPass.
    const unsigned int p = program(passSource(b, prologue, epilogue));
    moskUsePostProgram(p);
    return p;
}

void drawPass(const PassBuilder &b, unsigned int p) {
    for (int i = 0; i < b.unitCount; i++) {
        bindUnit(i, b.units[i]);
        moskPostSet1i(p, ("t" + std::to_string(i)).c_str(), i);
    }
    if (b.unitCount > 0) bindUnit(0, b.units[0]);  // unit 0 may have lent itself
    // Both arrays are filled from every term, used or not, so that slot k means terms[k] in each,
    // as the generated code expects.
    std::vector<float> x, c;
    for (const SpriteTerm &s : b.terms) {
        x.insert(x.end(), s.xform, s.xform + 4);
        c.insert(c.end(), s.colour, s.colour + 4);
    }
    if (!b.terms.empty()) {
        moskPostSet4fv(p, "xforms", (int)b.terms.size(), x.data());
        moskPostSet4fv(p, "colours", (int)b.terms.size(), c.data());
    }
    moskPostSet4fv(p, "area", 1, b.area);
    moskPostSet4fv(p, "corner", 1, b.corner);
    glViewport(0, 0, b.viewWidth, b.viewHeight);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    // A sampler object stays on its unit and would override the filters of whatever texture is
    // bound there next.
    for (int i = 0; i < b.unitCount; i++) moskBindPostSampler(i, 0);
    mglActiveTextureARB(GL_TEXTURE0_ARB);
}
