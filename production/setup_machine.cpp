// Tables of the machine break-up: where each piece sits and how it spins.
#include "production/resources.h"
#include "production/setup.h"
#include "production/setup_load.h"

Texture *altarlightTexture, *shaftTexture, *dataOverlayMachineTexture;
SpriteSheet *altarlightSheet;
float pieceCentres[8][3];
float pieceAxes[8][3];

// The pieces must already be built. Each centre is the plain average of the vertices, so densely
// modelled areas pull it towards them, and a piece needs at least one vertex. The axes take three
// random draws per piece, 24 in all, and are not normalised.
void setupMachineBreakup() {
    altarlightTexture = loadFlipped("data/altarlight.jpg");
    shaftTexture = moskNoiseTexture(64, 64, 0);
    dataOverlayMachineTexture = loadFlipped("data/dataoverlay.jpg");
    for (int i = 0; i < 8; i++) {
        const Mesh *m = machinePieces[i];
        long double sum[3] = {0, 0, 0};
        for (int v = 0; v < m->vertexCount; v++)
            for (int c = 0; c < 3; c++) sum[c] += m->positions[3 * v + c];
        for (int c = 0; c < 3; c++) pieceCentres[i][c] = float(sum[c] / m->vertexCount);
        for (int c = 0; c < 3; c++) pieceAxes[i][c] = float(2 * (moskRandFloat() - 0.5));
    }
    altarlightSheet = moskLoadSpriteSheet("data/altarlight.jpg", nullptr, 1, 1, 0);
}
