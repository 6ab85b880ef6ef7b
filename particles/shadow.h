// Particle self-shadowing: how much of a point light reaches each particle
// of a cloud when a set of occluder points casts soft shadows on it. Both
// sets are split recursively by planes through the light so that the
// brute-force test only runs on small groups.
#pragma once

// From a point towards the light: unit direction, then distance.
struct ShadowDirection {
    float dir[3];
    float distance;
};

// One grey RGBA colour per particle, (v, v, v, 1) with v the light reaching
// it (0 ... 1). positions and occluders are 3 floats per point; radius is
// the occluders' soft-shadow size. The array is the caller's: free() it.
float *moskParticleShadow(const float *positions, int count, const float *occluders,
                          int occluderCount, const float *light, float radius);
// Multiplies light[i] down for the particles of P, splitting both sets by a
// plane through the light and recursing while groups are big and depth > 0.
void moskShadowRecurse(const ShadowDirection *P, int np, const ShadowDirection *O, int no,
                       float *light, float radius, int depth);
// Every occluder against every particle: an occluder nearer the light than
// the particle by more than radius darkens it by 1 - e^6, e falling from 1
// on the particle's ray to 0 at radius off it.
void moskShadowLeaf(const ShadowDirection *P, int np, const ShadowDirection *O, int no,
                    float *light, float radius);
