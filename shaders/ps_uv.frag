// Flash post effect over the frame copy "texture": "strength" brightens
// and washes the picture out toward white, "nuke" adds a hard flat flash.
#version 120
uniform sampler2D texture;
uniform float strength;
uniform float nuke;

void main() {
    vec3 c = texture2D(texture, gl_TexCoord[0].xy).rgb;
    float s = max(strength, 0.0);
    vec3 bright = c * (1.0 + s);
    vec3 washed = mix(bright, vec3(1.0), clamp(s * 0.5, 0.0, 1.0));
    gl_FragColor = vec4(clamp(washed + vec3(max(nuke, 0.0)), 0.0, 1.0), 1.0);
}
