/*
 * Compiles a fixed table of GLSL shaders and links vertex and fragment halves into pairs, each
 * pair once, at its first request. Parameter values live in the shader records: a setter stores
 * the value and uploads it at once only if the shader belongs to the bound pair, and moskCgBegin
 * uploads the stored values of both halves. moskInitCgProfiles fetches the GLSL entry points and
 * moskLoadCgPrograms fills the records, so they run in that order before any drawing. moskCgEnd
 * returns to fixed-function drawing.
 */
#include "engine/programs.h"
#include "base/datafolder.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/files.h"
#include "engine/glsl.h"
#include "engine/mosk.h"
#include "platform/platform.h"

namespace {

struct ProgramSpec {
    const char *name;
    CgKind kind;
    const char *params[CgMaxParams];
};

// Load order and parameter lists.
const ProgramSpec programSpecs[CgProgramCount] = {
    {"vs_test", CgVertex, {"modelViewProj", "textureMatrix", "modelViewIT", "modelView", "camera"}},
    {"vs_squil", CgVertex, {}},
    {"ps_test", CgFragment, {"texture"}},
    {"ps_blur", CgFragment, {"texture", "texture2"}},
    {"ps_hueRotate", CgFragment, {"hue", "useDepth"}},
    {"ps_sentinel", CgFragment, {"normalMap", "time", "hue", "useDepth"}},
    {"ps_sentinelquil", CgFragment, {"normalMap"}},
    {"vs_suoli", CgVertex, {"modelViewProj", "textureMatrix", "modelViewIT", "camera"}},
    {"ps_suoli", CgFragment, {"texture1", "normal1", "light1"}},
    {"vs_zblur", CgVertex, {"modelViewProj", "textureMatrix"}},
    {"ps_zblur", CgFragment, {"texture", "xres", "yres", "colBri", "briBri"}},
    {"ps_refract", CgFragment, {"cubeMap"}},
    {"vs_pillar",
     CgVertex,
     {"modelViewProj", "textureMatrix", "modelView", "modelViewIT", "light"}},
    {"ps_pillar", CgFragment, {"texture1", "normal", "envi", "brie"}},
    {"vs_altar", CgVertex, {"modelViewProj", "textureMatrix", "modelView", "modelViewIT", "light"}},
    {"ps_altar", CgFragment, {"texture1", "normal", "envi"}},
    {"ps_altar2", CgFragment, {"texture1", "normal", "envi"}},
    {"ps_uv", CgFragment, {"strength", "nuke", "texture"}},
    {"ps_blood", CgFragment, {"texture", "time"}},
};

// The name alone decides the kind. A name in none of the lists counts as a single float, as "hue"
// and "time" do, so a new matrix, sampler or vector name must be added here.
CgParamKind kindOf(const char *name) {
    static const char *const matrices[] = {"modelViewProj", "textureMatrix", "modelView",
                                           "modelViewIT"};
    static const char *const samplers[] = {"texture", "texture1",  "texture2", "normal",
                                           "normal1", "normalMap", "envi",     "cubeMap"};
    static const char *const vectors[] = {"camera", "light", "light1"};
    for (const char *m : matrices)
        if (!strcmp(name, m)) return CgMatrixParam;
    for (const char *s : samplers)
        if (!strcmp(name, s)) return CgSamplerParam;
    for (const char *v : vectors)
        if (!strcmp(name, v)) return CgVectorParam;
    return CgFloatParam;
}

ShaderProgram programRecords[CgProgramCount];

// A linked pair with the uniform locations of both programs' parameters
// (vertex parameters first).
struct LinkedPair {
    ShaderProgram *vertex, *fragment;
    GLuint program;
    // Fragment parameter i sits at CgMaxParams + i, however few parameters the vertex half has.
    int locations[2 * CgMaxParams];
};
// The bound pair is kept as an index since push_back may move the elements, which would break a
// pointer.
std::vector<LinkedPair> linkedPairs;
// Index into linkedPairs of the bound pair, or -1.
int boundPair = -1;

// Needs kind and path set in the record. The compiled shader object stays in p->shader, where
// moskCgLinkPair attaches it to as many programs as ask for it.
void compileProgram(ShaderProgram *p) {
    FILE *f = fopen(moskDataPath(p->path).c_str(), "rb");
    if (!f) moskFatalf("%s not found", moskDescribePath(p->path).c_str());
    std::vector<unsigned char> bytes =
        moskReadOpenFile(f, p->path, shaderFileMaxBytes, "a shader source");
    std::string source(bytes.begin(), bytes.end());

    p->shader = mglCreateShader(p->kind == CgVertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char *text = source.c_str();
    GLint length = GLint(source.size());
    mglShaderSource(p->shader, 1, &text, &length);
    mglCompileShader(p->shader);
    GLint ok = 0;
    mglGetShaderiv(p->shader, GL_COMPILE_STATUS, &ok);
    if (!ok) moskFatalf("%s: compile error:\n%s", p->path, moskShaderLog(p->shader).c_str());
}

// Never gives null: a name that is not listed in the table is fatal, even if the shader source has
// it.
CgParam *findParam(ShaderProgram *p, const char *name) {
    for (int i = 0; i < p->paramCount; i++)
        if (!strcmp(p->params[i].name, name)) return &p->params[i];
    moskFatalf("%s has no parameter \"%s\"", p->name, name);
}

// Writes to the program in use, so the pair must be bound first. A negative location means the
// linked program does not use the parameter. A value nobody has set yet is not sent, and the
// uniform keeps what GL holds for it, 0 after linking.
void upload(const CgParam &param, int location) {
    if (location < 0) return;
    switch (param.kind) {
    case CgMatrixParam:
        if (param.valueSet) mglUniformMatrix4fv(location, 1, GL_FALSE, param.value);
        break;
    case CgSamplerParam:
        mglUniform1i(location, param.unit);
        break;
    case CgVectorParam:
        if (param.valueSet) mglUniform3f(location, param.value[0], param.value[1], param.value[2]);
        break;
    case CgFloatParam:
        if (param.valueSet) mglUniform1f(location, param.value[0]);
        break;
    }
}

// Uploads a parameter that just changed when its program is bound.
void uploadIfBound(ShaderProgram *p, const CgParam *param) {
    // With nothing bound the value waits in the record for the next moskCgBegin.
    if (boundPair < 0) return;
    const LinkedPair &pair = linkedPairs[size_t(boundPair)];
    int base;
    if (pair.vertex == p)
        base = 0;
    else if (pair.fragment == p)
        base = CgMaxParams;
    else
        return;
    // The pointer difference is the parameter's index, so param must lie in p->params. For "hue"
    // of ps_sentinel it is 2, which selects locations[CgMaxParams + 2].
    upload(*param, pair.locations[base + int(param - p->params)]);
}

void multiply(const float *a, const float *b, float *out) {  // column-major a x b
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++) {
            double s = 0;
            // Row r of column c is element c * 4 + r. For r = 1, c = 2 this sums a[1]*b[8] +
            // a[5]*b[9] + a[9]*b[10] + a[13]*b[11] into out[9]. out must not overlap a or b, which
            // are still being read.
            for (int k = 0; k < 4; k++) s += double(a[k * 4 + r]) * b[c * 4 + k];
            out[c * 4 + r] = float(s);
        }
}

void transpose(float *m) {
    // c starts at r + 1 so that each pair is swapped once; a full loop would swap it back.
    for (int r = 0; r < 4; r++)
        for (int c = r + 1; c < 4; c++) std::swap(m[c * 4 + r], m[r * 4 + c]);
}

// General 4x4 inverse by cofactors; a singular matrix stays as it is.
void invert(float *m) {
    double a[16], inv[16];
    for (int i = 0; i < 16; i++) a[i] = m[i];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
             a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
             a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
             a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
              a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
             a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
             a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
             a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
              a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
             a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
              a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
              a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
             a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Reuses four cofactors to expand the determinant. For a diagonal of 2, 2, 2, 1, inv[0] is 2 *
    // 2 * 1 = 4 and det is 2 * 4 = 8, so m[0] becomes 4 / 8 = 0.5.
    double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // Only an exact zero, an infinity or a NaN is refused; a nearly singular matrix is still
    // divided.
    if (det == 0 || !std::isfinite(det)) return;
    for (int i = 0; i < 16; i++) m[i] = float(inv[i] / det);
}

}  // namespace

