// The blast field's images and the debris scattered over its floor.
#include <cmath>

#include "production/resources.h"
#include "production/setup.h"
#include "production/setup_load.h"

// The noise image is loaded twice, into two separate variables.
Texture *fire2Texture, *pwaveTexture, *pwave3Texture, *skysdarkeTexture, *noise1Texture,
    *noise1Texture2, *mech1BlastTexture, *blackbandTexture, *whitebandTexture;
DebrisTable debrisTable;

// Denser toward the middle of a +-40 square, mostly just above y = 0.
static void scatterDebris(int i) {
    float r[9];
    // Nine draws are taken for every piece, whatever branches follow, so the generator advances by
    // the same amount each time.
    for (float &v : r) v = moskRandFloat();
    // The square root favours large values: a draw of 0.25 already gives 0.5, or 20 units out. The
    // fourth power does the reverse for height, turning 0.5 into 0.0625.
    float x = std::sqrt(r[0]), y = r[1], z = std::sqrt(r[2]);
    y = (y * y) * (y * y);
    // This must precede the sign flips: with x and z still positive, pieces farther out come out
    // larger.
    debrisTable.scales[i] = float(4.0 * (x + z) + 7.0 * (0.3 * r[3] + 0.7));
    if (r[4] < 0.5f) x = -x;
    if (r[5] < 0.5f) z = -z;
    debrisTable.positions[i][0] = 40 * x;
    debrisTable.positions[i][1] = y;
    debrisTable.positions[i][2] = 40 * z;
    for (int c = 0; c < 3; c++) debrisTable.axes[i][c] = float(2 * (r[6 + c] - 0.5));
}

void setupBlastField() {
    fire2Texture = loadImage("data/fire2.jpg");
    pwaveTexture = loadImage("data/pwave.jpg");
    pwave3Texture = loadImage("data/pwave3.jpg");
    skysdarkeTexture = loadImage("data/skysdarke.jpg");
    noise1Texture = loadImage("data/noise1.jpg");
    noise1Texture2 = loadImage("data/noise1.jpg");
    mech1BlastTexture = loadImage("data/Mech1.jpg");
    blackbandTexture = loadImage("data/blackband.jpg");
    whitebandTexture = loadImage("data/whiteband.jpg");
    for (int i = 0; i < 50; i++) scatterDebris(i);
}
