// Flash post effect over the frame copy "texture": "strength" brightens
// the picture and, as it nears 1, washes it toward white; "nuke" adds a hard
// flat flash. The wash grows with the square so that the long tail of a
// flash lifts the picture without bleaching it.
#version 120
uniform sampler2D texture;
uniform float strength;
uniform float nuke;

void main() {
    vec3 c = texture2D(texture, gl_TexCoord[0].xy).rgb;
    float s = max(strength, 0.0);
    vec3 bright = c * (1.0 + 0.6 * s);
    vec3 washed = mix(bright, vec3(1.0), clamp(0.5 * s * s, 0.0, 1.0));
    gl_FragColor = vec4(clamp(washed + vec3(max(nuke, 0.0)), 0.0, 1.0), 1.0);
}
