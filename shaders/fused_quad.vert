// The full-screen passes of the director: the quad as given, in clip space.
// The fragment programs work from gl_FragCoord, in the pixels of the
// target they draw into.
#version 130

void main() { gl_Position = gl_Vertex; }
