// The music stream and the demo clock: the stream's heard position is the
// master clock of the production. With --fixed-fps the clock is instead a
// function of the number of presented frames, and nothing plays.
#include "music/music.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/files.h"
#include "base/report.h"
#include "base/runstate.h"
#include "music/sync.h"
#include "platform/platform.h"
#include "platform/sound.h"

MusicClockOptions musicClockOptions;
float bpm;
float pauseTime;
PlatStream *musicStream;
int musicChannel = -1;

static float spectrumBins[platSpectrumBins];
const float *spectrum = spectrumBins;

// The whole track, decoded once at the start; the file's bytes are freed
// once decoded.
static PlatPcm musicPcm;
static bool musicLoop;

// The frame-count clock of --fixed-fps: position = baseMs + frames since
// baseFrame / rate.
static bool fixedClock;
static long fixedBaseFrame;
static double fixedBaseMs;
// Set when the fixed clock first reaches the end, so that later reads of the position do not ask
// to quit again; a seek clears it.
static bool fixedEnded;

static double lengthMs() { return (double)musicPcm.frames * 1000.0 / platSoundRate; }

// With fixedBaseMs 1000, 45 frames presented since the base and a rate of 30, the result is 1000 +
// 45 * 1000 / 30 = 2500 ms. A looping track wraps at its length; otherwise the clock stops there.
static double fixedPositionMs() {
    double ms = fixedBaseMs +
                (double)(framesPresented - fixedBaseFrame) * 1000.0 / musicClockOptions.fixedFps;
    const double length = lengthMs();
    // Without a decoded track the clock stays at 0: fmod by zero would give NaN, and the end test
    // below would ask to quit at once.
    if (length <= 0) return 0;
    if (musicLoop) return std::fmod(ms, length);
    if (ms >= length) {
        ms = length;
        if (!fixedEnded) {
            fixedEnded = true;
            // No stream plays under this clock, so the end is reported here, with the null buffer
            // that moskStreamEnd takes as the end.
            moskStreamEnd(nullptr, nullptr, 0, nullptr);
        }
    }
    return ms;
}

static double positionMs() {
    if (fixedClock) return fixedPositionMs();
    return musicStream ? platStreamPositionMs(musicStream) : 0;
}

// A seek on the fixed clock makes the current frame the new base, with the position held between 0
// and the track's length.
static void setPositionMs(double ms) {
    if (fixedClock) {
        fixedBaseFrame = framesPresented;
        fixedBaseMs = ms < 0 ? 0 : std::fmin(ms, lengthMs());
        fixedEnded = false;
    } else if (musicStream) {
        platStreamSetPositionMs(musicStream, ms);
    }
}

// The stream position in whole milliseconds for DemoTime t: the inverse of
// the clock, truncated toward zero.
static double demoTimeToMs(float t) { return std::trunc(16.0 * t / bpm * 60000.0); }

int moskStreamEnd(PlatStream *, void *buffer, int, void *) {
    if (!buffer) quitRequested++;
    return 1;
}

void moskSoundInit(float tempo) {
    bpm = tempo;
    char found[256];
    if (!platSoundCheckVersions(found, sizeof found))
        moskFatalf("Wrong sound library version! %s.", found);
    // The version check and bpm come before this return because the fixed clock needs the tempo
    // too, though it opens no device.
    if (musicClockOptions.fixedFps > 0) return;
    int code = platSoundInit(musicClockOptions.silent);
    if (code != PlatSoundOk) {
        // Copied before the close, so the message does not depend on what closing does to the
        // library's own error text.
        std::string why = platSoundDetail();
        platSoundClose();
        moskFatalf("%s (%s) No audio device? Run with --no-sound to play without one.",
                   moskSoundErrorText(code), why.c_str());
    }
}

// "data/veruvad.mp3" -> "data/veruvad.sync".
static std::string syncPathFor(const char *path) {
    std::string p = path;
    // A dot counts as the start of an extension when no slash follows it: "a.b/track" becomes
    // "a.b/track.sync", not "a.sync".
    size_t dot = p.rfind('.');
    if (dot != std::string::npos && p.find('/', dot) == std::string::npos) p.erase(dot);
    return p + ".sync";
}

// One line, so that a damaged track is known about but still plays.
static void noteDamage(const char *path, const PlatDecodeNotes &notes) {
    // 65250 ms gives 1 minute and 5.25 seconds, printed as 1:05.250.
    int minutes = (int)(notes.firstDamageMs / 60000.0);
    double seconds = notes.firstDamageMs / 1000.0 - minutes * 60.0;
    if (notes.damagedStretches == 1)
        moskNotef("%s: damaged data passed over at %d:%06.3f of the music (%lld bytes from byte "
                  "%lld); the rest plays",
                  path, minutes, seconds, (long long)notes.skippedBytes,
                  (long long)notes.firstDamageByte);
    else
        moskNotef("%s: %d stretches of damaged data passed over (%lld bytes), the first at "
                  "%d:%06.3f of the music (byte %lld); the rest plays",
                  path, notes.damagedStretches, (long long)notes.skippedBytes, minutes, seconds,
                  (long long)notes.firstDamageByte);
}

