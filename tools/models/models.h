// One function per model; each builds the whole model with its exact counts.
#pragma once
#include "tools/models/kit.h"

// Small pieces (models_small.cpp)
void makeDebrisA(Model &m);
void makeDebrisB(Model &m);
void makeDebrisC(Model &m);
void makeSkyShell(Model &m);
void makeRing(Model &m);
// The craft (models_craft.cpp)
void makeCraftHull(Model &m);
void makeCraftFin(Model &m);
void makePillar(Model &m);
// Ships and the machine (models_ship.cpp)
void makeShipHull(Model &m);
void makeShipFitting(Model &m);
void makeMachineCore(Model &m);
void makeMachinePiece(Model &m, int piece);
// Panels and the rig (models_panels.cpp)
void makePanel(Model &m, int which);
void makeRig(Model &m);
// The figure (models_sentinel.cpp)
void makeSentinel(Model &m);
void makeSurfaceSource(Model &m);
// Walker tunnel and shrine (models_places.cpp)
void makeWalkerFloor(Model &m);
void makeShrinePillars(Model &m);
void makeShrineCentre(Model &m);

// Shared: a lathe whose poles may be split into several copies (seam
// pairs), used by the shards and the sky shell. rings run bottom to top.
Span poleLathe(Model &m, const std::vector<std::vector<V3>> &rings, V3 bottom, V3 top,
               int bottomCopies, int topCopies);
