// Render state: the RenderFlags word, the per-frame reset, the letterboxed
// viewport, the push/pop bracket, cameras, fog and two math helpers.
#pragma once
#include <cstdint>

struct Texture;

typedef uint32_t RenderFlags;

enum : uint32_t {
    TexNearest = 0x1,
    TexClamp = 0x2,
    TexSphereMap = 0x4,
    TexEyeLinear = 0x8,
    TexObjectLinear = 0x10,
    TexNoMipmap = 0x20,
    NoCull = 0x40,
    CullFront = 0x80,
    NoDepthTest = 0x100,
    NoDepthWrite = 0x200,
    BlendAdd = 0x400,
    BlendInvMultiply = 0x800,
    BlendMultiply = 0x1000,
    BlendAlpha = 0x2000,
    CombineDot3 = 0x4000,
    FlatShade = 0x8000,
    BlendScreen = 0x40000,
    BlendInvert = 0x80000,
    StencilDecrement = 0x200000,
    CombineAddSigned = 0x400000,
    MeshWrapFix = 0x800000,
    MeshNormalColours = 0x1000000,
    MeshCylinderMap = 0x2000000,
    TexTrilinear = 0x4000000,
    TexCubeMap = 0x8000000,
    BlendDstAlpha = 0x20000000,
    BlendInvDstAlpha = 0x40000000,
};

// The render-state bits moskSetRenderFlags looks at.
extern const uint32_t renderFlagMask;  // 0x602CBFC0

struct Camera {
    float eye[3];
    float target[3];
    float up[3];
    float shiftX, shiftY;  // lens shift in normalised device units
    float spare;
    float nearClip, farClip;
    float fov;   // vertical, degrees
    float roll;  // degrees about the view axis
};

// Per-frame counters for the information panel.
extern int vertexCount;
extern int triangleCount;
// While set, engine viewports cover this texture's used area.
extern Texture *renderTarget;
extern const float opaqueBlack[4];
extern int fullClearCount;
extern uint32_t randState;
// Lines written into the information panel this frame.
extern int panelLineCount;

void moskSetRenderFlags(RenderFlags flags);
void moskPushState();
void moskPopState();
void moskApplyViewport();
void moskSetOrtho();
void moskFlatMode(RenderFlags flags);
Camera moskDefaultCamera(float distance);
int moskSetCamera(const Camera *camera);
int moskSetFog(const float *colour, float start, float end);
void moskResetState(const float *clearColour);
void moskClearScreen();
void moskDisableTextureUnits();

int moskRand();         // 0..32767
float moskRandFloat();  // 0..1
// Unit normal of triangle (a, b, c), counter-clockwise front. A zero-area
// triangle gives (0, 0, 1) rather than NaN.
void moskFaceNormal(const float *a, const float *b, const float *c, float *out);
