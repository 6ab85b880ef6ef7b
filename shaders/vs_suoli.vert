// Organic tube: texture coordinates through textureMatrix, the surface
// normal through modelViewIT and the eye-space position for the per-pixel
// lighting of ps_suoli. The lighting works in eye space, where the viewer
// sits at the origin; "camera" only sets which droplets of the wet film
// catch the light, so they twinkle as the viewer moves.
#version 120
uniform mat4 modelViewProj;
uniform mat4 textureMatrix;
uniform mat4 modelViewIT;
uniform vec3 camera;

void main() {
    gl_Position = modelViewProj * gl_Vertex;
    gl_TexCoord[0] = textureMatrix * gl_MultiTexCoord0;
    gl_TexCoord[1] = vec4((modelViewIT * vec4(gl_Normal, 0.0)).xyz, 0.0);
    vec4 eyePosition = gl_ModelViewMatrix * gl_Vertex;
    gl_TexCoord[2] = vec4(eyePosition.xyz, dot(camera, vec3(2.1, 1.7, 1.3)));
    // The fixed-function fog's eye-plane distance, for the same fog as the
    // rest of the picture.
    gl_FogFragCoord = abs(eyePosition.z);
    gl_FrontColor = gl_Color;
}
