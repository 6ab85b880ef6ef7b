// Scratch heap marks, alignment, nesting and its two fatal reports (in
// forked children); profiling scope stack.
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "base/runstate.h"
#include "base/scratch.h"
#include "shell/loop.h"
#include "shell/options.h"
#include "shell/run.h"

namespace {

// Exercises the scratch heap as a stack: a request for 0 bytes yields the current position as a
// mark, and releasing to a pointer gives back everything taken after it. The fixture takes a mark
// before a case and releases to it afterwards, so a case may leave blocks behind, but the heap
// must have been empty when it began. The cases that end the process run in forked children, whose
// heap and scope changes do not reach the parent. The last case follows the linked stack of
// profiling scopes.
class Scratch : public ::testing::Test {
protected:
    void SetUp() override { base = moskTempAlloc(0); }
    void TearDown() override {
        moskTempFree(base);
        EXPECT_EQ(moskTempUsed(), 0u) << "heap empty again after every case";
    }
    void *base = nullptr;
};

uintptr_t addr(void *p) { return (uintptr_t)p; }

TEST_F(Scratch, MarksAlignmentAndRelease) {
    EXPECT_EQ(moskTempAlloc(0), moskTempAlloc(0)) << "a mark reserves nothing";
    void *a = moskTempAlloc(1);
    void *b = moskTempAlloc(1);
    EXPECT_EQ(addr(a) % 16, 0u);
    EXPECT_EQ(addr(b) - addr(a), 16u) << "every block starts on a 16-byte boundary";
    void *c = moskTempAlloc(100);
    EXPECT_EQ(addr(c) - addr(b), 16u);
    // The 100 bytes of c push the next position on by 112, the next multiple of 16.
    EXPECT_EQ(addr(moskTempAlloc(0)) - addr(c), 112u);

    // Releasing to the current pointer changes nothing.
    void *here = moskTempAlloc(0);
    moskTempFree(here);
    EXPECT_EQ(moskTempAlloc(0), here);
    // Releasing to an older mark skips everything after it.
    moskTempFree(a);
    EXPECT_EQ(moskTempAlloc(0), a);
}

TEST_F(Scratch, ExactlyTheRemainingBytesFit) {
    void *mark = moskTempAlloc(0);
    // A block of exactly the free size must succeed and start at the mark, so nothing is held back
    // for headers.
    uint32_t remaining = scratchHeapSize - moskTempUsed();
    void *all = moskTempAlloc(remaining);
    EXPECT_EQ(all, mark);
    EXPECT_EQ(moskTempUsed(), scratchHeapSize);
    // A mark can still be taken on a full heap; it points one past the last byte.
    EXPECT_EQ(moskTempAlloc(0), (void *)((unsigned char *)all + remaining));
    // The last byte is writable scratch memory.
    ((unsigned char *)all)[remaining - 1] = 0x5a;
    moskTempFree(mark);
}

// A callee that takes its own mark, scribbles over its arrays and releases.
void innerUser() {
    void *mark = moskTempAlloc(0);
    unsigned char *tmp = (unsigned char *)moskTempAlloc(4096);
    memset(tmp, 0xee, 4096);
    moskTempFree(mark);
}

TEST_F(Scratch, NestedUsersKeepTheOuterArrays) {
    void *outer = moskTempAlloc(0);
    int *a = (int *)moskTempAlloc(256 * sizeof(int));
    for (int i = 0; i < 256; i++) a[i] = i * 7;
    void *afterOuter = moskTempAlloc(0);
    // The second call reuses the bytes the first one released; if either overlapped the outer
    // array, 0xee bytes would replace the i * 7 pattern.
    innerUser();
    innerUser();
    EXPECT_EQ(moskTempAlloc(0), afterOuter);
    for (int i = 0; i < 256; i++) ASSERT_EQ(a[i], i * 7);
    moskTempFree(outer);
    EXPECT_EQ(moskTempAlloc(0), outer);
}

TEST(ScratchFatal, ExhaustionAndBadReleaseAreFatal) {
    // Fatal reports end the process: check them in forked children.
    EXPECT_EXIT(
        {
            void *mark = moskTempAlloc(0);
            moskTempAlloc(scratchHeapSize - moskTempUsed());
            moskTempAlloc(1);
            moskTempFree(mark);
        },
        ::testing::ExitedWithCode(1), "MOSK: out of tempmalloc");
    EXPECT_EXIT(moskTempAlloc(scratchHeapSize + 1), ::testing::ExitedWithCode(1),
                "MOSK: out of tempmalloc");
    // Releasing only moves the position back, so a pointer 16 bytes beyond it is an error even
    // inside the block.
    EXPECT_EXIT(
        {
            void *mark = moskTempAlloc(0);
            moskTempFree((unsigned char *)mark + 16);
        },
        ::testing::ExitedWithCode(1), "MOSK: tmpfree error");
    // A stale pointer from outside the block is refused too.
    static int elsewhere;
    EXPECT_EXIT(moskTempFree(&elsewhere), ::testing::ExitedWithCode(1), "MOSK: tmpfree error");
}

// The first call runs in the test process itself, so a block or scope left open by an earlier test
// ends the run here. The first child's report names the 40 bytes requested, not the 48 up to the
// next boundary.
TEST(ScratchFatal, FrameBalanceRefusesWhatAFrameLeftBehind) {
    moskCheckFrameBalance();  // balanced: returns
    EXPECT_EXIT(
        {
            moskTempAlloc(40);
            moskCheckFrameBalance();
        },
        ::testing::ExitedWithCode(1), "MOSK: scratch heap: 40 bytes still taken");
    EXPECT_EXIT(
        {
            moskNodeNew("moskRadixsort");
            moskCheckFrameBalance();
        },
        ::testing::ExitedWithCode(1), "MOSK: profiling scope \"moskRadixsort\" still open");
}

TEST(ProfileScopes, PushAndPopInNestingOrder) {
    ASSERT_EQ(profileScopeTop, nullptr);
    ProfileScope *outer = moskNodeNew("moskRadixsort");
    ProfileScope *inner = moskNodeNew("glDrawRangeElements");
    EXPECT_EQ(profileScopeTop, inner);
    EXPECT_EQ(inner->previous, outer);
    EXPECT_STREQ(inner->label, "glDrawRangeElements");
    // Equality is allowed because both scopes may open within one clock tick.
    EXPECT_GE(inner->start, outer->start);
    moskNodeFree(inner);
    EXPECT_EQ(profileScopeTop, outer);
    moskNodeFree(outer);
    EXPECT_EQ(profileScopeTop, nullptr);
}

}  // namespace
