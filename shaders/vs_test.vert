// Screen and object pass-through: position by modelViewProj, texture
// coordinates through textureMatrix (the hue pass samples the used area of
// the frame copy with it). Eye-space normal and view vector go along for
// fragment programs that want them.
#version 120
uniform mat4 modelViewProj;
uniform mat4 textureMatrix;
uniform mat4 modelViewIT;
uniform mat4 modelView;
uniform vec3 camera;

void main() {
    gl_Position = modelViewProj * gl_Vertex;
    gl_TexCoord[0] = textureMatrix * gl_MultiTexCoord0;
    gl_TexCoord[1] = vec4(normalize((modelViewIT * vec4(gl_Normal, 0.0)).xyz + 1e-6), 0.0);
    vec4 eyePos = modelView * gl_Vertex;
    gl_TexCoord[2] = vec4(camera - gl_Vertex.xyz, -eyePos.z);
    gl_FrontColor = gl_Color;
}
