// Output device, streams and the heard position, on SDL2 audio.
#include "platform/sound.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <mpg123.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/platform.h"

struct PlatStream {
    const PlatPcm *pcm;
    bool loop;
    PlatStreamCallback endCallback;
    void *endUserdata;

    // Shared with the audio thread, under streamLock.
    bool started;
    int64_t readFrame;    // next PCM frame handed to the device
    int64_t seekBase;     // unwrapped heard position of the first frame after a seek
    int64_t emitted;      // frames handed to the device since then (silence included)
    int64_t anchorFrame;  // unwrapped frame heard at anchorMs
    double anchorMs;      // < 0: nothing heard since the last seek or start
    unsigned generation;  // bumped by seeks and the start
    bool drained, endSent;

    // The reader's smoothing state (main thread only).
    unsigned seenGeneration;
    bool haveOffset;
    double offsetMs;  // heard position minus monotonic time
    double lastOut, lastReadMs;
};

static SDL_AudioDeviceID device;
static int deviceFrames;
static bool pacedDriver;
static char detail[512];
static std::mutex streamLock;
static PlatStream *current;
static std::atomic<bool> outputMuted;
// Set by the start of a stream: the moment the paced dummy device starts
// counting from (ms, monotonic); negative once taken.
static std::atomic<double> paceRestartMs{-1};

const char *platSoundDetail() { return detail; }

void platSoundMute(bool on) { outputMuted = on; }

// --- versions ------------------------------------------------------------

// The libmpg123 interface version of the loaded library: libtool names the
// file libmpg123.so.0.<interface>.<revision>.
static int loadedMpg123Api() {
    Dl_info info;
    if (!dladdr((void *)&mpg123_init, &info) || !info.dli_fname) return -1;
    char *real = realpath(info.dli_fname, nullptr);
    if (!real) return -1;
    int api = -1;
    const char *so = strstr(real, ".so.0.");
    if (so) api = atoi(so + 6);
    free(real);
    return api > 0 ? api : -1;
}

bool platSoundCheckVersions(char *message, size_t size) {
    SDL_version need, found;
    SDL_VERSION(&need);
    SDL_GetVersion(&found);
    if (SDL_VERSIONNUM(found.major, found.minor, found.patch) <
        SDL_VERSIONNUM(need.major, need.minor, need.patch)) {
        snprintf(message, size, "SDL %d.%d.%d found, %d.%d.%d or later needed", found.major,
                 found.minor, found.patch, need.major, need.minor, need.patch);
        return false;
    }
    int api = loadedMpg123Api();
    if (api >= 0 && api < MPG123_API_VERSION) {
        snprintf(message, size, "libmpg123 interface %d found, %d or later needed", api,
                 MPG123_API_VERSION);
        return false;
    }
    return true;
}

// --- the audio thread ----------------------------------------------------

// SDL's dummy driver waits a whole number of milliseconds per buffer (23 ms
// for 23.22 ms of sound), and on a busy machine its thread wakes late, so it
// plays fast or slow. Make it behave like a sound card, whose crystal sets
// the pace whatever the software does: hold an early buffer back to its due
// time, and after a late one skip what the card would have played in the
// meantime. Returns the number of frames to skip.
static int64_t paceDummyDevice(int frames) {
    static double startMs;
    static int64_t pacedFrames;
    double now = platNowMs();
    double restart = paceRestartMs.exchange(-1);
    if (restart >= 0) {
        startMs = restart;
        pacedFrames = 0;
    }
    int64_t skip = 0;
    double due = startMs + (double)pacedFrames * 1000.0 / platSoundRate;
    if (due > now) {
        double wait = due - now;
        timespec ts{(time_t)(wait / 1000.0), (long)(std::fmod(wait, 1000.0) * 1e6)};
        nanosleep(&ts, nullptr);
    } else {
        skip = (int64_t)((now - due) * platSoundRate / 1000.0);
    }
    pacedFrames += skip + frames;
    return skip;
}

// Passes over frames the device did not play (see paceDummyDevice).
static void skipInStream(PlatStream *s, int64_t frames) {
    const int64_t total = s->pcm->frames;
    s->emitted += frames;
    s->readFrame += frames;
    if (s->readFrame < total) return;
    if (s->loop && total > 0) {
        s->readFrame %= total;
    } else {
        s->readFrame = total;
        s->drained = true;
    }
}

// Copies the next frames of the stream, wrapping or ending.
static void fillFromStream(PlatStream *s, int16_t *out, int frames) {
    const int64_t total = s->pcm->frames;
    while (frames > 0) {
        if (s->readFrame >= total) {
            if (!s->loop || total == 0) {
                memset(out, 0, (size_t)frames * 4);
                break;
            }
            s->readFrame = 0;
        }
        int n = (int)std::min<int64_t>(frames, total - s->readFrame);
        memcpy(out, s->pcm->samples + 2 * s->readFrame, (size_t)n * 4);
        s->readFrame += n;
        out += 2 * n;
        frames -= n;
    }
    if (!s->loop && s->readFrame >= total) s->drained = true;
}

static void audioCallback(void *, Uint8 *bytes, int length) {
    const int frames = length / 4;
    const int64_t skip = pacedDriver ? paceDummyDevice(frames) : 0;
    const double now = platNowMs();
    PlatStream *ended = nullptr;
    {
        std::lock_guard<std::mutex> hold(streamLock);
        PlatStream *s = current;
        if (!s || !s->started) {
            memset(bytes, 0, (size_t)length);
            return;
        }
        if (skip > 0) skipInStream(s, skip);
        // The previous buffer has been heard; this one is heard from now on.
        s->anchorFrame = s->seekBase + s->emitted;
        s->anchorMs = now;
        if (s->drained && !s->endSent) {
            s->endSent = true;
            ended = s;
        }
        fillFromStream(s, (int16_t *)bytes, frames);
        s->emitted += frames;
    }
    if (outputMuted) memset(bytes, 0, (size_t)length);
    if (ended && ended->endCallback) ended->endCallback(ended, nullptr, 0, ended->endUserdata);
}

