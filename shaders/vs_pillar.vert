// Stone pillars: the object-space light vector "light" is expressed in a
// tangent frame built from the normal (set 1, with the light's falloff by
// its eye-space distance in w); the sphere-map coordinates of the eye-space
// reflection go to set 2, with a grazing-angle weight in z. The fog
// distance is passed on, since a fragment program replaces the fixed fog.
#version 120
uniform mat4 modelViewProj;
uniform mat4 textureMatrix;
uniform mat4 modelView;
uniform mat4 modelViewIT;
uniform vec3 light;

void main() {
    gl_Position = modelViewProj * gl_Vertex;
    gl_TexCoord[0] = textureMatrix * gl_MultiTexCoord0;

    vec3 n = normalize(gl_Normal + 1e-6);
    vec3 helper = abs(n.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    vec3 t = normalize(cross(helper, n));
    vec3 b = cross(n, t);
    vec3 l = light - gl_Vertex.xyz;
    // Distances in eye space are the scene's own units, whatever the
    // mesh's scale.
    float d = length((modelView * vec4(l, 0.0)).xyz);
    float falloff = 1.0 / (1.0 + 0.35 * d * d);
    gl_TexCoord[1] = vec4(dot(l, t), dot(l, b), dot(l, n), falloff);

    vec3 eyePos = (modelView * gl_Vertex).xyz;
    vec3 eyeNormal = normalize((modelViewIT * vec4(gl_Normal, 0.0)).xyz + 1e-6);
    vec3 view = normalize(eyePos + 1e-6);
    vec3 r = reflect(view, eyeNormal);
    float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0)) + 1e-6;
    float grazing = 1.0 - abs(dot(view, eyeNormal));
    gl_TexCoord[2] = vec4(r.xy / m + 0.5, grazing * grazing, 1.0);
    gl_FogFragCoord = length(eyePos);
    gl_FrontColor = gl_Color;
}
