// "texture1" lit through the tangent-space normal map "normal" by the
// light vector of set 1 (warm, falling off with distance, over a cool dim
// ambient), plus a faint reflection of the environment texture "envi"
// (set 2, bent by the normal map, stronger at grazing angles) scaled by
// "brie"; then the linear fog the scene set.
#version 120
uniform sampler2D texture1;
uniform sampler2D normal;
uniform sampler2D envi;
uniform float brie;

void main() {
    vec2 uv = gl_TexCoord[0].xy;
    vec3 bump = texture2D(normal, uv).rgb * 2.0 - 1.0;
    // Deepen the relief so the blocks and pits catch the light.
    vec3 n = normalize(vec3(bump.xy * 1.8, bump.z));
    vec3 l = normalize(gl_TexCoord[1].xyz + 1e-6);
    float falloff = gl_TexCoord[1].w;
    // Wrapped a little round the edges, so a turned face is not flat black.
    float diffuse = max(dot(n, l) + 0.25, 0.0) / 1.25;
    // Light grazing the surface shades the relief, not the whole face.
    float face = smoothstep(-0.25, 0.3, l.z);
    vec3 stone = texture2D(texture1, uv).rgb;
    vec3 lit = vec3(1.0, 0.86, 0.68) * (diffuse * face * (0.45 + 2.8 * falloff));
    vec3 colour = stone * (vec3(0.13, 0.13, 0.15) + lit);
    vec3 reflection = texture2D(envi, gl_TexCoord[2].xy + n.xy * 0.08).rgb;
    float shine = (0.06 + 0.22 * gl_TexCoord[2].z) * clamp(brie, 0.0, 1.0);
    colour += reflection * shine * (0.5 + 0.5 * stone.g);
    float fog = clamp((gl_Fog.end - gl_FogFragCoord) * gl_Fog.scale, 0.0, 1.0);
    gl_FragColor = vec4(mix(gl_Fog.color.rgb, colour, fog), 1.0);
}
