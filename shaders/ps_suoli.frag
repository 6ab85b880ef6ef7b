// Colour texture "texture1" lit per pixel: the normal map "normal1" bends
// the interpolated surface normal, "light1" is the light direction.
#version 120
uniform sampler2D texture1;
uniform sampler2D normal1;
uniform vec3 light1;

void main() {
    vec2 uv = gl_TexCoord[0].xy;
    vec3 bump = texture2D(normal1, uv).rgb * 2.0 - 1.0;
    vec3 n = normalize(normalize(gl_TexCoord[1].xyz + 1e-6) + bump);
    vec3 l = normalize(light1 + 1e-6);
    // Inner faces are seen: light both sides, the front more.
    float diffuse = abs(dot(n, l));
    vec3 v = normalize(gl_TexCoord[2].xyz + 1e-6);
    float rim = pow(1.0 - abs(dot(n, v)), 2.0);
    vec3 colour = texture2D(texture1, uv).rgb;
    gl_FragColor = vec4(colour * (0.25 + 0.85 * diffuse) + 0.2 * rim * colour, 1.0);
}
