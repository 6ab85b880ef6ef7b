// Scratch heap: a 32 MiB stack-like block for short-lived work arrays, taken
// with a mark and released back to it; and a stack of named profiling scopes.
//
//   void *mark = moskTempAlloc(0);          // take a mark
//   float *a = (float *)moskTempAlloc(n * sizeof(float));
//   ...                                     // callees take and free their own marks
//   moskTempFree(mark);                     // before returning
//
// Ground layer: includes nothing of ours, so the engine's filters may use
// the heap as well as the particle renderer.
#pragma once
#include <cstdint>

extern const uint32_t scratchHeapSize;  // 33554432

// Process-wide state of this unit (base/scratch.cpp): the heap's top is
// private and moves only through marks, so every caller that frees its
// mark leaves the heap as it found it; the scope stack below likewise
// through push and pop. Nothing resets them otherwise.

// 16-byte-aligned, uninitialised. Size 0 takes a mark. Fatal
// "out of tempmalloc" when the block cannot hold `size` more bytes.
void *moskTempAlloc(uint32_t size);
// Releases everything allocated since `mark`. Fatal "tmpfree error" for a
// mark above the current pointer or outside the block.
void moskTempFree(void *mark);

struct ProfileScope {
    const char *label;
    ProfileScope *previous;
    double start;  // clock() at the push
};
// Top of the scope stack, null when empty.
extern ProfileScope *profileScopeTop;

ProfileScope *moskNodeNew(const char *label);
// Pops `scope` (the top) and frees it.
void moskNodeFree(ProfileScope *scope);

// Bytes currently taken (alignment included); 0 whenever no user is active.
uint32_t moskTempUsed();
// Fatal when the frame left scratch memory taken or a profiling scope open:
// either would pile up frame by frame. The main loop calls it after every frame.
void moskCheckFrameBalance();
