// Five-tap blur of "texture" with a step of one pixel of an "xres" x "yres"
// picture; "colBri" scales the colour, "briBri" adds its squared brightness.
#version 120
uniform sampler2D texture;
uniform float xres;
uniform float yres;
uniform float colBri;
uniform float briBri;

void main() {
    vec2 uv = gl_TexCoord[0].xy;
    vec2 d = vec2(1.0 / max(xres, 1.0), 1.0 / max(yres, 1.0));
    vec3 c = 0.4 * texture2D(texture, uv).rgb +
             0.15 * (texture2D(texture, uv + vec2(d.x, 0.0)).rgb +
                     texture2D(texture, uv - vec2(d.x, 0.0)).rgb +
                     texture2D(texture, uv + vec2(0.0, d.y)).rgb +
                     texture2D(texture, uv - vec2(0.0, d.y)).rgb);
    float bri = dot(c, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(c * colBri + vec3(bri * bri * briBri), 1.0);
}
