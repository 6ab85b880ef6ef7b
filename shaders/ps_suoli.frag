// Wet organic wall: the colour texture "texture1" tinted by the primary
// colour, its normal map "normal1" applied in a tangent frame taken from
// the screen derivatives, lit by the direction "light1" (eye space) and by
// a lamp at the eye. Soft wrapped diffuse with a red scattering in the
// creases for the flesh; two sharp highlights, a glancing sheen and
// twinkling droplets (phase in gl_TexCoord[2].w) for the wet film; then
// the scene's linear fog.
#version 120
uniform sampler2D texture1;
uniform sampler2D normal1;
uniform vec3 light1;

// Tangent frame from how position and texture coordinates change across
// the pixel: works for any mesh without tangents.
vec3 bumpNormal(vec3 n, vec3 p, vec2 uv) {
    vec3 dp1 = dFdx(p), dp2 = dFdy(p);
    vec2 duv1 = dFdx(uv), duv2 = dFdy(uv);
    vec3 dp2perp = cross(dp2, n), dp1perp = cross(n, dp1);
    vec3 t = dp2perp * duv1.x + dp1perp * duv2.x;
    vec3 b = dp2perp * duv1.y + dp1perp * duv2.y;
    float scale = inversesqrt(max(max(dot(t, t), dot(b, b)), 1e-20));
    vec3 m = texture2D(normal1, uv).rgb * 2.0 - 1.0;
    // Deeper relief than the map's own.
    m.xy *= 1.6;
    return normalize(mat3(t * scale, b * scale, n) * m);
}

void main() {
    vec2 uv = gl_TexCoord[0].xy;
    vec3 p = gl_TexCoord[2].xyz;
    vec3 n = normalize(gl_TexCoord[1].xyz + vec3(1e-6));
    // The tube is seen from inside: its back faces show.
    if (!gl_FrontFacing) n = -n;
    vec3 nb = bumpNormal(n, p, uv);
    vec3 v = normalize(-p + vec3(1e-6));
    vec3 l = normalize(light1 + vec3(1e-6));

    vec4 texel = texture2D(texture1, uv);
    vec3 albedo = texel.rgb * gl_Color.rgb;
    float crest = dot(texel.rgb, vec3(0.5, 0.35, 0.15));
    // Creases are where the bumped normal turns away from the smooth wall.
    float crease = clamp(2.0 * (1.0 - dot(nb, n)), 0.0, 1.0);

    float key = max((dot(nb, l) + 0.35) / 1.35, 0.0);
    float lamp = max(dot(nb, v), 0.0);
    float reach = 1.0 / (1.0 + 0.08 * dot(p, p));
    vec3 diffuse = albedo * vec3(1.2, 0.95, 0.9) * (0.22 + 0.75 * key + 0.7 * lamp * reach);
    // Light scattered under the skin shows deep red in the folds and where
    // the wall turns away.
    vec3 scatter = vec3(0.5, 0.07, 0.05) * (0.55 * crease + 0.3 * (1.0 - lamp)) *
                   (0.35 + albedo.r);

    // The wet film: tight glints on the crests, brighter the nearer.
    vec3 h = normalize(l + v);
    float wet = 1.1 * pow(max(dot(nb, h), 0.0), 80.0) + 0.8 * pow(lamp, 120.0) * reach;
    float glance = pow(1.0 - lamp, 5.0) * key;
    vec3 film = vec3(1.0, 0.92, 0.84) * (wet * (0.4 + 2.0 * crest) + 0.06 * glance);

    // Droplets: a few cells of the film flash in turn, their phase moved
    // by the eye; only near the eye and where the light reaches.
    vec2 cell = floor(uv * 160.0);
    float bead = 1.0 - smoothstep(0.05, 0.35, length(fract(uv * 160.0) - 0.5));
    float seed = fract(sin(dot(cell, vec2(12.9898, 78.233))) * 43758.5453);
    float twinkle = pow(max(cos(6.2831853 * seed + gl_TexCoord[2].w), 0.0), 16.0);
    float droplet =
        step(0.9, fract(7.31 * seed)) * bead * twinkle * pow(max(dot(nb, h), 0.0), 6.0);
    film += vec3(1.0, 0.95, 0.9) * 0.7 * droplet * reach;

    vec3 colour = diffuse + scatter + film;
    float fog = clamp((gl_Fog.end - gl_FogFragCoord) * gl_Fog.scale, 0.0, 1.0);
    gl_FragColor = vec4(mix(gl_Fog.color.rgb, colour, fog), 1.0);
}
