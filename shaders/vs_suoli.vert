// Organic tube: texture coordinates through textureMatrix, eye-space normal
// (through modelViewIT) and the direction toward "camera" for the
// per-pixel lighting of ps_suoli.
#version 120
uniform mat4 modelViewProj;
uniform mat4 textureMatrix;
uniform mat4 modelViewIT;
uniform vec3 camera;

void main() {
    gl_Position = modelViewProj * gl_Vertex;
    gl_TexCoord[0] = textureMatrix * gl_MultiTexCoord0;
    gl_TexCoord[1] = vec4((modelViewIT * vec4(gl_Normal, 0.0)).xyz, 0.0);
    gl_TexCoord[2] = vec4(camera - gl_Vertex.xyz, 0.0);
    gl_FrontColor = gl_Color;
}
