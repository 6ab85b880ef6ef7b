// Programs of full-screen passes: a fragment program made of a data file
// between source text the caller writes (its version line in front, a
// main() of the steps a frame needs behind), so that each frame runs a
// program holding only what it draws.
#pragma once
#include <string>

// Compiles the vertex file, and `head`, the fragment file and `tail` joined
// as one fragment shader; links the two. Fatal on a missing file or a
// compile or link error, naming the files with the driver's log.
unsigned int moskBuildPostProgram(const char *vertexPath, const char *fragmentPath,
                                  const std::string &head, const std::string &tail);
// Draws with the program from now on; 0 goes back to fixed-function work.
void moskUsePostProgram(unsigned int program);
// Uniforms of the program in use, by name; a name the variant does not use
// (the compiler dropped it) is skipped.
void moskPostSet1i(unsigned int program, const char *name, int value);
void moskPostSet1f(unsigned int program, const char *name, float value);
void moskPostSet2f(unsigned int program, const char *name, float x, float y);
void moskPostSet4fv(unsigned int program, const char *name, int count, const float *values);

// Sampler objects (GL 3.3), which override a texture's own sampling on
// the unit they are bound to: one reading level 0 alone, linearly, with
// clamped or repeating coordinates. 0 when the GL has none.
unsigned int moskLevelZeroSampler(bool clamp);
// Binds the sampler on the unit; 0 gives the unit back to its texture's
// own sampling. Does nothing without sampler objects.
void moskBindPostSampler(int unit, unsigned int sampler);
