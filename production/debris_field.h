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
// Piece i at time t around eye e, drifting along d (not zero) through a
// box of 20 b, sizes scaled by s.
DebrisPiece debrisPiece(int i, float t, const float e[3], const float d[3], const float b[3],
                        float s);
// Draws the 60 pieces in the current colour with the metal material.
void drawDebrisField(float t, const float e[3], const float d[3], const float b[3], float s);
