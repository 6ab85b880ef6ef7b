// Normal map lit by a fixed light from the viewer's upper left.
#version 120
uniform sampler2D normalMap;

void main() {
    vec3 n = normalize(texture2D(normalMap, gl_TexCoord[0].xy).rgb * 2.0 - 1.0);
    float diffuse = max(dot(n, normalize(vec3(-0.4, 0.5, 0.77))), 0.0);
    gl_FragColor = vec4(gl_Color.rgb * diffuse, gl_Color.a);
}
