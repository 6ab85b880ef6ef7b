// Everything the production draws with, made once by setupResources in a
// fixed order (the shared random generator makes the generated tables come
// out the same on every run) and never released.
//
// Naming: images loaded once are named after their file stem plus Texture
// ("data/olay2.jpg" -> olay2Texture); a file loaded several times has the
// scene or a copy index in its names, and each comment says which part of
// setupResources made it. "Flipped" loads have scales (1, -1, 1).
#pragma once
#include <cstdint>

#include "engine/mosk.h"
#include "particles/spritesheet.h"
#include "production/shrine_state.h"
#include "production/surface_points.h"
#include "production/tunnel_state.h"
#include "production/value_noise.h"
#include "production/walker_state.h"

// --- Director, title and loading ------------------------------------------
extern Texture *titleTexture;  // titlescreen_final.jpg (final) or titlescreen.jpg (compo); also
                               // the loading display's image
extern Texture *grainTexture;  // 256 x 256 noise, no mip-maps
// Flipped overlays of the director's passes.
extern Texture *tantoTexture;         // tanto.jpg
extern Texture *kuva03Texture;        // kuva03.jpg with alpha kuva03_a.jpg
extern Texture *tantoVihaTexture;     // tanto_viha.jpg
extern Texture *dataOverlayTexture;   // dataoverlay.jpg (director; also the sea flight)
extern Texture *dataOverlay2Texture;  // dataoverlay2.jpg
extern Texture *olay2Texture;         // olay2.jpg
extern Texture *faceTextures[2];      // { tantoTexture, tantoVihaTexture }
// The director's image table: flipped sweetjesus_biblikal, _middle2 and
// _blood, each with its alpha file, in this order (the last group).
extern Texture *flashImages[3];
extern BlurChain *glowChain;
extern Texture *frameCopyTexture;  // screen-sized render target of every frame

// --- Corridor (first group) -----------------------------------------------
extern Texture *whiteTexture2x2b;  // 2 x 2 white, the second of two (made first)
extern Texture *ballT2Texture;     // ball_t2.jpg
extern Texture *ballT4Texture;     // ball_t4.jpg
extern Texture *envi4Texture;      // envi4.jpg

// --- Craft: tunnel flight and blast field ---------------------------------
extern Mesh *craftHullMesh;
extern Mesh *pillarMesh;
extern Mesh *craftFinMesh;
extern Texture *saha2Texture;       // saha2.jpg, flipped
extern Texture *metalCraftTexture;  // metal.jpg, first copy (craft; tunnel flight, blast field)

// --- Ships: fly-by, sea flight, machine -----------------------------------
extern Texture *moko2Texture;      // moko2.jpg, flipped
extern Texture *silmaTexture;      // silma.jpg, flipped
extern Texture *metalShipTexture;  // metal.jpg, second copy (ships)
extern Mesh *machineCoreMesh;
extern Mesh *shipHullMesh;
extern Mesh *shipFittingMesh;
extern Mesh *machinePieces[8];

// --- Machine break-up (setupMachineBreakup) --------------------------------
extern Texture *altarlightTexture;          // altarlight.jpg, flipped
extern Texture *shaftTexture;               // 64 x 64 noise
extern Texture *dataOverlayMachineTexture;  // dataoverlay.jpg, flipped (machine scene's copy)
extern SpriteSheet *altarlightSheet;        // altarlight.jpg, 1 x 1
extern float pieceCentres[8][3];            // mean vertex position of each piece's model
extern float pieceAxes[8][3];               // random axes, components -1..1

// --- Walker (setupWalker; leg state in walker_state.h) ---------------------
extern SpriteSheet *legSheet;           // ten_c4.jpg with alpha ten_a2.jpg, 1 x 1
extern Texture *floorTexture;           // floor.jpg, flipped
extern Texture *mech1WalkerTexture;     // Mech1.jpg, flipped (walker floor's copy)
extern Texture *sentinelWalkerTexture;  // Sentinel_Tex_1024x1024.jpg (upper-case spelling),
                                        // flipped (walker floor)
extern Texture *lmapTexture;            // lmap.jpg, flipped
extern Mesh *walkerFloorMesh;

// --- Skies ------------------------------------------------------------------
extern Texture *skysphere1Texture;         // skysphere1.jpg with alpha skysphere1a.jpg: shells
extern Texture *skysphere1MachineTexture;  // skysphere1.jpg without alpha (machine, spire)
extern Mesh *skyShellMesh;

// --- Shared scene elements ---------------------------------------------------
extern Texture *metalTexture;         // metal.jpg, third copy (debris; tube)
extern Texture *metalTexture2;        // metal.jpg, fourth copy
extern SpriteSheet *explosionSheet;   // explotex1.jpg with alpha explotex1b_a.jpg, 8 x 8
extern SpriteSheet *dustSheet;        // dust1a.jpg as colour and alpha, 8 x 8
extern SpriteSheet *explosionSheet2;  // a second sheet from the explosion files
extern Mesh *debrisMeshA, *debrisMeshB, *debrisMeshC;  // flat-shaded shards

// --- Panels: tunnel box and corridor ------------------------------------------
extern Mesh *panelMeshA, *panelMeshB, *panelMeshC, *panelMeshD;

