// Particles: the chief header. Scratch memory and profiling scopes, depth
// ordering, quad batches, sprite sheets, the drawing calls and shadowing.
#pragma once
#include "base/scratch.h"
#include "particles/draw.h"
#include "particles/quads.h"
#include "particles/shadow.h"
#include "particles/sort.h"
#include "particles/spritesheet.h"
