// The resource set-up: every object in a fixed order, so that the shared
// random generator produces the same tables on every run.
#include <cstdio>
#include <cstring>

#include "production/overlay_layer.h"
#include "production/resources.h"
#include "production/setup.h"
#include "production/setup_load.h"

namespace {

// The cell count applies both across and down, so 8 means a sheet of 64 cells.
SpriteSheet *sheet(const char *colourPath, const char *alphaPath, int cells) {
    return moskLoadSpriteSheet(colourPath, alphaPath, cells, cells, 0);
}

Texture *whiteSquare() { return moskSolidTexture(2, 2, 255, 255, 255, 255, 1, 1, 1, 0); }

// The title, the corridor's textures, the craft, the ships and the machine's parts.
void setupFirstGroup() {
    // The title comes first because it also becomes loadingImage, which is set before
    // setupResources makes its first moskLoadingStep call.
    titleTexture =
        loadImage(screenInfo.finalVersion ? "data/titlescreen_final.jpg" : "data/titlescreen.jpg");
    loadingImage = titleTexture;
    whiteTexture2x2b = whiteSquare();
    ballT2Texture = loadImage("data/ball_t2.jpg");
    ballT4Texture = loadImage("data/ball_t4.jpg");
    envi4Texture = loadImage("data/envi4.jpg");
    craftHullMesh = buildModel("data/models/craft_hull.mesh");
    pillarMesh = buildModel("data/models/pillar.mesh");
    craftFinMesh = buildModel("data/models/craft_fin.mesh");
    saha2Texture = loadFlipped("data/saha2.jpg");
    metalCraftTexture = loadImage("data/metal.jpg");
    moko2Texture = loadFlipped("data/moko2.jpg");
    silmaTexture = loadFlipped("data/silma.jpg");
    metalShipTexture = loadImage("data/metal.jpg");
    machineCoreMesh = buildModel("data/models/machine_core.mesh");
    shipHullMesh = buildModel("data/models/ship_hull.mesh");
    shipFittingMesh = buildModel("data/models/ship_fitting.mesh");
    // setupMachineBreakup averages the vertices of these eight meshes, so they have to exist
    // before it runs.
    for (int i = 0; i < 8; i++) {
        char path[64];
        snprintf(path, sizeof path, "data/models/machine_piece%d.mesh", i);
        machinePieces[i] = buildModel(path);
    }
}

// Skies, programs, the director's overlays and the shared elements.
void setupSecondGroup() {
    // The same sky image is loaded twice, here with an alpha image and below without one.
    skysphere1Texture = loadImage("data/skysphere1.jpg", "data/skysphere1a.jpg");
    skysphere1MachineTexture = loadImage("data/skysphere1.jpg");
    skyShellMesh = buildModel("data/models/sky_shell.mesh");
    moskLoadingStep();
    // The Cg profiles are set up before the programs, since a program is compiled for a profile.
    moskInitCgProfiles();
    moskLoadingStep();
    moskLoadCgPrograms();
    grainTexture = moskNoiseTexture(256, 256, TexNoMipmap);
    tantoTexture = loadFlipped("data/tanto.jpg");
    kuva03Texture = loadFlipped("data/kuva03.jpg", "data/kuva03_a.jpg");
    tantoVihaTexture = loadFlipped("data/tanto_viha.jpg");
    dataOverlayTexture = loadFlipped("data/dataoverlay.jpg");
    dataOverlay2Texture = loadFlipped("data/dataoverlay2.jpg");
    olay2Texture = loadFlipped("data/olay2.jpg");
    // These entries point to the two textures loaded above and are not further copies, so
    // releasing one through either name affects both.
    faceTextures[0] = tantoTexture;
    faceTextures[1] = tantoVihaTexture;
    metalTexture = loadImage("data/metal.jpg");
    metalTexture2 = loadImage("data/metal.jpg");
    explosionSheet = sheet("data/explotex1.jpg", "data/explotex1b_a.jpg", 8);
    dustSheet = sheet("data/dust1a.jpg", "data/dust1a.jpg", 8);
    explosionSheet2 = sheet("data/explotex1.jpg", "data/explotex1b_a.jpg", 8);
    moskLoadingStep();
    moskLoadingStep();
    panelMeshA = buildModel("data/models/panel_a.mesh");
    panelMeshB = buildModel("data/models/panel_b.mesh");
    panelMeshC = buildModel("data/models/panel_c.mesh");
    panelMeshD = buildModel("data/models/panel_d.mesh");
    moskLoadingStep();
}

// The noise permutation, the overlay layer's start and the wavy tube.
void setupNoiseAndTube() {
    // The table starts as the identity and is then changed only by swaps, so every value from 0 to
    // 1023 stays in it exactly once. If the first draw gives j = 5, slot 0 receives 5 and slot 5
    // receives 0.
    for (int i = 0; i < 1024; i++) noiseTable[i] = i;
    for (int i = 0; i < 1024; i++) {
        // The mask keeps the index inside the table. Drawing j equal to i is harmless, as the
        // entry is swapped with itself.
        int j = moskRand() & 1023;
        int32_t t = noiseTable[i];
        noiseTable[i] = noiseTable[j];
        noiseTable[j] = t;
    }
    resetOverlayLayer();
    rippleTexture = loadImage("data/ShockWaves_ripples1.jpg", "data/altarlight.jpg");
    wavyTubeMesh = moskMakeCylinder(32, 32, 0);
    // This counts floats, not vertices: texture coordinates are stored three to a vertex, just
    // like positions.
    int n = 3 * wavyTubeMesh->vertexCount;
    tubeBaseTexCoords = new float[n];
    tubeBasePositions = new float[n];
    // The copies preserve the cylinder as generated, so the mesh's own arrays can be changed later
    // and still be recomputed from the original shape.
    memcpy(tubeBaseTexCoords, wavyTubeMesh->texCoords, n * sizeof(float));
    memcpy(tubeBasePositions, wavyTubeMesh->positions, n * sizeof(float));
}

// The tube's and the figure's textures, the figure and the points sampled
// over its surface.
void setupFigure() {
    bool final = screenInfo.finalVersion != 0;
    tubeColourTexture = loadImage(final ? "data/suolib2.jpg" : "data/suolib.jpg");
    tubeNormalTexture = loadImage(final ? "data/suolin2.jpg" : "data/suolin.jpg");
    // Null outside the final variant, so code that binds it has to check the variant first, as the
    // walker's bindBody does.
    sentinelDamagedTexture =
        final ? loadImage("data/Sentinel_Tex_1024x1024_damaged2.jpg") : nullptr;
    moskLoadingStep();
    sentinelT2Texture = loadImage("data/sentinel_t2.jpg");
    mech1TunnelTexture = loadImage("data/Mech1.jpg");
    strandSheet = sheet("data/ten_c4.jpg", "data/ten_a2.jpg", 1);
    ringMesh = buildModel("data/models/ring.mesh");
    moskLoadingStep();
    sentinelTexture = loadImage("data/sentinel_tex_1024x1024.jpg");
    whiteTexture2x2 = whiteSquare();
    uvtest_envi = loadImage("data/uvtest_envi.jpg");
    enviGoldenTexture = loadImage("data/EnviGolden.jpg");
    eyetexTexture = loadImage("data/eyetex.jpg");
    eyetexRedTexture = loadImage("data/eyetex_red.jpg");
    sentinelNormalmap3Texture = loadImage("data/sentinel_normalmap_3.jpg");
    strandSheet2 = sheet("data/ten_c4.jpg", "data/ten_a2.jpg", 1);
    sentinelMesh = buildModel("data/models/sentinel.mesh");
    // Only the final variant has a separate mesh to sample; the other takes its points from the
    // figure's own mesh, which is why sentinelMesh is built before this.
    surfaceSourceMesh = final ? buildModel("data/models/surface_source.mesh") : nullptr;
    surfacePointCount = sampleMeshSurface(final ? surfaceSourceMesh : sentinelMesh, surfacePoints,
                                          1000.0f, 0.00001f);
    flowerTexture = loadImage("data/flower.jpg", "data/flower.jpg");
    // The arrays are sized by the count the sampling just returned, so they must come after it.
    // Their contents are not set here and have to be written before they are read.
    surfacePointRotations = new float[surfacePointCount];
    surfacePointSizes = new float[surfacePointCount];
    moskLoadingStep();
}

// The sea flight's and the tube's images and the rig.
void setupSea() {
    taivas2Texture = loadFlipped("data/taivas2.jpg");
    splatterTexture = loadFlipped("data/splatter.jpg");
    splatter2Texture = loadFlipped("data/splatter2.jpg");
    bligsplatter2Texture = loadFlipped("data/bligsplatter2.jpg");
    sky2Texture = loadImage("data/sky2.jpg");
    metalSeaTexture = loadImage("data/metal.jpg");
    pers2Texture = loadImage("data/pers2.jpg");
    water1Texture = loadImage("data/water1.jpg");
    rigMesh = buildModel("data/models/rig.mesh");
    moskLoadingStep();
}

// The scenes' generated data: blast field, opening tunnel and its box, shrine.
void setupSceneData() {
    // The blast field alone takes 450 random floats, nine for each of 50 pieces. Moving it
    // relative to another generator that draws numbers would change the tables of both.
    setupBlastField();
    moskLoadingStep();
    setupOpeningTunnel();
    moskLoadingStep();
    setupTunnelBox();
    moskLoadingStep();
    moskLoadingStep();
    setupShrine();
    moskLoadingStep();
}

// Render targets, generated meshes, debris and the flash images.
void setupLastGroup() {
    glowChain = moskCreateBlurChain();
    frameCopyTexture = moskCreateScreenTexture();
    tubeSegmentMesh = makeTubeSegment(1.0f, 0);
    orbMesh = moskMakeSphere(16, 16, 0);
    eyeMesh = moskMakeSphere(8, 8, 0);
    floorGridMesh = moskMakeGridTiled(1, 1, 2.5f, 2.5f, 0);
    tiledFloorMesh = moskMakeGridTiled(30, 30, 1.5f, 1.5f, 0);
    shockFloorMesh = moskMakeGrid(30, 30, 1.5f, 1.5f, 0);
    seaGridMesh = moskMakeGrid(60, 60, 1.5f, 1.5f, 0);
    spireMesh = moskMakeCylinder(32, 4, 0);
    beamMesh = moskMakeCylinder(8, 4, 0);
    beamPrismMesh = moskMakeCylinder(3, 1, 0);
    // The debris meshes are the only models in this set-up built with FlatShade; the rest use the
    // default flags of 0.
    debrisMeshA = buildModel("data/models/debris_a.mesh", FlatShade);
    debrisMeshB = buildModel("data/models/debris_b.mesh", FlatShade);
    debrisMeshC = buildModel("data/models/debris_c.mesh", FlatShade);
    flashImages[0] =
        loadFlipped("data/sweetjesus_biblikal.jpg", "data/sweetjesus_biblikal_alfa.jpg");
    flashImages[1] = loadFlipped("data/sweetjesus_middle2.jpg", "data/sweetjesus_middle_alfa2.jpg");
    flashImages[2] = loadFlipped("data/sweetjesus_blood.jpg", "data/sweetjesus_blood_alfa.jpg");
}

}  // namespace

