#include "base/scratch.h"

#include <cstdlib>
#include <ctime>

#include "base/report.h"

#if defined(__SANITIZE_ADDRESS__)
#define SCRATCH_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SCRATCH_POISON 1
#endif
#endif

#ifdef SCRATCH_POISON
#include <sanitizer/asan_interface.h>
// AddressSanitizer builds: the free part of the block is poisoned, so a work
// array read or written past its end (or after its release) is reported
// where it happens instead of passing unseen inside the block.
#define scratchPoison(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define scratchUnpoison(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
// Each allocation is also followed by a poisoned gap, so that running off
// the end of one work array into the next one is reported as well.
static const uint32_t scratchGap = 16;
#else
static const uint32_t scratchGap = 0;
#define scratchPoison(p, n) ((void)(p), (void)(n))
#define scratchUnpoison(p, n) ((void)(p), (void)(n))
#endif

const uint32_t scratchHeapSize = 33554432;

// Zero-initialised static storage; nothing clears it again.
alignas(16) static unsigned char scratchBlock[33554432];
static unsigned char *scratchCurrent = scratchBlock;
static unsigned char *const scratchLimit = scratchBlock + sizeof scratchBlock;

ProfileScope *profileScopeTop;

#ifdef SCRATCH_POISON
static const bool scratchPoisoned = (scratchPoison(scratchBlock, sizeof scratchBlock), true);
#endif

void *moskTempAlloc(uint32_t size) {
    uintptr_t p = ((uintptr_t)scratchCurrent + 15) & ~(uintptr_t)15;
    scratchCurrent = (unsigned char *)p;
    const uint64_t taken = size ? (uint64_t)size + scratchGap : 0;
    if ((uint64_t)(scratchLimit - scratchCurrent) < taken) moskFatal("out of tempmalloc");
    void *result = scratchCurrent;
    scratchUnpoison(result, size);
    scratchCurrent += taken;
    return result;
}

void moskTempFree(void *mark) {
    unsigned char *m = (unsigned char *)mark;
    // A mark below the block would hand out memory the heap does not own.
    if ((uintptr_t)m > (uintptr_t)scratchCurrent || (uintptr_t)m < (uintptr_t)scratchBlock)
        moskFatal("tmpfree error");
    scratchPoison(m, scratchCurrent - m);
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
    profileScopeTop = scope->previous;
    free(scope);
}

void moskCheckFrameBalance() {
    if (uint32_t used = moskTempUsed())
        moskFatalf("scratch heap: %u bytes still taken at the end of a frame", used);
    if (profileScopeTop)
        moskFatalf("profiling scope \"%s\" still open at the end of a frame",
                   profileScopeTop->label);
}
