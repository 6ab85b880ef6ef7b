// "texture1" lit through the tangent-space normal map "normal" by the
// light vector of set 1, plus the environment texture "envi" as a
// reflection (set 2, bent by the normal map) scaled by "brie".
#version 120
uniform sampler2D texture1;
uniform sampler2D normal;
uniform sampler2D envi;
uniform float brie;

void main() {
    vec2 uv = gl_TexCoord[0].xy;
    vec3 n = normalize(texture2D(normal, uv).rgb * 2.0 - 1.0);
    vec3 l = normalize(gl_TexCoord[1].xyz + 1e-6);
    float diffuse = max(dot(n, l), 0.0);
    vec3 colour = texture2D(texture1, uv).rgb * (0.2 + 0.9 * diffuse);
    vec3 reflection = texture2D(envi, gl_TexCoord[2].xy + n.xy * 0.05).rgb;
    gl_FragColor = vec4(colour + reflection * clamp(brie, 0.0, 1.0), 1.0);
}
