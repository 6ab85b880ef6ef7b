/*
 * Looks up the shader entry points through the platform layer and turns the driver's reports into
 * plain values. moskFetchGlsl fills the shared pointers and remembers its verdict. The two log
 * readers call through those pointers, so it has to run before them; moskGlslVersion needs only
 * glGetString.
 */
#include "engine/glsl.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

PFNGLCREATESHADERPROC mglCreateShader;
PFNGLSHADERSOURCEPROC mglShaderSource;
PFNGLCOMPILESHADERPROC mglCompileShader;
PFNGLGETSHADERIVPROC mglGetShaderiv;
PFNGLGETSHADERINFOLOGPROC mglGetShaderInfoLog;
PFNGLCREATEPROGRAMPROC mglCreateProgram;
PFNGLATTACHSHADERPROC mglAttachShader;
PFNGLLINKPROGRAMPROC mglLinkProgram;
PFNGLGETPROGRAMIVPROC mglGetProgramiv;
PFNGLGETPROGRAMINFOLOGPROC mglGetProgramInfoLog;
PFNGLUSEPROGRAMPROC mglUseProgram;
PFNGLGETUNIFORMLOCATIONPROC mglGetUniformLocation;
PFNGLUNIFORM1IPROC mglUniform1i;
PFNGLUNIFORM1FPROC mglUniform1f;
PFNGLUNIFORM2FPROC mglUniform2f;
PFNGLUNIFORM3FPROC mglUniform3f;
PFNGLUNIFORM4FVPROC mglUniform4fv;
PFNGLUNIFORMMATRIX4FVPROC mglUniformMatrix4fv;

namespace {

template <typename F> bool fetch(F &fn, const char *name) {
    fn = (F)platGetProcAddress(name);
    return fn != nullptr;
}

// One body serves shaders and programs because GL gives both pairs of query functions the same
// signatures.
std::string infoLog(GLuint object, PFNGLGETSHADERIVPROC getLength,
                    PFNGLGETSHADERINFOLOGPROC getLog) {
    GLint length = 0;
    getLength(object, GL_INFO_LOG_LENGTH, &length);
    // GL counts the terminating zero in the length and reports 0 for no log, so one zeroed byte is
    // the least that keeps &log[0] writable and strlen bounded.
    std::string log(length > 1 ? size_t(length) : 1, '\0');
    getLog(object, GLsizei(log.size()), nullptr, &log[0]);
    log.resize(strlen(log.c_str()));
    return log;
}

}  // namespace

bool moskFetchGlsl() {
    // -1 means not looked up yet; 0 and 1 are the remembered verdict, so a failed lookup is not
    // tried again.
    static int found = -1;
    if (found >= 0) return found != 0;
    // Every lookup runs, so that what the driver has is there to use.
    bool all = fetch(mglCreateShader, "glCreateShader");
    all &= fetch(mglShaderSource, "glShaderSource");
    all &= fetch(mglCompileShader, "glCompileShader");
    all &= fetch(mglGetShaderiv, "glGetShaderiv");
    all &= fetch(mglGetShaderInfoLog, "glGetShaderInfoLog");
    all &= fetch(mglCreateProgram, "glCreateProgram");
    all &= fetch(mglAttachShader, "glAttachShader");
    all &= fetch(mglLinkProgram, "glLinkProgram");
    all &= fetch(mglGetProgramiv, "glGetProgramiv");
    all &= fetch(mglGetProgramInfoLog, "glGetProgramInfoLog");
    all &= fetch(mglUseProgram, "glUseProgram");
    all &= fetch(mglGetUniformLocation, "glGetUniformLocation");
    all &= fetch(mglUniform1i, "glUniform1i");
    all &= fetch(mglUniform1f, "glUniform1f");
    all &= fetch(mglUniform2f, "glUniform2f");
    all &= fetch(mglUniform3f, "glUniform3f");
    all &= fetch(mglUniform4fv, "glUniform4fv");
    all &= fetch(mglUniformMatrix4fv, "glUniformMatrix4fv");
    found = all ? 1 : 0;
    return all;
}

int moskGlslVersion() {
    const char *version = (const char *)glGetString(GL_SHADING_LANGUAGE_VERSION);
    int major = 0, minor = 0;
    // Text after the two numbers is ignored: "4.60 build" gives 4 * 100 + 60 = 460.
    if (!version || sscanf(version, "%d.%d", &major, &minor) != 2) return 0;
    return major * 100 + minor;
}

std::string moskShaderLog(GLuint shader) {
    return infoLog(shader, mglGetShaderiv, mglGetShaderInfoLog);
}

std::string moskProgramLog(GLuint program) {
    return infoLog(program, mglGetProgramiv, mglGetProgramInfoLog);
}
