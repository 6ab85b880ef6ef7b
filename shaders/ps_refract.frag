// Looks up "cubeMap" along the view direction bent through the surface
// (eye-space normal in texture set 1 when the vertex program gives one).
#version 120
uniform samplerCube cubeMap;

void main() {
    vec3 n = normalize(gl_TexCoord[1].xyz + vec3(0.0, 0.0, 1e-6));
    vec3 dir = refract(vec3(0.0, 0.0, -1.0), n, 0.75);
    gl_FragColor = vec4(textureCube(cubeMap, dir).rgb * gl_Color.rgb, gl_Color.a);
}
