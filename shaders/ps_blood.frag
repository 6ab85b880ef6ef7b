// "texture" pushed toward deep red, pulsing with "time".
#version 120
uniform sampler2D texture;
uniform float time;

void main() {
    vec4 c = texture2D(texture, gl_TexCoord[0].xy);
    float luma = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    float pulse = 0.75 + 0.25 * sin(time * 6.28318530718);
    gl_FragColor = vec4(vec3(luma * 1.2, luma * 0.15, luma * 0.1) * pulse, c.a);
}
