// GLSL as the engine sees it: the GL 2.0 entry points of shader programs,
// shared by the scene programs (engine/programs) and the full-screen passes
// (engine/postprogram), and the driver's reports about them.
#pragma once
#include <string>

#include "engine/glentry.h"

// Process-wide, owned by this unit (engine/glsl.cpp); null until
// moskFetchGlsl has looked them up.
extern PFNGLCREATESHADERPROC mglCreateShader;
extern PFNGLSHADERSOURCEPROC mglShaderSource;
extern PFNGLCOMPILESHADERPROC mglCompileShader;
extern PFNGLGETSHADERIVPROC mglGetShaderiv;
extern PFNGLGETSHADERINFOLOGPROC mglGetShaderInfoLog;
extern PFNGLCREATEPROGRAMPROC mglCreateProgram;
extern PFNGLATTACHSHADERPROC mglAttachShader;
extern PFNGLLINKPROGRAMPROC mglLinkProgram;
extern PFNGLGETPROGRAMIVPROC mglGetProgramiv;
extern PFNGLGETPROGRAMINFOLOGPROC mglGetProgramInfoLog;
extern PFNGLUSEPROGRAMPROC mglUseProgram;
extern PFNGLGETUNIFORMLOCATIONPROC mglGetUniformLocation;
extern PFNGLUNIFORM1IPROC mglUniform1i;
extern PFNGLUNIFORM1FPROC mglUniform1f;
extern PFNGLUNIFORM2FPROC mglUniform2f;
extern PFNGLUNIFORM3FPROC mglUniform3f;
extern PFNGLUNIFORM4FVPROC mglUniform4fv;
extern PFNGLUNIFORMMATRIX4FVPROC mglUniformMatrix4fv;

// Looks the entry points up (once; later calls only report). True when
// the driver has every one.
bool moskFetchGlsl();
// The GLSL version the driver compiles, e.g. 130 for "1.30"; 0 when it
// reports none.
int moskGlslVersion();
// The driver's log of a shader or of a program, without the trailing zero.
std::string moskShaderLog(GLuint shader);
std::string moskProgramLog(GLuint program);
