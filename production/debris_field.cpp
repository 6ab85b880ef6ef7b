/*
 * Computes each shard from its index and the time alone, so no state is kept between frames.
 * debrisPiece takes a wandering, drifting point from rawPosition, wraps it into the box around the
 * eye and shrinks it near the edges; drawDebrisField turns the result into matrices and draws it.
 */
#include "production/debris_field.h"

#include <cmath>

#include "production/resources.h"

// Position of the piece before it is wrapped into the box.
static void rawPosition(float f, float t, const float d[3], const float b[3], float q[3]) {
    // Dividing by the box here cancels the multiplication after the wrap, so wobble and drift have
    // the same size in scene units for any box.
    q[0] =
        (sinf(0.3532f * f + 0.03f * (0.653f * f + t)) + 0.05f * t * d[0]) * 20.0f / (2.0f * b[0]);
    q[1] =
        (cosf(0.1532f * f + 0.03f * (0.418f * f + t)) + 0.05f * t * d[1]) * 20.0f / (2.0f * b[1]);
    q[2] =
        (0.05f * t * d[2] - sinf(0.2789f * f + 0.03f * (0.737f * f + t))) * 20.0f / (2.0f * b[2]);
}

DebrisPiece debrisPiece(int piece, float time, const float eye[3], const float drift[3],
                        const float box[3], float sizeScale) {
    const int i = piece;
    const float t = time;
    const float *e = eye;
    const float *d = drift;
    const float *b = box;
    const float s = sizeScale;
    DebrisPiece p;
    float f = (float)i;
    float base = 1.55f + 0.45f * cosf(0.04167f * f + 0.3f * t);
    p.spin = 0.55f + 0.45f * sinf(12.953f * t + 0.131f * f) +
             (0.9f + 0.4f * sinf(0.1323f * f)) * 0.1f * t;
    base = 0.1f * (0.5f + 0.5f * cosf(1.32f * (0.55f + 0.45f * sinf(0.375f * f))) + p.spin) * base;
    float q[3];
    rawPosition(f, t, d, b, q);
    // fmodf keeps the sign of its argument, so 1000, a multiple of 20, lifts it above 0 without
    // changing the result: -3 becomes 997, then 17, then 7 before the box scale. This holds while
    // q - e stays above -1000.
    for (int a = 0; a < 3; a++) q[a] = (fmodf(q[a] - e[a] + 1000.0f, 20.0f) - 10.0f) * b[a];
    // The length divides below, which is why drift must not be zero. For a box of 1 and a drift
    // along x, a piece at x = 10 gets k = 1 and so scale 0, just where it wraps.
    float dLength = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Thinner toward the box's ends along the drift and toward its corners,
    // so pieces never pop in at the wrap.
    float k = fabsf(q[0] * d[0] + q[1] * d[1] + q[2] * d[2]) / (10.0f * dLength);
    float r2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
    float far = fminf(fmaxf(0.3333f * r2 / 400.0f, 0.0f), 1.0f);
    for (int a = 0; a < 3; a++) p.position[a] = q[a] + e[a];
    p.scale = base * 0.2f * s * (1.0f - k) * (1.0f - far);
    // This component runs from -1.0 to -0.6, so the axis is never the zero vector, which glRotatef
    // could not turn about.
    p.axis[0] = 0.1f * (float)(i % 5 - 10);
    p.axis[1] = 0.15f * (float)(3 - (i + 2) % 6);
    p.axis[2] = 0.03f * (float)((i + 7) % 6 - 12);
    return p;
}

void drawDebrisField(float time, const float eye[3], const float drift[3], const float box[3],
                     float sizeScale) {
    moskBindTextures(metalTexture, 0, metalTexture2, 0, metalTexture, 0, metalTexture2,
                     TexSphereMap, CombineDot3, CombineAddSigned, BlendMultiply);
    Mesh *meshes[3] = {debrisMeshA, debrisMeshB, debrisMeshC};
    for (int i = 0; i < debrisFieldPieces; i++) {
        DebrisPiece p = debrisPiece(i, time, eye, drift, box, sizeScale);
        glPushMatrix();
        glTranslatef(p.position[0], p.position[1], p.position[2]);
        glRotatef(90.0f * time * p.spin, p.axis[0], p.axis[1], p.axis[2]);
        glScalef(p.scale, p.scale, p.scale);
        moskDrawMesh(meshes[i % 3], 0);
        glPopMatrix();
    }
}
