// The opening tunnel's particle tables and the two images it reads as data.
// The positions it keeps between frames are in opening_tunnel.h.
#pragma once
#include <cstdint>

enum { tunnelParticleCount = 20000 };

// 250 rings of 80 particles; particle 80 r + k is place k of ring r. The
// targets are made at set-up; the rest is rewritten every frame.
struct TunnelParticles {
    // The box the particles gather into: six 57 x 57 faces; 16245..19493
    // form the face at z = 9.5, the rest wait at (0, 0, -100).
    float targets[tunnelParticleCount * 3];
    float *sizes;                       // tunnelParticleCount floats
    float *colours;                     // RGB per particle (320,000 bytes allocated)
    int32_t rows[tunnelParticleCount];  // sprite rows
    float fade[tunnelParticleCount];
};
extern TunnelParticles tunnelParticles;

// Grey levels (r + g + b) / 3 of "data/tunnel_texture.jpg", in memory order.
extern unsigned char *tunnelImage;
extern int tunnelImageWidth, tunnelImageHeight;
// Row sums the tunnel rebuilds every frame, tunnelImageWidth x tunnelImageHeight.
extern int32_t *tunnelRowGrid;
// (r + g + b / 3) mod 256 of "data/teksti.jpg", in memory order, followed
// by textImagePadding zero bytes: the text reader runs up to a row and 137
// columns past the last row, and reads 0 there.
extern unsigned char *textImage;
extern int textImageWidth, textImageHeight;
inline int textImagePadding(int width) { return 2 * width + 256; }

// One pixel of each image as the tunnel reads it: the grey level, and
// red and green in full plus a third of blue, wrapping in eight bits.
inline unsigned char tunnelGrey(int red, int green, int blue) {
    return (unsigned char)((red + green + blue) / 3);
}
inline unsigned char textValue(int red, int green, int blue) {
    return (unsigned char)((red + green + blue / 3) & 255);
}

// The cube targets in their grid order, then the shuffle of the first
// 10,000 (shared random generator). setupTunnelBox runs both.
void fillTunnelBoxTargets();
void shuffleTunnelBoxTargets();
