// The opening tunnel's particle arrays, its two data images and the box
// its particles gather into.
#include <cstdlib>

#include "production/opening_tunnel.h"
#include "production/resources.h"
#include "production/setup.h"

TunnelParticles tunnelParticles;
unsigned char *tunnelImage;
int tunnelImageWidth, tunnelImageHeight;
int32_t *tunnelRowGrid;
unsigned char *textImage;
int textImageWidth, textImageHeight;
SpriteSheet *tunnelWallSheet;

void setupOpeningTunnel() {
    resetOpeningTunnel();
    // The trailing () zeroes the array. 80,000 floats are more than the 60,000 that three per
    // particle need.
    tunnelParticles.colours = new float[80000]();
    tunnelParticles.sizes = new float[tunnelParticleCount]();
    tunnelWallSheet = moskLoadSpriteSheet("data/tunnel_wall.jpg", "data/tunnel_wall.jpg", 8, 8, 0);

    int w, h;
    unsigned char *rgb = moskLoadJpeg("data/tunnel_texture.jpg", &w, &h);
    tunnelImage = new unsigned char[size_t(w) * h];
    // The JPEG buffer holds three bytes per pixel without row padding, so pixel n starts at 3 * n
    // and one running index covers the image.
    for (size_t n = 0; n < size_t(w) * h; n++)
        tunnelImage[n] = tunnelGrey(rgb[3 * n], rgb[3 * n + 1], rgb[3 * n + 2]);
    free(rgb);
    // w and h are reused for the second image, so the first image's size has to be stored, and the
    // row grid allocated, before the next load overwrites them.
    tunnelImageWidth = w;
    tunnelImageHeight = h;
    tunnelRowGrid = new int32_t[size_t(w) * h];

    rgb = moskLoadJpeg("data/teksti.jpg", &w, &h);
    // The () matters here: the loop below writes only the w * h pixels, and the padding after them
    // must read as 0.
    textImage = new unsigned char[size_t(w) * h + textImagePadding(w)]();
    for (size_t n = 0; n < size_t(w) * h; n++)
        textImage[n] = textValue(rgb[3 * n], rgb[3 * n + 1], rgb[3 * n + 2]);
    free(rgb);
    textImageWidth = w;
    textImageHeight = h;
    moskLoadingStep();
}

void fillTunnelBoxTargets() {
    float *t = tunnelParticles.targets;
    // Every target is parked first. The six faces then overwrite 6 * 3249 = 19494 of them, which
    // leaves the last 506 parked.
    for (int i = 0; i < tunnelParticleCount; i++) {
        t[3 * i] = 0;
        t[3 * i + 1] = 0;
        t[3 * i + 2] = -100;
    }
    for (int f = 0; f < 6; f++) {
        for (int j = 0; j < 57; j++) {
            for (int k = 0; k < 57; k++) {
                // u and v run from -10 to about 9.65 (56 * 20 / 57 - 10), one step short of +10.
                double u = k * 20.0 / 57 - 10, v = j * 20.0 / 57 - 10;
                double face[6][3] = {{u, v, -10}, {-10, -v, u}, {u, -10, v},
                                     {10, v, u},  {-u, 10, v},  {u, v, 9.5}};
                // Faces follow one another in the table, rows within a face: f = 5, j = 0, k = 0
                // gives 16245, and the last point of that face is 19493.
                float *p = t + 3 * (3249 * f + 57 * j + k);
                for (int c = 0; c < 3; c++) p[c] = float(face[f][c]);
            }
        }
    }
}

// Only the first 10,000 move: the face at z = 9.5 (16245 on) stays a grid.
void shuffleTunnelBoxTargets() {
    float *t = tunnelParticles.targets;
    for (int n = 9999; n >= 1; n--) {
        // m is below n, so a slot is never swapped with itself and none of the 10,000 targets
        // keeps its grid index. Stopping at n = 1 also avoids a modulo by zero.
        int m = moskRand() % n;
        for (int c = 0; c < 3; c++) {
            float s = t[3 * n + c];
            t[3 * n + c] = t[3 * m + c];
            t[3 * m + c] = s;
        }
    }
}

void setupTunnelBox() {
    // The fill rewrites the whole table, so it must come first; run after the shuffle it would
    // restore the grid order.
    fillTunnelBoxTargets();
    shuffleTunnelBoxTargets();
}
