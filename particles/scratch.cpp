/*
 * Serves scratch memory from one fixed block by moving a pointer up, and releases it by moving
 * back to an earlier mark; also keeps a linked stack of profile scopes.
 */
#include "particles/scratch.h"

#include <cstdlib>
#include <ctime>

#include "shell/report.h"

const uint32_t scratchHeapSize = 33554432;

// Zero-initialised static storage; nothing clears it again.
alignas(16) static unsigned char scratchBlock[33554432];
static unsigned char *scratchCurrent = scratchBlock;
static unsigned char *const scratchLimit = scratchBlock + sizeof scratchBlock;

ProfileScope *profileScopeTop;

void *moskTempAlloc(uint32_t size) {
    // With 20 bytes used, a request for 8 starts at offset 32 and leaves 40 used.
    uintptr_t p = ((uintptr_t)scratchCurrent + 15) & ~(uintptr_t)15;
    scratchCurrent = (unsigned char *)p;
    if ((uintptr_t)(scratchLimit - scratchCurrent) < size) moskFatal("out of tempmalloc");
    void *result = scratchCurrent;
    scratchCurrent += size;
    return result;
}

// Releases everything allocated since the mark at once, so marks must be unwound newest first.
void moskTempFree(void *mark) {
    unsigned char *m = (unsigned char *)mark;
    // A mark below the block would hand out memory the heap does not own.
    if ((uintptr_t)m > (uintptr_t)scratchCurrent || (uintptr_t)m < (uintptr_t)scratchBlock)
        moskFatal("tmpfree error");
    scratchCurrent = m;
}

uint32_t moskTempUsed() { return (uint32_t)(scratchCurrent - scratchBlock); }

ProfileScope *moskNodeNew(const char *label) {
    ProfileScope *scope = (ProfileScope *)malloc(sizeof(ProfileScope));
    scope->label = label;
    scope->previous = profileScopeTop;
    clock_t now = clock();
    profileScopeTop = scope;
    scope->start = (double)now;
    return scope;
}

void moskNodeFree(ProfileScope *scope) {
    // Scopes must end innermost first, since the top becomes whatever preceded this one.
    profileScopeTop = scope->previous;
    free(scope);
}
