// Rotates the hue of the frame copy (bound on unit 0) about the grey axis
// by "hue" turns (0..1 a full turn). "useDepth" is the depth of the effect:
// 1 replaces the picture with the rotated one, 0 leaves it untouched.
#version 120
uniform sampler2D frame;
uniform float hue;
uniform float useDepth;

vec3 rotateHue(vec3 c, float turns) {
    float a = turns * 6.28318530718;
    float cs = cos(a), sn = sin(a);
    const float k = 0.57735026919;   // 1 / sqrt(3)
    vec3 axis = vec3(k);
    // Rodrigues' rotation about the grey diagonal.
    return c * cs + cross(axis, c) * sn + axis * dot(axis, c) * (1.0 - cs);
}

void main() {
    vec4 c = texture2D(frame, gl_TexCoord[0].xy);
    vec3 rotated = clamp(rotateHue(c.rgb, hue), 0.0, 1.0);
    gl_FragColor = vec4(mix(c.rgb, rotated, clamp(useDepth, 0.0, 1.0)), c.a);
}