const size_t shaderFileMaxBytes = 64 << 10;

// These indices repeat the row order of programSpecs. A row inserted in the middle would make
// every later pointer name the wrong shader unless the numbers move too.
ShaderProgram *vs_test = &programRecords[0], *vs_squil = &programRecords[1],
              *ps_test = &programRecords[2], *ps_blur = &programRecords[3],
              *ps_hueRotate = &programRecords[4], *ps_sentinel = &programRecords[5],
              *ps_sentinelquil = &programRecords[6], *vs_suoli = &programRecords[7],
              *ps_suoli = &programRecords[8], *vs_zblur = &programRecords[9],
              *ps_zblur = &programRecords[10], *ps_refract = &programRecords[11],
              *vs_pillar = &programRecords[12], *ps_pillar = &programRecords[13],
              *vs_altar = &programRecords[14], *ps_altar = &programRecords[15],
              *ps_altar2 = &programRecords[16], *ps_uv = &programRecords[17],
              *ps_blood = &programRecords[18];
ShaderProgram *cgPrograms[CgProgramCount];

void moskInitCgProfiles() {
    printf("ARB_fragment_program: %i\n", moskHasExtension("GL_ARB_fragment_program"));
    printf("NV_fragment_program: %i\n", moskHasExtension("GL_NV_fragment_program"));

    // 1.20 or later: the scene programs are written for it.
    bool supported = moskFetchGlsl() && moskGlslVersion() >= 120;

    // Both kinds are compiled by the same GLSL compiler: one check serves.
    if (!supported) moskFatal("Couldn't find a supported vertex program profile.");
    printf("using vertex profile: GLSL 1.20\n");
    if (!supported) moskFatal("Couldn't find a supported fragment program profile.");
    printf("using fragment profile: GLSL 1.20\n");
    fflush(stdout);
}