// --- Overlay layer and organic tube -----------------------------------------------
extern Texture *rippleTexture;      // ShockWaves_ripples1.jpg with alpha altarlight.jpg
extern Mesh *wavyTubeMesh;          // moskMakeCylinder(32, 32): 1089 vertices
extern float *tubeBasePositions;    // copies of wavyTubeMesh's positions, 3 floats a vertex
extern float *tubeBaseTexCoords;    // and of its texture coordinates
extern Texture *tubeColourTexture;  // suolib2.jpg (final) or suolib.jpg (compo)
extern Texture *tubeNormalTexture;  // suolin2.jpg (final) or suolin.jpg (compo)
// Sentinel_Tex_1024x1024_damaged2.jpg; final variant only, null in compo.
extern Texture *sentinelDamagedTexture;

// --- Tunnel flight -------------------------------------------------------------------
extern Texture *sentinelT2Texture;   // sentinel_t2.jpg (tunnel flight, blast field)
extern Texture *mech1TunnelTexture;  // Mech1.jpg (tunnel flight's copy)
extern SpriteSheet *strandSheet;     // ten_c4.jpg with alpha ten_a2.jpg, 1 x 1
extern Mesh *ringMesh;

// --- The figure, its eyes and the corridor -----------------------------------------
extern Texture *sentinelTexture;            // sentinel_tex_1024x1024.jpg (lower-case spelling)
extern Texture *whiteTexture2x2;            // 2 x 2 white, the first of two
extern Texture *uvtest_envi;                // uvtest_envi.jpg
extern Texture *enviGoldenTexture;          // EnviGolden.jpg
extern Texture *eyetexTexture;              // eyetex.jpg
extern Texture *eyetexRedTexture;           // eyetex_red.jpg
extern Texture *sentinelNormalmap3Texture;  // sentinel_normalmap_3.jpg
extern SpriteSheet *strandSheet2;           // ten_c4.jpg with alpha ten_a2.jpg, 1 x 1
extern Mesh *sentinelMesh;
extern Mesh *surfaceSourceMesh;  // final variant only (null in compo): source of surfacePoints
extern Texture *flowerTexture;   // flower.jpg with itself as alpha
// drawSurfacePoints' rotation and size arrays, surfacePointCount floats each.
extern float *surfacePointRotations;
extern float *surfacePointSizes;

// --- Sea flight and tube -------------------------------------------------------------
extern Texture *taivas2Texture;        // taivas2.jpg, flipped
extern Texture *splatterTexture;       // splatter.jpg, flipped
extern Texture *splatter2Texture;      // splatter2.jpg, flipped
extern Texture *bligsplatter2Texture;  // bligsplatter2.jpg, flipped
extern Texture *sky2Texture;           // sky2.jpg
extern Texture *metalSeaTexture;       // metal.jpg, fifth copy (sea flight, tube)
extern Texture *pers2Texture;          // pers2.jpg
extern Texture *water1Texture;         // water1.jpg
extern Mesh *rigMesh;

// --- Blast field (setupBlastField) ---------------------------------------------------
extern Texture *fire2Texture;       // fire2.jpg (also the machine scene)
extern Texture *pwaveTexture;       // pwave.jpg (also the machine scene)
extern Texture *pwave3Texture;      // pwave3.jpg
extern Texture *skysdarkeTexture;   // skysdarke.jpg
extern Texture *noise1Texture;      // noise1.jpg, first copy
extern Texture *noise1Texture2;     // noise1.jpg, second copy
extern Texture *mech1BlastTexture;  // Mech1.jpg (blast field's copy)
extern Texture *blackbandTexture;   // blackband.jpg
extern Texture *whitebandTexture;   // whiteband.jpg
// 50 pieces of debris on the floor, as three parallel arrays.
struct DebrisTable {
    float positions[50][3];  // within +-40 in x and z, mostly just above y = 0
    float axes[50][3];       // rotation axes, components -1..1
    float scales[50];        // 4.9..15
};
extern DebrisTable debrisTable;

// --- Opening tunnel (setupOpeningTunnel; particles in tunnel_state.h) -----------------
extern SpriteSheet *tunnelWallSheet;  // tunnel_wall.jpg as colour and alpha, 8 x 8

// --- Shrine (setupShrine; field, sparks and growth in shrine_state.h) -----------------
extern Texture *shrineAtlas;         // blur atlas of shrineground.jpg (alpha from its red)
extern Texture *stoneTexture;        // stone.jpg (also the blast field)
extern Texture *stoneNormalTexture;  // stone_normal.jpg
extern Texture *envi3Texture;        // envi3.jpg
extern Texture *shrineSparkTexture;  // altarlight.jpg
extern Texture *enviFooTexture;      // envifoo.jpg with itself as alpha
extern Mesh *shrineCentreMesh;
extern Mesh *shrinePillarsMesh;
extern Texture *shrineFlowerTexture;  // flower.jpg with itself as alpha

// --- Generated meshes of the last group -------------------------------------------------
extern Mesh *tubeSegmentMesh;  // makeTubeSegment(1.0, 0)
extern Mesh *orbMesh;          // sphere 16 x 16
extern Mesh *eyeMesh;          // sphere 8 x 8
extern Mesh *floorGridMesh;    // tiled grid 1 x 1, cells 2.5
extern Mesh *tiledFloorMesh;   // tiled grid 30 x 30, cells 1.5
extern Mesh *shockFloorMesh;   // grid 30 x 30, cells 1.5
extern Mesh *seaGridMesh;      // grid 60 x 60, cells 1.5
extern Mesh *spireMesh;        // cylinder 32 x 4
extern Mesh *beamMesh;         // cylinder 8 x 4
extern Mesh *beamPrismMesh;    // cylinder 3 x 1
