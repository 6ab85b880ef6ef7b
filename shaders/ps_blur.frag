// Four-tap blur of "texture" averaged with "texture2".
#version 120
uniform sampler2D texture;
uniform sampler2D texture2;

void main() {
    vec2 uv = gl_TexCoord[0].xy;
    const float d = 1.0 / 512.0;
    vec4 blur = 0.25 * (texture2D(texture, uv + vec2(d, d)) + texture2D(texture, uv + vec2(-d, d)) +
                        texture2D(texture, uv + vec2(d, -d)) + texture2D(texture, uv + vec2(-d, -d)));
    gl_FragColor = 0.5 * (blur + texture2D(texture2, uv));
}
