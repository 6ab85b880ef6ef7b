// The resource table: filled once by the set-up (production/setup.h), read
// by the director and the scenes.
#include "production/resources.h"

// All the pointers in this table have static storage and so start out null; a scene that drew
// before the set-up had filled them would hand null to the engine.
Texture *titleTexture, *grainTexture;
Texture *tantoTexture, *kuva03Texture, *tantoVihaTexture, *dataOverlayTexture, *dataOverlay2Texture,
    *olay2Texture;
Texture *faceTextures[2];
Texture *flashImages[3];
BlurChain *glowChain;
Texture *frameCopyTexture;
Texture *whiteTexture2x2b, *ballT2Texture, *ballT4Texture, *envi4Texture;
Mesh *craftHullMesh, *pillarMesh, *craftFinMesh;
Texture *saha2Texture, *metalCraftTexture;
Texture *moko2Texture, *silmaTexture, *metalShipTexture;
Mesh *machineCoreMesh, *shipHullMesh, *shipFittingMesh;
// Slot i belongs with pieceCentres[i] and pieceAxes[i], and the machine scene also picks textures
// by slot (0 to 3, then 4 to 7), so the order of the eight must not change.
Mesh *machinePieces[8];
Texture *skysphere1Texture, *skysphere1MachineTexture;
Mesh *skyShellMesh;
Texture *metalTexture, *metalTexture2;
SpriteSheet *explosionSheet, *dustSheet, *explosionSheet2;
Mesh *debrisMeshA, *debrisMeshB, *debrisMeshC;
Mesh *panelMeshA, *panelMeshB, *panelMeshC, *panelMeshD;
Texture *rippleTexture;
Mesh *wavyTubeMesh;
// Both arrays follow wavyTubeMesh's own vertex order, so its 1089 positions take 3267 floats; a
// mesh of another size needs arrays to match.
float *tubeBasePositions, *tubeBaseTexCoords;
Texture *tubeColourTexture, *tubeNormalTexture, *sentinelDamagedTexture;
Texture *sentinelT2Texture, *mech1TunnelTexture;
SpriteSheet *strandSheet;
Mesh *ringMesh;
Texture *sentinelTexture, *whiteTexture2x2, *uvtest_envi, *enviGoldenTexture, *eyetexTexture,
    *eyetexRedTexture, *sentinelNormalmap3Texture;
SpriteSheet *strandSheet2;
Mesh *sentinelMesh, *surfaceSourceMesh;
Texture *flowerTexture;
float *surfacePointRotations, *surfacePointSizes;
Texture *taivas2Texture, *splatterTexture, *splatter2Texture, *bligsplatter2Texture, *sky2Texture,
    *metalSeaTexture, *pers2Texture, *water1Texture;
Mesh *rigMesh;
Mesh *tubeSegmentMesh, *orbMesh, *eyeMesh, *floorGridMesh, *tiledFloorMesh, *shockFloorMesh,
    *seaGridMesh, *spireMesh, *beamMesh, *beamPrismMesh;
int32_t noiseTable[1024];
