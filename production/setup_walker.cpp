// The walker's legs at rest, its sprites, floor and textures.
#include <cmath>
#include <cstring>

#include "production/resources.h"
#include "production/setup.h"
#include "production/setup_load.h"

SpriteSheet *legSheet;
Texture *floorTexture, *mech1WalkerTexture, *sentinelWalkerTexture, *lmapTexture;
Mesh *walkerFloorMesh;

// Each leg starts as a straight line of 35 joints about 1 unit long,
// hanging down and tilted 15 degrees toward -x.
static void restLeg(LegState *leg) {
    float a = 0.0f;
    for (int j = 0; j < walkerJointCount; j++) {
        leg->increments[j] = 0;
        leg->joints[j][0] = float(-a * std::sin(M_PI / 12));
        leg->joints[j][1] = float(-a * std::cos(M_PI / 12));
        leg->joints[j][2] = 0;
        a += 0.029411765f;
    }
    for (int k = 0; k < 8; k++) leg->params[k] = moskRandFloat();
    memcpy(leg->previousJoints, leg->joints, sizeof leg->joints);
}

void setupWalker() {
    legSheet = moskLoadSpriteSheet("data/ten_c4.jpg", "data/ten_a2.jpg", 1, 1, 0);
    for (int i = 0; i < walkerLegCount; i++) restLeg(&walker.legs[i]);
    resetWalker(-1.0f);
    floorTexture = loadFlipped("data/floor.jpg");
    mech1WalkerTexture = loadFlipped("data/Mech1.jpg");
    sentinelWalkerTexture = loadFlipped("data/Sentinel_Tex_1024x1024.jpg");
    lmapTexture = loadFlipped("data/lmap.jpg");
    walkerFloorMesh = buildModel("data/models/walker_floor.mesh");
}
