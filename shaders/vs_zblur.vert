// Depth blur set-up: position, texture coordinates and eye depth.
#version 120
uniform mat4 modelViewProj;
uniform mat4 textureMatrix;

void main() {
    gl_Position = modelViewProj * gl_Vertex;
    gl_TexCoord[0] = textureMatrix * gl_MultiTexCoord0;
    gl_TexCoord[1] = vec4(gl_Position.z / max(gl_Position.w, 1e-6), 0.0, 0.0, 0.0);
    gl_FrontColor = gl_Color;
}