void moskLoadCgPrograms() {
    for (int i = 0; i < CgProgramCount; i++) {
        const ProgramSpec &spec = programSpecs[i];
        ShaderProgram *p = &programRecords[i];
        cgPrograms[i] = p;
        p->name = spec.name;
        p->kind = spec.kind;
        snprintf(p->path, sizeof p->path, "data/shaders/%s.%s", spec.name,
                 spec.kind == CgVertex ? "vert" : "frag");
        p->paramCount = 0;
        int samplers = 0;
        for (const char *name : spec.params) {
            if (!name) break;
            CgParam &param = p->params[p->paramCount++];
            param = CgParam();
            param.name = name;
            param.kind = kindOf(name);
            if (param.kind == CgSamplerParam) {
                param.target = strcmp(name, "cubeMap") ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP;
                // Units count samplers only, in table order: in ps_pillar texture1, normal and
                // envi get 0, 1 and 2, and in ps_uv texture gets 0 though it is listed third.
                param.unit = samplers++;
            }
        }
        compileProgram(p);
        // Linking alone catches link errors at set-up, with one file to blame.
        if (p->kind == CgVertex)
            moskCgLinkPair(p, nullptr);
        else
            moskCgLinkPair(nullptr, p);
    }
}

ShaderProgram *moskCgProgram(const char *name) {
    for (ShaderProgram &p : programRecords)
        if (p.name && !strcmp(p.name, name)) return &p;
    return nullptr;
}

unsigned int moskCgLinkPair(ShaderProgram *vertex, ShaderProgram *fragment) {
    // The two pointers together are the key, so a shader linked alone and the same shader in a
    // pair are separate programs with separate uniforms.
    for (const LinkedPair &pair : linkedPairs)
        if (pair.vertex == vertex && pair.fragment == fragment) return pair.program;

    LinkedPair pair{};
    pair.vertex = vertex;
    pair.fragment = fragment;
    pair.program = mglCreateProgram();
    if (vertex) mglAttachShader(pair.program, vertex->shader);
    if (fragment) mglAttachShader(pair.program, fragment->shader);
    mglLinkProgram(pair.program);
    GLint ok = 0;
    mglGetProgramiv(pair.program, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::string files = vertex ? vertex->path : "";
        if (vertex && fragment) files += " with ";
        if (fragment) files += fragment->path;
        moskFatalf("%s: link error:\n%s", files.c_str(), moskProgramLog(pair.program).c_str());
    }
    // Sampler units are fixed per pair: set them now, with the program
    // bound only for that moment.
    GLint previous = 0;
    // Linking may happen while another program is in use, so that one is noted and put back.
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    mglUseProgram(pair.program);
    ShaderProgram *both[2] = {vertex, fragment};
    for (int half = 0; half < 2; half++) {
        ShaderProgram *p = both[half];
        for (int i = 0; p && i < p->paramCount; i++) {
            int location = mglGetUniformLocation(pair.program, p->params[i].name);
            pair.locations[half * CgMaxParams + i] = location;
            if (p->params[i].kind == CgSamplerParam && location >= 0)
                mglUniform1i(location, p->params[i].unit);
        }
    }
    mglUseProgram(GLuint(previous));
    linkedPairs.push_back(pair);
    return pair.program;
}

