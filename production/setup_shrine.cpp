// The shrine's images and meshes, its ground field, spark directions,
// pillar occluders and the growth's starting state.
#include <cmath>

#include "production/resources.h"
#include "production/setup.h"
#include "production/setup_load.h"
#include "production/shrine_growth.h"

Texture *shrineAtlas, *stoneTexture, *stoneNormalTexture, *envi3Texture, *shrineSparkTexture,
    *enviFooTexture, *shrineFlowerTexture;
Mesh *shrineCentreMesh, *shrinePillarsMesh;
ShrineField shrineField;
float sparkDirections[sparkCount][3];
float pillarOccluders[pillarOccluderCount * 3];

// Rejection sampling keeps the scatter even over the disc. A point outside radius 4 is dropped
// without advancing i, so the loop ends only when every slot is filled, and the number of draws
// taken from the shared generator varies.
void shrineFieldInit() {
    for (int i = 0; i < shrineFieldCount;) {
        float x = moskRandFloat() * 8 - 4, z = moskRandFloat() * 8 - 4;
        float r = float(std::sqrt(x * x + z * z));
        if (r > 4) continue;
        float *p = shrineField.positions + 3 * i;
        p[0] = x;
        p[1] = 0;
        p[2] = z;
        // The rotation comes from the index alone, so it takes no random draw.
        shrineField.rotations[i] = float(std::sin(i * 27.9741));
        float size = 1 - moskRandFloat() * 0.35f;
        // The outer ring is rescaled by its distance: r = 3.1 gives a factor of 0.4, r = 3.25
        // leaves the size as it was and r = 4 makes it four times as large.
        if (r > 3) size *= (r - 3) * 4;
        shrineField.sizes[i] = size;
        i++;
    }
    moskLoadingStep();
}

static void makeSparkDirections() {
    for (auto &d : sparkDirections) {
        for (float &c : d) c = 1 - 2 * moskRandFloat();
        float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // A zero vector would divide 0 by 0 and fill the entry with NaN; with len at 1 it stays
        // zero.
        if (len == 0) len = 1;
        for (float &c : d) c /= len;
    }
}

// Seven vertical lines of 50 points, 1.5 high, on a circle of radius 1.45.
static void makePillarOccluders() {
    for (int l = 0; l < 7; l++) {
        double a = (l / 7.0) * 2 * M_PI - 0.42857142857142855;
        for (int m = 0; m < 50; m++) {
            float *p = pillarOccluders + 3 * (50 * l + m);
            p[0] = float(std::sin(a) * 1.45);
            // The points are 0.03 apart from the ground up, so the last one (m = 49) sits at 1.47.
            p[1] = float(m * 1.5 / 50);
            p[2] = float(std::cos(a) * 1.45);
        }
    }
}

void setupShrine() {
    shrineAtlas =
        moskLoadBlurAtlas("data/shrineground.jpg", "data/shrineground.jpg", nullptr, 0.0f, 0);
    stoneTexture = loadImage("data/stone.jpg");
    stoneNormalTexture = loadImage("data/stone_normal.jpg");
    envi3Texture = loadImage("data/envi3.jpg");
    shrineSparkTexture = loadImage("data/altarlight.jpg");
    enviFooTexture = loadImage("data/envifoo.jpg", "data/envifoo.jpg");
    shrineCentreMesh = buildModel("data/models/shrine_centre.mesh");
    shrinePillarsMesh = buildModel("data/models/shrine_pillars.mesh");
    resetShrineGrowth();
    shrineFlowerTexture = loadImage("data/flower.jpg", "data/flower.jpg");
    // The spark directions and the ground field draw from the same generator, so swapping these
    // two calls changes both tables.
    makeSparkDirections();
    shrineFieldInit();
    makePillarOccluders();
    moskLoadingStep();
}
