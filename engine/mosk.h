// MOSK: the engine's chief header. A scene includes this one header and
// has everything it draws with: the GL headers and entry points, the render
// state, textures, texture units, meshes and their generators, compositing,
// programs, the screen record, fatal reports, the random generator and the
// loading step.
//
// ONE FRAME, STEP BY STEP
//
//   1. Reset. moskResetState(clearColour) re-establishes the whole
//      fixed-function baseline, zeroes the frame counters, clears
//      renderTarget and, given a colour, clears the picture. Nothing may rely
//      on state left by the previous frame.
//   2. Target. Optionally point renderTarget at a screen-sized Texture: while
//      it is set, every engine viewport covers that texture's used area, so
//      that the picture can later be copied into it.
//   3. Camera. Camera c = moskDefaultCamera(distance); fill in eye, target,
//      fov...; moskSetCamera(&c) sets the viewport and the 16:9 projection.
//      moskSetFog adds linear fog. Screen-space work uses moskFlatMode or
//      moskSetOrtho instead: -1..1 across the viewport.
//   4. Texture binds. moskBindTexture (unit 0), moskBindTexturePair,
//      moskBindTextures (four units) and the combiner presets. A bind stays
//      in force until the next one; each leaves unit 0 active. Programs
//      bracket their draws with moskCgBegin ... moskCgEnd.
//   5. Draw calls. moskDrawMesh, moskDrawMeshDeformed, moskDrawMeshExploded;
//      the particle renderer (particles/particles.h); moskFillScreen,
//      moskDrawSprite, moskDrawBackdrop. Every call takes a RenderFlags word
//      and brackets its GL work with moskPushState / moskPopState.
//   6. Compositing. moskCopyScreenToTexture copies the picture into a
//      texture; moskBuildBlurChain and moskDrawBlurChain make the glow;
//      moskDrawScreenQuad lays a copy back. Set renderTarget back to null to
//      draw into the letterboxed picture again.
//   7. End. moskEndFrame presents the back buffer. Only the main loop (and
//      the loading step) calls it.
//
// During set-up every constructor (textures, meshes, blur atlas) calls
// moskLoadingStep, which draws and presents the progress bar; once
// loadingDone is set a step draws nothing.
//
// WHERE THINGS LIVE
//
//   fatal reports     base/report.h      moskFatal, moskFatalf, moskWarning
//   screen record     base/screen.h      screenInfo, moskPictureArea, moskPow2
//   GL entry points   engine/glentry.h   mgl..., cubeMapSupported
//   random generator  engine/renderstate.h   moskRand, moskRandFloat
//   textures          engine/texture.h (the record), engine/texload.h (the
//                     constructors, each a loading step)
//   file helpers      base/files.h       moskReadFile, moskOpenFile,
//                                        moskFileSize (not included here)
//   scratch heap      base/scratch.h     moskTempAlloc, moskTempFree
//                                        (not included here)
//   run state         base/runstate.h    loadingDone, loadSteps,
//                                        framesPresented (not included here)
//
// base/ is the ground layer, just above platform/: its headers include
// nothing of ours, so any layer may include them. Inside engine/ the units
// stack as texture <- texunits <- texfilters <- compositing <- loading <-
// texload; nothing of engine/ includes music/, particles/, production/ or
// shell/.
//
// The random generator is one linear congruential sequence that starts at 0
// and is never reseeded: what a generator makes depends on how many numbers
// were drawn before it, so keep the order of generation.
//
// WHAT A SCENE MAY AND MAY NOT TOUCH
//
//   may      call any engine operation; make raw GL calls inside its own
//            moskPushState / moskPopState bracket; set renderTarget; rewrite
//            its own static buffers; take scratch memory with a mark and
//            release it before it returns; read screenInfo.
//   may not  create or free textures, meshes or programs (all are made once
//            at set-up and live until exit); write screenInfo; call
//            moskResetState or moskEndFrame (the frame's owner does);
//            keep scratch memory past its return; leave a texture unit other
//            than 0 active; reach the window, the main loop or the music
//            stream (shell/window.h, shell/loop.h, music/music.h).
//
// NAMES
//
// Every header lists the engine's own calls first. Helpers that only this
// implementation needs (pieces split out of an operation, the command line,
// model and envelope files, GLSL linking) follow under a "---- Internals"
// mark, and calls that exist only so the tests can reach inside
// under a "---- Test hooks" mark; the hooks that put process-wide state
// back to its start value are all named moskTestReset<Module>. A scene uses
// neither. The platform layer (platform/, prefix `plat`) sits under all of
// it and is called by the engine, the music and the shell only.
#pragma once
#include "base/report.h"
#include "base/screen.h"
#include "engine/compositing.h"
#include "engine/generators.h"
#include "engine/glentry.h"
#include "engine/jpeg.h"
#include "engine/loading.h"
#include "engine/mesh.h"
#include "engine/meshfile.h"
#include "engine/programs.h"
#include "engine/renderstate.h"
#include "engine/texfilters.h"
#include "engine/texload.h"
#include "engine/texture.h"
#include "engine/texunits.h"
