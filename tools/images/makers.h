// The picture makers. Each fills the pictures of one generator job; the
// pictures arrive allocated at the sizes of the shared image list, in the
// order of the job's file names (see the table in main.cpp).
#pragma once
#include "canvas.h"

// Materials (materials.cpp)
void makeMetal(Rgb *out);
void makeCraftHull(Rgb *out);
void makeShipHull(Rgb *out);
void makeTubePlating(Rgb *out);
void makeMechDetail(Rgb *out);
void makeWalkerFloor(Rgb *out);
void makeSentinel(Rgb *out);       // colour, damage, normal map
void makeStone(Rgb *out);          // colour, normal map
void makeTubeFinal(Rgb *out);      // colour, normal map
void makeTubeCompo(Rgb *out);      // colour, normal map
void makeCorridorBalls(Rgb *out);  // normal map, light pattern
void makeShipPorts(Rgb *out);
void makeWater(Rgb *out);
void makeGreyNoise(Rgb *out);
void makeRustStreaks(Rgb *out);

// Skies and environment maps (skies.cpp)
void makeSkyShells(Rgb *out);  // colour, alpha
void makeSeaSkyDome(Rgb *out);
void makeHazeTile(Rgb *out);
void makeDarkSky(Rgb *out);
void makeCorridorEnvironment(Rgb *out);
void makeNeutralEnvironment(Rgb *out);
void makeGoldenEnvironment(Rgb *out);
void makePillarEnvironment(Rgb *out);
void makeShellEnvironment(Rgb *out);
void makeFloorLightMap(Rgb *out);

// Sprites and sprite sheets (sprites.cpp)
void makeExplosionSheet(Rgb *out);  // colour, alpha
void makeDustSheet(Rgb *out);
void makeTunnelWallSheet(Rgb *out);
void makeStrandSprite(Rgb *out);  // colour, alpha
void makeFlower(Rgb *out);
void makeAltarLight(Rgb *out);
void makeRipples(Rgb *out);
void makeGroundSprite(Rgb *out);
void makeFireDisc(Rgb *out);
void makePressureRing(Rgb *out);
void makePressureColumn(Rgb *out);
void makeEye(Rgb *out);
void makeEyeGlow(Rgb *out);

// Graphic images (graphics.cpp)
void makeTitleFinal(Rgb *out);
void makeTitleCompo(Rgb *out);
void makeFaceCalm(Rgb *out);
void makeFaceAngry(Rgb *out);
void makePictureOverlay(Rgb *out);  // colour, alpha
void makeDataReadout(Rgb *out);
void makeDataGrid(Rgb *out);
void makeGrade(Rgb *out);
void makeFlashBiblical(Rgb *out);  // colour, alpha
void makeFlashMiddle(Rgb *out);    // colour, alpha
void makeFlashBlood(Rgb *out);     // colour, alpha
void makeWhiteBand(Rgb *out);
void makeBlackBand(Rgb *out);
void makeLightSplatter(Rgb *out);
void makeDarkSplatter(Rgb *out);
void makeLensDirt(Rgb *out);
void makeTunnelGrey(Rgb *out);
void makeTextStrip(Rgb *out);
void makeSplash(Rgb *out);
