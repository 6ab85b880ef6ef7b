// Vertex and fragment programs (GLSL 1.20, compatibility profile).
//
// Nineteen named programs of two kinds are compiled at set-up from
// "data/shaders/<name>.vert" or "data/shaders/<name>.frag". Each has a fixed
// list of named parameters, looked up once; their values live in the
// program's record, so they may be set before or after binding. A vertex
// and a fragment program are bound as a pair (or a fragment program alone
// over fixed-function vertex processing); each pair is linked the first
// time it is bound and then cached. Programs talk to each other only
// through the built-in varyings (gl_TexCoord[], gl_FrontColor), so any
// vertex program links with any fragment program.
//
// One programmed draw:
//   moskCgSetMatrix(vs_test, "modelViewProj", CgModelViewProjection, CgIdentity);
//   moskCgSetTexture(ps_uv, "texture", frameCopyTexture->glName);
//   moskCgBegin(vs_test, ps_uv);          // or moskCgBegin(nullptr, ps_uv)
//   moskCgEnableTexture(ps_uv, "texture");
//   moskCgSet1f(ps_uv, "strength", s);
//   ... draw ...
//   moskCgDisableTexture(ps_uv, "texture");
//   moskCgEnd(true);
//
// A missing file, a compile error or a link error is fatal and names the
// file(s) with the driver's log. Asking for a parameter the program does
// not have is a programming error and also fatal.
#pragma once
#include <cstddef>

enum CgKind { CgVertex, CgFragment };

enum CgParamKind { CgMatrixParam, CgSamplerParam, CgVectorParam, CgFloatParam };

// Matrices a matrix parameter can be fed from, read at the time of the call.
enum CgMatrix { CgModelViewProjection, CgModelView, CgProjection, CgTextureMatrix };
enum CgTransform { CgIdentity, CgInverse, CgTranspose, CgInverseTranspose };

enum { CgMaxParams = 5 };

struct CgParam {
    const char *name;
    CgParamKind kind;
    float value[16];       // matrix (column-major), vector (3) or float (1)
    bool valueSet;         // uploaded at bind time only once set
    unsigned int texture;  // samplers: GL texture name
    unsigned int target;   // samplers: GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP
    int unit;              // samplers: texture unit, by order among the samplers
};

struct ShaderProgram {
    const char *name;  // e.g. "ps_hueRotate"
    CgKind kind;
    char path[64];        // "data/shaders/ps_hueRotate.frag"
    unsigned int shader;  // compiled GL shader object
    int paramCount;
    CgParam params[CgMaxParams];
};

// Process-wide. Owner: moskLoadCgPrograms, which fills these once at set-up
// (null before); the records live until exit, never reset.
//
// The production's programs, in load order.
extern ShaderProgram *vs_test, *vs_squil, *ps_test, *ps_blur, *ps_hueRotate, *ps_sentinel,
    *ps_sentinelquil, *vs_suoli, *ps_suoli, *vs_zblur, *ps_zblur, *ps_refract, *vs_pillar,
    *ps_pillar, *vs_altar, *ps_altar, *ps_altar2, *ps_uv, *ps_blood;
enum { CgProgramCount = 19 };
// All of them in load order (valid after moskLoadCgPrograms).
extern ShaderProgram *cgPrograms[CgProgramCount];

// Checks for GLSL 1.20 and fetches the entry points; prints the chosen
// profiles. Fatal without shader support. Call once, after the context and
// the extension checks exist.
void moskInitCgProfiles();
// Compiles every program in table order, links each one alone to check it,
// and looks up its parameters. Fatal on any missing file or driver error.
void moskLoadCgPrograms();

// Binds fragment (and vertex, when not null) and uploads every parameter
// value set so far.
void moskCgBegin(ShaderProgram *vertex, ShaderProgram *fragment);
// Back to fixed-function processing.
void moskCgEnd(bool hasVertex);

// Parameter setters. They store the value in the program's record and
// upload it at once when the program is bound.
void moskCgSetMatrix(ShaderProgram *program, const char *name, CgMatrix matrix,
                     CgTransform transform);
void moskCgSetTexture(ShaderProgram *program, const char *name, unsigned int glName);
// Binds the sampler's texture on its unit / unbinds it.
void moskCgEnableTexture(ShaderProgram *program, const char *name);
void moskCgDisableTexture(ShaderProgram *program, const char *name);
void moskCgSet3f(ShaderProgram *program, const char *name, float x, float y, float z);
void moskCgSet1f(ShaderProgram *program, const char *name, float x);

// ---- Internals: for the shell, the tools and the tests; a scene calls none ----
// Largest shader source read: about 50 times the largest of ours (1.1 KB).
// A longer file is no shader of this demo; a read error (a directory in
// the file's place) is reported as such, never as a compile error.
extern const size_t shaderFileMaxBytes;  // 64 KiB
// The GL program object of the pair, linking and caching it on first use
// (fatal naming both files when the link fails).
unsigned int moskCgLinkPair(ShaderProgram *vertex, ShaderProgram *fragment);

// ---- Test hooks: only for the tests ----
// The program of that name, or null.
ShaderProgram *moskCgProgram(const char *name);
