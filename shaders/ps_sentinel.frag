// Normal-mapped glow with a light circling over "time", hue-rotated by
// "hue" to the depth "useDepth".
#version 120
uniform sampler2D normalMap;
uniform float time;
uniform float hue;
uniform float useDepth;

vec3 rotateHue(vec3 c, float turns) {
    float a = turns * 6.28318530718;
    float cs = cos(a), sn = sin(a);
    vec3 axis = vec3(0.57735026919);
    return c * cs + cross(axis, c) * sn + axis * dot(axis, c) * (1.0 - cs);
}

void main() {
    vec3 n = normalize(texture2D(normalMap, gl_TexCoord[0].xy).rgb * 2.0 - 1.0);
    vec3 light = normalize(vec3(cos(time), sin(time), 1.0));
    float diffuse = max(dot(n, light), 0.0);
    vec3 c = gl_Color.rgb * diffuse;
    vec3 rotated = clamp(rotateHue(c, hue), 0.0, 1.0);
    gl_FragColor = vec4(mix(c, rotated, clamp(useDepth, 0.0, 1.0)), gl_Color.a);
}
