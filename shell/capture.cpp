/*
 * Renders a stretch of the production frame by frame into a video, or into numbered PNG pictures
 * with a WAV file beside them. moskRunCapture turns the options into a CaptureSpan, renders and
 * reads back one picture after another, hands each on, then reports and shuts down. A video gets
 * its whole sound before the first frame, a folder gets its sound after the last one. A frame that
 * cannot be written ends the run through cannotWrite, which relies on progressOpen, set by
 * showProgress, to keep the message off an unfinished progress line.
 */
#include "shell/capture.h"
#include "base/datafolder.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/files.h"
#include "base/report.h"
#include "base/screen.h"
#include "music/music.h"
#include "platform/platform.h"
#include "platform/sound.h"
#include "shell/encoder.h"
#include "shell/loop.h"
#include "shell/offscreen.h"
#include "shell/options.h"
#include "shell/png.h"
#include "shell/wav.h"

static bool isVideo() { return moskCaptureKind(runOptions.captureOut) == CaptureVideo; }

// Opening for appending neither truncates an existing file nor leaves one
// behind that was not there.
static void checkWritableFile(const char *path) {
    // Noted before fopen, because "ab" creates a missing file and afterwards the two cases look
    // the same.
    const bool existed = access(path, F_OK) == 0;
    FILE *f = fopen(path, "ab");
    if (!f) moskFatalf("cannot write %s (%s)", path, strerror(errno));
    fclose(f);
    if (!existed) remove(path);
}

static void makeFolder(const char *path) {
    // EEXIST is accepted so that an existing folder can be used again; since a plain file of that
    // name gives the same error, moskIsFolder has to tell them apart.
    if (mkdir(path, 0777) != 0 && errno != EEXIST)
        moskFatalf("cannot make the folder %s (%s)", path, strerror(errno));
    if (!moskIsFolder(path))
        moskFatalf("cannot make the folder %s (a file of that name exists)", path);
    if (access(path, W_OK) != 0) moskFatalf("cannot write into %s (%s)", path, strerror(errno));
}

void moskCheckCaptureOutput() {
    const char *out = runOptions.captureOut.c_str();
    if (!isVideo()) return makeFolder(out);
    // ffmpeg is looked for first, so a missing program is reported before the output path is
    // touched.
    if (!moskFindProgram("ffmpeg"))
        moskFatal("A video capture needs the ffmpeg program, which is not on the PATH "
                  "(Debian package ffmpeg); or capture PNG frames into a folder.");
    checkWritableFile(out);
}

// A SpanTime holds either seconds (2.5 gives 2500 ms) or a DemoTime, which only the music can turn
// into milliseconds.
static double spanMs(const SpanTime &t) {
    return t.seconds ? t.value * 1000.0 : moskMusicMs((float)t.value);
}

// The clock's time of frame k, computed as the fixed-rate clock does.
static double frameMs(const CaptureSpan &s, long k) {
    return s.startMs + (double)k * 1000.0 / runOptions.fixedFps;
}

bool moskFindCaptureSpan(CaptureSpan *s) {
    const RunOptions &o = runOptions;
    const double length = moskMusicLengthMs();
    // A negative value means the option was not given: the span then starts at 0 or ends with the
    // track.
    s->startMs = o.captureStart.value >= 0 ? spanMs(o.captureStart) : 0;
    s->endMs = o.captureEnd.value >= 0 ? spanMs(o.captureEnd) : length;
    // The order matters: with no end given, a start beyond the track would also fail the last
    // test, but is reported as the start's mistake.
    const char *problem = s->startMs >= length     ? "--start is past the end of the track"
                          : s->endMs > length      ? "--end is past the end of the track"
                          : s->endMs <= s->startMs ? "--end must be after --start"
                                                   : nullptr;
    if (problem) {
        fprintf(stderr, "vessels: %s (the track lasts %.3f s, DemoTime %g)\n", problem,
                length / 1000.0, (double)moskMusicEnd());
        return false;
    }
    // The estimate is rounded up: 1010 ms at 30 frames/s gives 30.3, so 31 frames, the last at
    // 1000 ms. The two loops then correct any rounding error against frameMs itself, so that frame
    // n - 1 lies before endMs and frame n does not. At least one frame remains, as endMs is after
    // startMs.
    long n = (long)std::ceil((s->endMs - s->startMs) * o.fixedFps / 1000.0);
    while (n > 1 && frameMs(*s, n - 1) >= s->endMs) n--;
    while (frameMs(*s, n) < s->endMs) n++;
    s->frames = n;
    return true;
}