void moskCgBegin(ShaderProgram *vertex, ShaderProgram *fragment) {
    GLuint program = moskCgLinkPair(vertex, fragment);
    // moskCgLinkPair returns the program, not its place, so the index is looked up here; GL gives
    // each program its own name, so one entry matches.
    for (size_t i = 0; i < linkedPairs.size(); i++)
        if (linkedPairs[i].program == program) boundPair = int(i);
    mglUseProgram(program);
    const LinkedPair &pair = linkedPairs[size_t(boundPair)];
    ShaderProgram *both[2] = {vertex, fragment};
    for (int half = 0; half < 2; half++) {
        ShaderProgram *p = both[half];
        // Each linked program has its own uniforms, so values set while another pair was bound
        // have not reached this one; sending all of them brings it up to date.
        for (int i = 0; p && i < p->paramCount; i++)
            upload(p->params[i], pair.locations[half * CgMaxParams + i]);
    }
}

// The argument is ignored. Setters called after this only store.
void moskCgEnd(bool) {
    mglUseProgram(0);
    boundPair = -1;
}

// Takes a snapshot of the GL matrix at the time of the call; later changes to the GL stack need
// another call.
void moskCgSetMatrix(ShaderProgram *program, const char *name, CgMatrix matrix,
                     CgTransform transform) {
    CgParam *param = findParam(program, name);
    float m[16];
    switch (matrix) {
    case CgModelViewProjection: {
        float mv[16], proj[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, mv);
        glGetFloatv(GL_PROJECTION_MATRIX, proj);
        // The projection stands on the left, so a vertex goes through the modelview first.
        multiply(proj, mv, m);
        break;
    }
    case CgModelView:
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        break;
    case CgProjection:
        glGetFloatv(GL_PROJECTION_MATRIX, m);
        break;
    case CgTextureMatrix:
        // Reads the matrix of the active texture unit.
        glGetFloatv(GL_TEXTURE_MATRIX, m);
        break;
    }
    // Inverse and transpose may be taken in either order with the same result. A singular matrix
    // skips the inversion, so CgInverse then yields the matrix itself.
    if (transform == CgInverse || transform == CgInverseTranspose) invert(m);
    if (transform == CgTranspose || transform == CgInverseTranspose) transpose(m);
    memcpy(param->value, m, sizeof m);
    param->valueSet = true;
    uploadIfBound(program, param);
}

void moskCgSetTexture(ShaderProgram *program, const char *name, unsigned int glName) {
    // Stored only; moskCgEnableTexture does the binding. The sampler uniform holds a unit number,
    // so it need not change.
    findParam(program, name)->texture = glName;
}

static void bindOnUnit(const CgParam *param, unsigned int texture) {
    // Remembers the active unit and restores it afterwards, as later binds by other code go to
    // whichever unit is active.
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    mglActiveTextureARB(GL_TEXTURE0 + param->unit);
    glBindTexture(param->target, texture);
    mglActiveTextureARB(GLenum(active));
}

void moskCgEnableTexture(ShaderProgram *program, const char *name) {
    CgParam *param = findParam(program, name);
    bindOnUnit(param, param->texture);
}

void moskCgDisableTexture(ShaderProgram *program, const char *name) {
    // The name in param->texture stays, so a later enable binds the same texture again.
    bindOnUnit(findParam(program, name), 0);
}

void moskCgSet3f(ShaderProgram *program, const char *name, float x, float y, float z) {
    CgParam *param = findParam(program, name);
    param->value[0] = x;
    param->value[1] = y;
    param->value[2] = z;
    param->valueSet = true;
    // What is sent depends on the parameter's kind, not on this call: a vector gets all three
    // numbers, a float parameter only x.
    uploadIfBound(program, param);
}

void moskCgSet1f(ShaderProgram *program, const char *name, float x) {
    CgParam *param = findParam(program, name);
    param->value[0] = x;
    // Without this mark upload would skip the value, even with the program bound.
    param->valueSet = true;
    uploadIfBound(program, param);
}
