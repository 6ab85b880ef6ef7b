// Altar stone: "texture1" lit through the normal map "normal", with the
// environment "envi" added as a faint reflection.
#version 120
uniform sampler2D texture1;
uniform sampler2D normal;
uniform sampler2D envi;

void main() {
    vec2 uv = gl_TexCoord[0].xy;
    vec3 n = normalize(texture2D(normal, uv).rgb * 2.0 - 1.0);
    float diffuse = max(dot(n, normalize(gl_TexCoord[1].xyz + 1e-6)), 0.0);
    vec3 reflection = texture2D(envi, gl_TexCoord[2].xy + n.xy * 0.05).rgb;
    gl_FragColor = vec4(texture2D(texture1, uv).rgb * (0.2 + 0.9 * diffuse) + 0.3 * reflection, 1.0);
}
