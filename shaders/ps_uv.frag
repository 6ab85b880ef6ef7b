// Flash post effect over the frame copy "texture": "strength" lifts the
// picture toward white as it rises past 0.85 and washes it out only toward
// 1.8; "nuke" adds a hard flat flash. The fused passes hold a copy of this
// curve (flashStep in fused_steps.frag): change both together.
#version 120
uniform sampler2D texture;
uniform float strength;
uniform float nuke;

void main() {
    vec3 c = texture2D(texture, gl_TexCoord[0].xy).rgb;
    float s = max(strength, 0.0);
    // The strike: as the flash rises the picture is lifted toward white,
    // half way, so it still reads through the flash; only at its peak is it
    // washed out.
    float rise = smoothstep(0.85, 1.3, s);
    float peak = smoothstep(1.3, 1.8, s);
    // Under the flash the exposure stops down on the bright part of the
    // picture: a gamma above 1 pulls the near-whites apart, and the dimming
    // leaves the lift and the glow that follows room, so what the passes
    // before bleached reads; the darks stay near where they were.
    float stop = smoothstep(0.05, 0.4, s) * (1.0 - peak);
    vec3 stopped = pow(c.rgb, vec3(1.0 + stop)) * (1.0 - 0.1 * stop);
    vec3 exposed = mix(c.rgb, stopped, smoothstep(0.0, 0.6, c.rgb));
    vec3 washed = mix(exposed, vec3(1.0), 0.45 * rise + 0.55 * peak);
    gl_FragColor = vec4(clamp(washed + vec3(max(nuke, 0.0)), 0.0, 1.0), 1.0);
}
