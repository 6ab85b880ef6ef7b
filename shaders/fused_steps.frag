// The steps of the director's fused passes: blending as the reference
// passes' 8-bit framebuffer does it, one step at a time, so that a fused
// pass leaves the bytes the reference's quads would leave. The program
// builder (production/fused_passes.cpp) puts "#version 130" in front of this
// file and the pass's own main() behind it, one call per step.
//
// A picture value is held as its four bytes. A step's fragment colour
// (texel times the sprite's colour, as GL's texture modulation makes it)
// goes to bytes as the framebuffer stores it: times 255, to nearest with
// ties to even. The blender's products are t = a * b, (t + (t >> 8) + 128)
// >> 8, its sums saturate at 255.
//
// The alpha test: once a frame has drawn with alpha blending, the alpha
// function stays "greater than 0" for every later draw of the frame, so a
// fragment whose alpha byte is 0 (the test compares the stored byte, not
// the colour) leaves the picture as it is; `cut` says whether that holds
// for the step.

ivec4 toBytes(vec4 colour) { return ivec4(roundEven(clamp(colour, 0.0, 1.0) * 255.0)); }

ivec4 mulNorm(ivec4 a, ivec4 b) {
    ivec4 t = a * b;
    return (t + (t >> 8) + 128) >> 8;
}

ivec4 texelBytes(sampler2D t, ivec2 at) { return ivec4(texelFetch(t, at, 0) * 255.0 + 0.5); }

vec4 toColour(ivec4 bytes) { return vec4(bytes) / 255.0; }

bool kept(vec4 fragment, bool cut) { return !cut || toBytes(fragment).a > 0; }

ivec4 addStep(ivec4 d, vec4 fragment, bool cut) {
    return kept(fragment, cut) ? min(d + toBytes(fragment), 255) : d;
}

ivec4 screenStep(ivec4 d, vec4 fragment, bool cut) {
    ivec4 s = toBytes(fragment);
    return kept(fragment, cut) ? min(s + mulNorm(d, 255 - s), 255) : d;
}

ivec4 multiplyStep(ivec4 d, vec4 fragment, bool cut) {
    return kept(fragment, cut) ? mulNorm(d, toBytes(fragment)) : d;
}

ivec4 invMultiplyStep(ivec4 d, vec4 fragment, bool cut) {
    return kept(fragment, cut) ? mulNorm(d, 255 - toBytes(fragment)) : d;
}

// Alpha blending runs with the alpha test at "greater than 0" of its own.
ivec4 alphaStep(ivec4 d, vec4 fragment, bool cut) {
    ivec4 s = toBytes(fragment);
    return s.a > 0 ? min(mulNorm(s, s.aaaa) + mulNorm(d, 255 - s.aaaa), 255) : d;
}

// The hue program (ps_hueRotate) over the copy c: the picture replaced.
uniform float hue, useDepth;

vec3 rotateHue(vec3 c, float turns) {
    float a = turns * 6.28318530718;
    float cs = cos(a), sn = sin(a);
    const float k = 0.57735026919;
    vec3 axis = vec3(k);
    return c * cs + cross(axis, c) * sn + axis * dot(axis, c) * (1.0 - cs);
}

ivec4 hueStep(ivec4 d, vec4 c, bool cut) {
    vec3 rotated = clamp(rotateHue(c.rgb, hue), 0.0, 1.0);
    vec4 fragment = vec4(mix(c.rgb, rotated, clamp(useDepth, 0.0, 1.0)), c.a);
    return kept(fragment, cut) ? toBytes(fragment) : d;
}

// The flash program (ps_uv.frag, whose curve this copies: change both
// together) over the copy c of the picture it replaces.
uniform float strength, nuke;

ivec4 flashStep(vec4 c) {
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
    return toBytes(vec4(clamp(washed + vec3(max(nuke, 0.0)), 0.0, 1.0), 1.0));
}
