/*
 * Renders single pictures or a walk along the track without the main loop, by seeking the music
 * clock and calling moskRenderFrame directly. moskRunStill picks the mode, and both modes draw
 * through moskRenderFramesTo. Only the single picture is written to a file; a walk just prints its
 * progress.
 */
#include "shell/still.h"
#include "base/runstate.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/report.h"
#include "base/screen.h"
#include "music/music.h"
#include "platform/platform.h"
#include "shell/loop.h"
#include "shell/offscreen.h"
#include "shell/options.h"
#include "shell/png.h"

void moskRenderFramesTo(float t, bool fromGiven, float from) {
    // At least one frame is rendered even when from lies past t. The loop below relies on each
    // rendered frame moving the clock on; if the clock stood still it would not end.
    moskMusicSeek(fromGiven ? from : t);
    moskRenderFrame();
    if (!fromGiven) return;
    // The clock shows the next frame's time: render while that is not past t.
    while (moskMusicTime() <= t) moskRenderFrame();
}

static int walk(float end) {
    const float step = runOptions.walkStep, from = runOptions.walkFrom;
    // --walk-to can only shorten the walk; a value past the track's end changes nothing.
    if (runOptions.walkTo >= 0 && runOptions.walkTo < end) end = runOptions.walkTo;
    int frames = 0;
    // Each time is computed from i, not summed, so rounding errors do not pile up. The end is left
    // out: from 0 by 16 up to 96 renders 0 to 80, six frames.
    for (int i = 0; from + (float)i * step < end; i++) {
        float t = from + (float)i * step;
        printf("frame at %g\n", (double)t);
        // Flushed before rendering, so that if a frame ends the process the last line printed
        // names it.
        fflush(stdout);
        moskRenderFramesTo(t, false, 0);
        frames++;
    }
    printf("walked %d frames\n", frames);
    return 0;
}

static int writePicture() {
    std::vector<unsigned char> picture = moskReadPicture();
    const char *path = runOptions.frameOut.c_str();
    if (!moskWritePng(path, screenInfo.width, screenInfo.height, picture.data()))
        moskFatalf("cannot write %s (%s)", path, strerror(errno));
    return 0;
}

int moskRunStill() {
    const RunOptions &o = runOptions;
    const float end = moskMusicEnd();
    // A walk without --frame passes this test, as frameTime is then -1.
    if (o.frameTime >= end) {
        fprintf(stderr, "vessels: --frame %g is past the end of the track (DemoTime %g)\n",
                (double)o.frameTime, (double)end);
        moskShutDown();
        return 2;
    }
    int code;
    if (o.walkStep > 0) {
        code = walk(end);
    } else {
        // The counter's difference gives the frames of this call: 1 for a plain seek, more with
        // --from.
        long first = framesPresented;
        double start = platNowMs();
        moskRenderFramesTo(o.frameTime, o.frameFrom >= 0, o.frameFrom);
        double ms = platNowMs() - start;
        long frames = framesPresented - first;
        printf("rendered %ld frame%s in %.0f ms (%.1f frames/s)\n", frames, frames == 1 ? "" : "s",
               ms, ms > 0 ? frames * 1000.0 / ms : 0.0);
        code = writePicture();
    }
    moskShutDown();
    return code;
}
