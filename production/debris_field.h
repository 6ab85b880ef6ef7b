// Metal shards tumbling through a box that travels with the eye; the
// pieces drift along a direction and come back in on the far side.
#pragma once
#include "engine/mosk.h"

enum { debrisFieldPieces = 60 };

struct DebrisPiece {
    float position[3];
    float scale;  // uniform scale of the mesh
    float spin;   // the rotation is 90 time spin degrees about the piece's axis
    float axis[3];
};
// The piece at `time` around the eye, drifting along `drift` (not zero)
// through a box of 20 times `box`, sizes scaled by sizeScale.
DebrisPiece debrisPiece(int piece, float time, const float eye[3], const float drift[3],
                        const float box[3], float sizeScale);
// Draws the 60 pieces in the current colour with the metal material.
void drawDebrisField(float time, const float eye[3], const float drift[3], const float box[3],
                     float sizeScale);