// The music under the first `frames` frames: from the first frame's time,
// frames / R seconds long.
static std::vector<int16_t> spanSound(const CaptureSpan &s, long frames) {
    // Start and length are rounded separately to whole sample positions; 120 frames at 60 frames/s
    // give 2 * platSoundRate of them. Each position takes two values in pcm, hence the doubling
    // here and the halving where the WAV is written.
    const int64_t first = std::llround(s.startMs * platSoundRate / 1000.0);
    const int64_t count = std::llround((double)frames * platSoundRate / runOptions.fixedFps);
    std::vector<int16_t> pcm((size_t)count * 2);
    moskMusicSamples(first, count, pcm.data());
    return pcm;
}

static VideoEncoder startVideo(const CaptureSpan &s) {
    std::vector<int16_t> pcm = spanSound(s, s.frames);
    // Unnamed and gone with the last descriptor: nothing to tidy after a
    // fatal error.
    FILE *sound = tmpfile();
    // The rewind is needed because the encoder is handed the bare descriptor, which would
    // otherwise stand at the end of the data just written.
    if (!sound || !moskWriteWav(sound, pcm.data(), (int64_t)pcm.size() / 2, platSoundRate) ||
        fseek(sound, 0, SEEK_SET) != 0)
        moskFatalf("cannot write the sound of the capture to a temporary file (%s)",
                   strerror(errno));
    const RunOptions &o = runOptions;
    VideoSettings v = {o.captureOut, screenInfo.width, screenInfo.height, o.frameFpsText,
                       o.captureCrf};
    VideoEncoder e = moskStartEncoder(v, fileno(sound));
    fclose(sound);
    return e;
}

// One line on stderr: a progress line left open on a terminal is ended
// first.
static bool progressOpen;

// Ends an open progress line first, so the message starts on a line of its own.
[[noreturn]] static void cannotWrite(const std::string &path, const std::string &reason) {
    if (progressOpen) fputc('\n', stderr);
    moskFatalf("cannot write %s (%s)", path.c_str(), reason.c_str());
}

static void finishVideo(VideoEncoder *e) {
    // An empty string means success; anything else is the reason for the failure.
    std::string failed = moskFinishEncoder(e);
    if (!failed.empty()) cannotWrite(runOptions.captureOut, failed);
}

static void sendFrame(VideoEncoder *e, const std::vector<unsigned char> &picture) {
    if (moskEncodeFrame(e, picture.data(), picture.size())) return;
    // Saved at once, since finishing the encoder may change errno. The encoder's own reason is
    // preferred, and this one serves only when it gives none.
    const int err = errno;
    std::string failed = moskFinishEncoder(e);
    cannotWrite(runOptions.captureOut,
                failed.empty() ? std::string("ffmpeg stopped reading: ") + strerror(err) : failed);
}

static std::string folderFile(const char *name) { return runOptions.captureOut + "/" + name; }

void moskWriteCaptureFrame(long k, const std::vector<unsigned char> &picture) {
    char name[32];
    // Zero padding keeps the names in frame order when sorted: frame 42 becomes frame000042.png.
    snprintf(name, sizeof name, "frame%06ld.png", k);
    std::string path = folderFile(name);
    if (!moskWritePng(path.c_str(), screenInfo.width, screenInfo.height, picture.data()))
        cannotWrite(path, strerror(errno));
}

static void writeFolderSound(const CaptureSpan &s, long frames) {
    std::vector<int16_t> pcm = spanSound(s, frames);
    std::string path = folderFile("audio.wav");
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) cannotWrite(path, strerror(errno));
    bool ok = moskWriteWav(f, pcm.data(), (int64_t)pcm.size() / 2, platSoundRate);
    int err = errno;
    // Buffered data may fail to reach the disk only at fclose, so its result counts too; an
    // earlier write error keeps its own errno.
    if (fclose(f) != 0 && ok) ok = false, err = errno;
    if (!ok) cannotWrite(path, strerror(err));
}

