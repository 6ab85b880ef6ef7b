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

// Process-wide state of the render state (engine/renderstate.cpp), all zero
// at start:
//   vertexCount, triangleCount  frame counters for the information panel;
//                  the mesh and particle draws add to them, moskResetState
//                  zeroes them.
//   renderTarget   set by the caller (and left by moskBuildBlurChain) before
//                  drawing into a texture, cleared by the caller after it and
//                  by moskResetState.
//   fullClearCount frames since loading ended that blackened the whole
//                  window (moskClearScreen); never reset in a run.
//   panelLineCount lines written into the information panel this frame;
//                  moskResetState zeroes it.
// moskTestResetRender puts every one back to its start value.
extern int vertexCount;
extern int triangleCount;
extern Texture *renderTarget;
extern int fullClearCount;
extern int panelLineCount;

// The random generator's state: 0 at start, so that the set-up draws the
// same sequence in every run; moskRand and moskRandFloat advance it, and
// the director reseeds it at the start of every frame (moskSeedRandom).
// moskTestResetRandom puts it back to 0.
extern uint32_t randState;

// The clearing request passed to moskResetState each frame.
extern const float opaqueBlack[4];

// Applies the render-state bits of `flags` (renderFlagMask): culling, depth
// test and writes (depth function GL_LESS), the first blend bit set in the
// order of the enum (depth function then GL_LEQUAL; BlendAlpha also turns the
// alpha test on at > 0), flat or smooth shading and the stencil decrement.
// Without a blend bit blending goes off; without StencilDecrement the stencil
// state is left as it is.
void moskSetRenderFlags(RenderFlags flags);
// Saves every attribute group but line, transform, colour buffer, evaluator
// and scissor, then the texture (active unit), projection and modelview
// matrices; GL_MODELVIEW is current after it. Every engine draw brackets
// its work with this pair.
void moskPushState();
// Restores what moskPushState saved. The blend and alpha functions set
// inside the bracket outlive it; only their enable switches come back.
void moskPopState();
// Viewport on renderTarget's used area while it is set, else on the
// letterboxed picture area.
void moskApplyViewport();
// moskApplyViewport, then -1..1 in x and y across it (orthographic,
// identity modelview).
void moskSetOrtho();
// State for screen-space drawing: flags | NoCull | NoDepthTest, lighting,
// fog, texture generation and cube maps off, smooth shading, then
// moskSetOrtho.
void moskFlatMode(RenderFlags flags);
// Eye at (0, 0, -distance) looking at the origin, up +y, near 0.1, far 1000,
// fov 90 degrees, no shift or roll.
Camera moskDefaultCamera(float distance);
// Viewport, the 16:9 perspective of `camera` (lens shift, fov, roll) and its
// look-at; identity texture matrix on the active unit. Returns 0.
int moskSetCamera(const Camera *camera);
// Linear fog in `colour` from start to end (eye distances); it stays on
// until a reset, moskFlatMode or the end of the enclosing bracket. Returns 0.
int moskSetFog(const float *colour, float start, float end);
// The fixed-function baseline of every frame (culling, depth, lighting,
// texturing, materials, multisampling, identity projection and modelview
// matrices), then, when clearColour is not
// null, moskClearScreen: the picture is always cleared to black. Zeroes the
// frame counters and clears renderTarget.
void moskResetState(const float *clearColour);
// From the next moskResetState on, frames are drawn with a scissor box of no
// pixels: every draw, clear and pass runs as before on the CPU and keeps
// the same state across frames, but no fragment is made and the picture
// stays as it was. A capture's pre-roll uses it where no pixel of those
// frames reaches the frames it writes.
void moskSkipFill(bool skip);
// Clears colour and depth of the viewport; during the first eight frames
// after loading the whole window too, so no back buffer keeps old pixels
// in the letterbox bands.
void moskClearScreen();
// Texturing off on units 3 down to 0; unit 0 is active afterwards.
void moskDisableTextureUnits();

// The random generator: one linear congruential sequence shared by every
// caller, so what a generator makes depends on the order of generation.
void moskSeedRandom(uint32_t seed);
int moskRand();         // 0..32767
float moskRandFloat();  // 0..1
// Unit normal of triangle (a, b, c), counter-clockwise front. A zero-area
// triangle gives (0, 0, 1) rather than NaN.
void moskFaceNormal(const float *a, const float *b, const float *c, float *out);

// ---- Test hooks: only for the tests ----
// The state above back to its start value.
void moskTestResetRender();
void moskTestResetRandom();
