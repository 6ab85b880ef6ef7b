/*
 * Builds GLSL programs for full-screen passes, sets their uniforms and supplies sampler objects. A
 * build reads two files, wraps the fragment source in the caller's text, compiles both halves and
 * links them; a failed step ends in a fatal report. The uniform setters look the name up in the
 * given program but write to the one in use, so moskUsePostProgram must come first. The sampler
 * calls share entry points that moskLevelZeroSampler fetches on its first call.
 */
#include "engine/postprogram.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/datafolder.h"
#include "base/files.h"
#include "engine/glsl.h"
#include "engine/mosk.h"
#include "platform/platform.h"

namespace {

PFNGLGENSAMPLERSPROC mglGenSamplers;
PFNGLBINDSAMPLERPROC mglBindSampler;
PFNGLSAMPLERPARAMETERIPROC mglSamplerParameteri;

void fetchEntryPoints() {
    if (!moskFetchGlsl())
        moskFatal("the GL lacks the GLSL entry points the full-screen passes need");
}

std::string readSource(const char *path) {
    FILE *f = moskOpenFile(path);
    if (!f) moskFatalf("%s not found", moskDescribePath(path).c_str());
    std::vector<unsigned char> bytes =
        moskReadOpenFile(f, path, shaderFileMaxBytes, "a shader source");
    return std::string(bytes.begin(), bytes.end());
}

GLuint compile(GLenum kind, const std::string &source, const std::string &files) {
    GLuint shader = mglCreateShader(kind);
    const char *text = source.c_str();
    GLint length = GLint(source.size());
    mglShaderSource(shader, 1, &text, &length);
    mglCompileShader(shader);
    GLint ok = 0;
    mglGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) moskFatalf("%s: compile error:\n%s", files.c_str(), moskShaderLog(shader).c_str());
    return shader;
}

GLint location(unsigned int program, const char *name) {
    return mglGetUniformLocation(program, name);
}

}  // namespace

unsigned int moskBuildPostProgram(const char *vertexPath, const char *fragmentPath,
                                  const std::string &head, const std::string &tail) {
    fetchEntryPoints();
    GLuint vertex = compile(GL_VERTEX_SHADER, readSource(vertexPath), vertexPath);
    const std::string files = fragmentPath;
    // The three texts are one string to the compiler, so line numbers in its log count from the
    // start of head, not of the file. Each call compiles and links anew; nothing is cached here.
    GLuint fragment = compile(GL_FRAGMENT_SHADER, head + readSource(fragmentPath) + tail, files);
    GLuint program = mglCreateProgram();
    mglAttachShader(program, vertex);
    mglAttachShader(program, fragment);
    mglLinkProgram(program);
    GLint ok = 0;
    mglGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok)
        moskFatalf("%s with %s: link error:\n%s", vertexPath, files.c_str(),
                   moskProgramLog(program).c_str());
    return program;
}

void moskUsePostProgram(unsigned int program) {
    fetchEntryPoints();
    mglUseProgram(program);
}

void moskPostSet1i(unsigned int program, const char *name, int value) {
    GLint at = location(program, name);
    // A location of -1 means the linked program has no such active uniform.
    if (at >= 0) mglUniform1i(at, value);
}

void moskPostSet1f(unsigned int program, const char *name, float value) {
    GLint at = location(program, name);
    if (at >= 0) mglUniform1f(at, value);
}

void moskPostSet2f(unsigned int program, const char *name, float x, float y) {
    GLint at = location(program, name);
    if (at >= 0) mglUniform2f(at, x, y);
}

void moskPostSet4fv(unsigned int program, const char *name, int count, const float *values) {
    GLint at = location(program, name);
    // count is in groups of four: 3 reads 12 floats from values.
    if (at >= 0) mglUniform4fv(at, count, values);
}

unsigned int moskLevelZeroSampler(bool clamp) {
    // -1 means not asked yet; afterwards it is 0 or 1, so the lookups run once and need a current
    // GL context at that first call.
    static int supported = -1;
    static GLuint samplers[2];
    if (supported < 0) {
        const char *version = (const char *)glGetString(GL_VERSION);
        int major = 0, minor = 0;
        if (version) sscanf(version, "%d.%d", &major, &minor);
        mglGenSamplers = (PFNGLGENSAMPLERSPROC)platGetProcAddress("glGenSamplers");
        mglBindSampler = (PFNGLBINDSAMPLERPROC)platGetProcAddress("glBindSampler");
        mglSamplerParameteri =
            (PFNGLSAMPLERPARAMETERIPROC)platGetProcAddress("glSamplerParameteri");
        // A non-null address does not prove support, so the version or the extension must agree:
        // "3.3" gives 33 and passes, "2.1" gives 21 and needs the extension.
        supported = mglGenSamplers && mglBindSampler && mglSamplerParameteri &&
                    (major * 10 + minor >= 33 || moskHasExtension("GL_ARB_sampler_objects"));
        if (supported) {
            mglGenSamplers(2, samplers);
            for (int i = 0; i < 2; i++) {
                const GLint wrap = i ? GL_CLAMP_TO_EDGE : GL_REPEAT;
                // GL_LINEAR as the minifying filter ignores mipmaps, which keeps reads on the base
                // level.
                mglSamplerParameteri(samplers[i], GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                mglSamplerParameteri(samplers[i], GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                mglSamplerParameteri(samplers[i], GL_TEXTURE_WRAP_S, wrap);
                mglSamplerParameteri(samplers[i], GL_TEXTURE_WRAP_T, wrap);
            }
        }
    }
    return supported ? samplers[clamp ? 1 : 0] : 0;
}

void moskBindPostSampler(int unit, unsigned int sampler) {
    // The pointer is null until moskLevelZeroSampler has run. unit counts from 0, without
    // GL_TEXTURE0 added.
    if (mglBindSampler) mglBindSampler((GLuint)unit, sampler);
}