struct Progress {
    double startMs, shownMs;
    bool terminal;  // one line rewritten in place
};

static void showProgress(Progress *p, long done, long total) {
    const double now = platNowMs();
    const bool last = done == total;
    // At most two lines a second, except that the last frame is always shown so the line gets
    // finished.
    if (!last && now - p->shownMs < 500) return;
    p->shownMs = now;
    const double seconds = (now - p->startMs) / 1000.0;
    const double fps = seconds > 0 ? done / seconds : 0;
    // The rate is the average since the start: 100 of 400 frames in 10 s make 10 frames/s, so 30 s
    // are left.
    const int left = fps > 0 ? (int)std::lround((total - done) / fps) : 0;
    fprintf(stderr, "%scapture: frame %ld/%ld (%d%%), %.1f frames/s, %d:%02d left%s",
            p->terminal ? "\r" : "", done, total, (int)(100 * done / total), fps, left / 60,
            left % 60, p->terminal && !last ? "" : "\n");
    // Only a terminal line before the last frame is left without a newline.
    progressOpen = p->terminal && !last;
    fflush(stderr);
}

// Ctrl-C and SIGTERM arrive as quit events (platInitProcess).
bool moskCaptureInterrupted() {
    PlatEvent ev;
    bool quit = false;
    while (platPollEvent(&ev)) quit = quit || ev.type == PlatEventQuit;
    // The queue is emptied completely, so other events waiting in it are dropped.
    return quit;
}

// Renders the frames of the span after a seek to its start, as a played
// --from run does. Returns how many were rendered before any interruption.
static long renderSpan(const CaptureSpan &s, VideoEncoder *video) {
    moskMusicSeekMs(s.startMs);
    // The shownMs far in the past lets the first frame show progress without the half-second wait.
    Progress p = {platNowMs(), -1e9, isatty(2) != 0};
    long k = 0;
    // Interruption is checked between frames only, so each frame counted in k has been handed on
    // whole.
    for (; k < s.frames && !moskCaptureInterrupted(); k++) {
        moskRenderFrame();
        // glReadPixels waits for the frame to be drawn; top row first.
        std::vector<unsigned char> picture = moskReadPicture();
        if (video)
            sendFrame(video, picture);
        else
            moskWriteCaptureFrame(k, picture);
        showProgress(&p, k + 1, s.frames);
    }
    return k;
}

static void report(const CaptureSpan &s, long done, double ms) {
    // The span counts the frames done, not those asked for: 120 frames at 60 frames/s rendered in
    // 4 s are 2 s of the production, 0.5 x real time.
    const double span = done / runOptions.fixedFps, seconds = ms / 1000.0;
    if (done < s.frames)
        fprintf(stderr, "\nvessels: interrupted; %s holds the first %ld of %ld frames\n",
                runOptions.captureOut.c_str(), done, s.frames);
    printf("captured %ld frames (%.3f s of the production) in %.2f s: %.2f frames/s, "
           "%.2f x real time\n",
           done, span, seconds, seconds > 0 ? done / seconds : 0.0,
           seconds > 0 ? span / seconds : 0.0);
    fflush(stdout);
}

void moskStartCaptureVideo(const CaptureSpan &s, VideoEncoder *e) { *e = startVideo(s); }
void moskSendCaptureFrame(VideoEncoder *e, const std::vector<unsigned char> &picture) {
    sendFrame(e, picture);
}
void moskFinishCaptureVideo(VideoEncoder *e) { finishVideo(e); }

int moskRunCapture() {
    CaptureSpan span;
    if (!moskFindCaptureSpan(&span)) {
        moskShutDown();
        return 2;
    }
    const double start = platNowMs();
    VideoEncoder encoder;
    const bool video = isVideo();
    if (video) encoder = startVideo(span);
    long done = renderSpan(span, video ? &encoder : nullptr);
    if (video)
        finishVideo(&encoder);
    else
        writeFolderSound(span, done);
    report(span, done, platNowMs() - start);
    moskShutDown();
    // 130 is the shell's usual code for a program ended by Ctrl-C (128 + signal 2).
    return done < span.frames ? 130 : 0;
}