// screenInfo.finalVersion already holds the variant choice: start-up sets
// it from the options before the window exists.
void setupResources() {
    // The order carries two constraints. Later steps use what earlier ones made, such as the
    // machine pieces, and random draws come from one shared sequence, so a step that is moved,
    // added or removed can alter tables built after it.
    setupFirstGroup();
    moskLoadingStep();
    setupMachineBreakup();
    moskLoadingStep();
    setupWalker();
    moskLoadingStep();
    setupSecondGroup();
    setupNoiseAndTube();
    setupFigure();
    setupSea();
    setupSceneData();
    setupLastGroup();
}

// Each of the four faces has its own four vertices, 16 in all, because a corner shared between
// faces would need different texture coordinates on each. The two faces across x are left out,
// which opens the tube.
Mesh *makeTubeSegment(float halfSize, RenderFlags flags) {
    const float h = halfSize;
    // The first four faces of moskMakeBox: y = +h, y = -h, z = -h, z = +h.
    static const float corner[16][3] = {
        {-1, 1, -1}, {1, 1, -1},  {1, 1, 1},    {-1, 1, 1},  {-1, -1, -1}, {1, -1, -1},
        {1, -1, 1},  {-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, -1},   {-1, 1, -1},
        {-1, -1, 1}, {1, -1, 1},  {1, 1, 1},    {-1, 1, 1},
    };
    // Every triangle runs counter-clockwise when seen from outside the tube, so its geometric
    // normal points away from the axis. Keep that order when editing the table, or the face will
    // turn its other side.
    static const int faces[8][3] = {{0, 2, 1},  {0, 3, 2},   {4, 5, 6},    {4, 6, 7},
                                    {8, 10, 9}, {8, 11, 10}, {12, 13, 14}, {12, 14, 15}};
    static const float square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The three arrays are handed to moskBuildMesh and are not freed here.
    float *p = new float[3 * 16];
    float *tc = new float[3 * 16];
    int *tri = new int[3 * 8];
    for (int v = 0; v < 16; v++) {
        for (int c = 0; c < 3; c++) p[3 * v + c] = corner[v][c] * h;
        // The four corners of a face are listed in the same order as the square, so the first
        // texture coordinate runs along x, from 0 at -h to 1 at +h. Vertex 6, for example, takes
        // entry 2 and gets (1, 1, 0).
        tc[3 * v] = square[v % 4][0];
        tc[3 * v + 1] = square[v % 4][1];
        tc[3 * v + 2] = 0;
    }
    memcpy(tri, faces, sizeof faces);
    return moskBuildMesh(tri, p, tc, nullptr, nullptr, nullptr, 16, 8, 0, flags);
}
