// The shrine's process-wide tables, made once at set-up: the ground field,
// the spark directions and the pillar occluders. Its growth, which lives
// across frames, is in shrine_growth.h.
#pragma once

enum { shrineFieldCount = 10000, sparkCount = 50, pillarOccluderCount = 350 };

struct ShrineField {
    float positions[shrineFieldCount * 3];
    float rotations[shrineFieldCount];  // rotation values
    float sizes[shrineFieldCount];
};
extern ShrineField shrineField;

// Unit vectors along which the sparks fly out from the light.
extern float sparkDirections[sparkCount][3];
// Seven vertical lines of 50 points on a circle of radius 1.45, 1.5 high.
extern float pillarOccluders[pillarOccluderCount * 3];

// Scatters the 10,000 ground particles over a disc of radius 4 (shared
// random generator) and advances the loading display.
void shrineFieldInit();