void moskMusicPlay(const char *path, float tempo, int loop) {
    // Once the music has started, a further call changes the tempo and ignores path and loop.
    if (musicChannel >= 0) {
        bpm = tempo;
        return;
    }
    moskSoundInit(tempo);
    unsigned char *file = moskReadFile(path);
    long size = moskFileSize(path);
    PlatDecodeNotes notes;
    int code = platSoundDecode(file, (size_t)size, &musicPcm, &notes);
    free(file);
    if (code != PlatSoundOk)
        moskFatalf("%s: %s%s", path, moskSoundErrorText(code),
                   size == 0 ? " (the file is empty)" : "");
    if (notes.damagedStretches > 0) noteDamage(path, notes);
    // Loaded before the stream opens, so that the envelope is in place when playback begins.
    moskLoadSyncEnvelope(syncPathFor(path).c_str(), tempo);

    musicLoop = loop != 0;
    fixedClock = musicClockOptions.fixedFps > 0;
    if (fixedClock) {
        fixedBaseFrame = framesPresented;
        fixedBaseMs = 0;
        fixedEnded = false;
    } else {
        musicStream = platStreamOpen(&musicPcm, musicLoop);
        if (!musicStream) moskFatalf("%s: %s", path, moskSoundErrorText(PlatSoundNoInit));
        platStreamSetEndCallback(musicStream, moskStreamEnd, nullptr);
        // Opened paused and released here, so playback begins now.
        platStreamStart(musicStream);
    }
    // Set under the fixed clock as well, where musicStream stays null; this is what marks the
    // music as started.
    musicChannel = 0;
    moskAnalyzeAudio();
}

float moskMusicTime() {
    // The sleep keeps a frozen main loop from spinning. Setting the position on each call holds
    // the stream in place and, on the fixed clock, keeps frames presented during the pause from
    // counting.
    if (pauseTime != 0.0f) {
        platSleepMs(100);
        setPositionMs(demoTimeToMs(pauseTime));
        return pauseTime;
    }
    // Milliseconds to minutes, to beats, to patterns of 16 beats (0.0625 is 1/16): at 146 beats
    // per minute, 60000 ms gives 9.125.
    return (float)(positionMs() / 60000.0 * bpm * 0.0625);
}

void moskMusicSeek(float t) { setPositionMs(demoTimeToMs(t)); }

double moskMusicMs(float t) { return demoTimeToMs(t); }

void moskMusicSeekMs(double ms) { setPositionMs(ms); }

void moskMusicSeekFrame(double startMs, long frame) {
    setPositionMs(startMs);
    // Moves the base frame back instead of adding the time to fixedBaseMs, so fixedPositionMs does
    // the same arithmetic as in an unbroken run. Call it after moskMusicPlay, which resets the
    // base.
    fixedBaseFrame = framesPresented - frame;
}

double moskMusicLengthMs() { return lengthMs(); }

void moskMusicSamples(int64_t first, int64_t count, int16_t *out) {
    for (int64_t i = 0; i < count; i++) {
        // first may be negative: first -1 with count 2 gives one silent frame, then frame 0 of the
        // track.
        const int64_t f = first + i;
        const bool inside = f >= 0 && f < musicPcm.frames;
        out[2 * i] = inside ? musicPcm.samples[2 * f] : 0;
        out[2 * i + 1] = inside ? musicPcm.samples[2 * f + 1] : 0;
    }
}

float moskMusicEnd() { return (float)(lengthMs() / 60000.0 * bpm * 0.0625); }

void moskMusicMute(int on) { platSoundMute(on != 0); }

void moskMusicClose() {
    // The stream was opened on musicPcm, so it is closed before the samples are freed.
    if (musicStream) platStreamClose(musicStream);
    musicStream = nullptr;
    platSoundClose();
    platSoundFreePcm(&musicPcm);
    fixedClock = false;
    musicChannel = -1;
}

void moskTestResetMusic() {
    moskMusicClose();
    musicClockOptions = MusicClockOptions();
    bpm = 0;
    pauseTime = 0;
    for (float &bin : spectrumBins) bin = 0;
}

void moskAnalyzeAudio() {
    // Rounded to the nearest frame; at the end of a track that does not loop, the fixed clock
    // gives musicPcm.frames, one past the last frame.
    int64_t frame = (int64_t)std::llround(positionMs() * platSoundRate / 1000.0);
    platSoundSpectrum(&musicPcm, frame, spectrumBins);
}
