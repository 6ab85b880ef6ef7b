// Altar glow variant: the environment "envi" tints the lit "texture1"
// instead of adding to it.
#version 120
uniform sampler2D texture1;
uniform sampler2D normal;
uniform sampler2D envi;

void main() {
    vec2 uv = gl_TexCoord[0].xy;
    vec3 n = normalize(texture2D(normal, uv).rgb * 2.0 - 1.0);
    float diffuse = max(dot(n, normalize(gl_TexCoord[1].xyz + 1e-6)), 0.0);
    vec3 tint = texture2D(envi, gl_TexCoord[2].xy + n.xy * 0.1).rgb;
    gl_FragColor = vec4(texture2D(texture1, uv).rgb * tint * (0.4 + 1.2 * diffuse), 1.0);
}
