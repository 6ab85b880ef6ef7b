// Anti-aliasing replaces the first window by a multisampled one without the
// replacement ending the run.
#include "base/runstate.h"
#include "engine/mosk.h"
#include "harness.h"
#include "production/resources.h"
#include "production/setup.h"
#include "shell/loop.h"
#include "shell/options.h"
#include "shell/run.h"

TEST(Fsaa, MultisampledWindowReplacesThePrimaryOne) {
    harnessOpenWindow({"--fsaa"});
    ASSERT_EQ(screenInfo.fsaa, 1);
    GLint buffers = 0, samples = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
    glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_EQ(buffers, 1);
    EXPECT_EQ(samples, 4);
    setupResources();  // the frames of the loop draw with it
    for (int i = 0; i < 20; i++) moskLoopTurn();
    EXPECT_EQ(quitRequested, 0);
    EXPECT_GE(framesPresented, 1);
    moskResetState(opaqueBlack);
    EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE_ARB));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}