// --- device --------------------------------------------------------------

int platSoundInit(bool silent) {
    if (device) return PlatSoundOk;
    detail[0] = 0;
    // An override, so that SDL_AUDIODRIVER in the environment cannot undo it.
    if (silent)
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    else
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        snprintf(detail, sizeof detail, "SDL audio: %s", SDL_GetError());
        return PlatSoundNoDevice;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = platSoundRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = audioCallback;
    // No changes allowed: SDL converts to whatever the device wants.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) {
        snprintf(detail, sizeof detail, "SDL audio (%s): %s",
                 SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "no driver",
                 SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return PlatSoundNoDevice;
    }
    deviceFrames = have.samples;
    const char *driver = SDL_GetCurrentAudioDriver();
    pacedDriver = driver && !strcmp(driver, "dummy");
    snprintf(detail, sizeof detail, "SDL audio driver %s, %d frames a buffer",
             driver ? driver : "?", deviceFrames);
    return PlatSoundOk;
}

void platSoundClose() {
    if (current) platStreamClose(current);
    if (!device) return;
    SDL_CloseAudioDevice(device);
    device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// --- streams -------------------------------------------------------------

PlatStream *platStreamOpen(const PlatPcm *pcm, bool loop) {
    if (!device) {
        snprintf(detail, sizeof detail, "no output device open");
        return nullptr;
    }
    if (current) platStreamClose(current);
    PlatStream *s = (PlatStream *)calloc(1, sizeof(PlatStream));
    s->pcm = pcm;
    s->loop = loop;
    s->anchorMs = -1;
    s->lastOut = -1;
    std::lock_guard<std::mutex> hold(streamLock);
    current = s;
    return s;
}

void platStreamSetEndCallback(PlatStream *s, PlatStreamCallback callback, void *userdata) {
    std::lock_guard<std::mutex> hold(streamLock);
    s->endCallback = callback;
    s->endUserdata = userdata;
}

void platStreamStart(PlatStream *s) {
    const double now = platNowMs();
    {
        std::lock_guard<std::mutex> hold(streamLock);
        if (s->started) return;
        s->started = true;
        // The paced dummy device plays from this very moment; a sound card
        // from its first callback.
        s->anchorMs = pacedDriver ? now : -1;
        s->generation++;
    }
    paceRestartMs = now;
    SDL_PauseAudioDevice(device, 0);
}

void platStreamClose(PlatStream *s) {
    if (!s) return;
    // Waits for a running callback, which may be about to call the end
    // callback with this stream.
    if (device) SDL_LockAudioDevice(device);
    {
        std::lock_guard<std::mutex> hold(streamLock);
        if (current == s) current = nullptr;
    }
    if (device) {
        SDL_UnlockAudioDevice(device);
        SDL_PauseAudioDevice(device, 1);
    }
    free(s);
}

double platStreamLengthMs(const PlatStream *s) {
    return (double)s->pcm->frames * 1000.0 / platSoundRate;
}

void platStreamSetPositionMs(PlatStream *s, double ms) {
    const int64_t total = s->pcm->frames;
    int64_t frame = ms > 0 ? (int64_t)std::llround(ms * platSoundRate / 1000.0) : 0;
    if (frame >= total) frame = s->loop && total > 0 ? frame % total : total;
    std::lock_guard<std::mutex> hold(streamLock);
    s->readFrame = frame;
    s->seekBase = frame;
    s->emitted = 0;
    s->anchorFrame = frame;
    s->anchorMs = -1;
    s->drained = s->endSent = false;
    s->generation++;
}

// How fast the reader's estimate follows the device: slow enough to hide
// the jitter of callback times, fast enough to follow a device whose
// crystal is off by a fraction of a percent.
static const double smoothingMs = 200;

double platStreamPositionMs(PlatStream *s) {
    const double now = platNowMs();
    int64_t anchorFrame;
    double anchorMs;
    unsigned generation;
    {
        std::lock_guard<std::mutex> hold(streamLock);
        anchorFrame = s->anchorFrame;
        anchorMs = s->anchorMs;
        generation = s->generation;
    }
    if (generation != s->seenGeneration) {
        s->seenGeneration = generation;
        s->haveOffset = false;
        s->lastOut = -1;
    }
    const double frameMs = 1000.0 / platSoundRate;
    double out = (double)anchorFrame * frameMs;
    if (anchorMs >= 0) {
        // Past two buffers without a callback a sound card has stalled, and
        // what is heard stops there too. The paced dummy device never stalls.
        double stallMs = pacedDriver ? 1000.0 : 2.0 * deviceFrames * frameMs;
        double ahead = std::min(now - anchorMs, stallMs);
        double target = out + ahead - now;
        if (!s->haveOffset) {
            s->offsetMs = target;
            s->haveOffset = true;
        } else {
            double k = std::min(1.0, (now - s->lastReadMs) / smoothingMs);
            s->offsetMs += (target - s->offsetMs) * k;
        }
        out = now + s->offsetMs;
    }
    out = std::max(out, s->lastOut);
    s->lastOut = out;
    s->lastReadMs = now;

    const double length = platStreamLengthMs(s);
    if (length <= 0) return 0;
    return s->loop ? std::fmod(out, length) : std::min(out, length);
}
