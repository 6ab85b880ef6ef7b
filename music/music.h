// The music stream and the demo clock. DemoTime counts patterns of 16 beats
// since the start of the track; at 146 beats per minute a pattern lasts
// about 6.575 s.
#pragma once
#include <cstdint>

struct PlatStream;

// How the clock runs. Owner: the shell, which sets it from its options
// before moskMusicPlay; moskTestResetMusic puts it back.
struct MusicClockOptions {
    // > 0: the clock advances 1/fixedFps s per presented frame, and
    // nothing plays (--fixed-fps, still pictures, captures).
    double fixedFps = 0;
    // Play on SDL's dummy audio driver: no device needed (--no-sound).
    bool silent = false;
};
extern MusicClockOptions musicClockOptions;

// Process-wide state of the music stream (music/music.cpp). Set by
// moskMusicPlay when the music starts, released by moskMusicClose at
// shutdown; moskTestResetMusic closes the stream and puts every word back.
//
// Tempo in beats per minute, set when the music starts.
extern float bpm;
// Frozen clock value; 0 means the clock runs. Written by the Pause key.
extern float pauseTime;
// The playing stream (null before moskMusicPlay and after moskMusicClose).
extern PlatStream *musicStream;
// -1 until the stream plays; a second moskMusicPlay then does nothing.
extern int musicChannel;
// The newest spectrum (moskAnalyzeAudio, once a frame): 512 magnitudes 0..1
// from 0 Hz upwards, never null; all zero until the first analysis.
extern const float *spectrum;

// Checks the sound libraries and opens the output device (none with
// --fixed-fps; the dummy driver with --no-sound). Fatal on failure.
void moskSoundInit(float tempo);
// Starts the track: reads and decodes it, loads its sync envelope (the file
// beside it with the extension .sync) and starts playback. Fatal when any
// of them is missing or unusable.
void moskMusicPlay(const char *path, float tempo, int loop);
// DemoTime of what is heard now. While frozen, waits 100 ms, puts the
// stream back to pauseTime and returns it.
float moskMusicTime();
// Plays from DemoTime t (negative: from the start).
void moskMusicSeek(float t);
// DemoTime at the end of the decoded track (0 before moskMusicPlay).
float moskMusicEnd();
void moskMusicClose();
// Stream end notification (audio thread): a null buffer means the end of a
// non-looping stream and asks the main loop to quit. Returns 1.
int moskStreamEnd(PlatStream *stream, void *buffer, int length, void *userdata);
// Text of a sound error code (0..18; anything else "Unknown error").
const char *moskSoundErrorText(int code);
// Takes the spectrum of the samples being heard now into `spectrum`.
void moskAnalyzeAudio();

// ---- Internals: for the shell, the tools and the tests; a scene calls none ----
// Silences the output; the clock goes on.
void moskMusicMute(int on);
// The stream position a seek to DemoTime t asks for: whole milliseconds,
// truncated toward zero.
double moskMusicMs(float t);
// Plays from `ms` (negative: from the start); moskMusicSeek in milliseconds.
void moskMusicSeekMs(double ms);
// Fixed-rate clock only: the next frame presented is frame `frame` of a run
// that started at startMs, so its time is startMs + frame / rate, computed
// as that run's clock computes it (to the bit).
void moskMusicSeekFrame(double startMs, long frame);
// Length of the decoded track in milliseconds (0 before moskMusicPlay).
double moskMusicLengthMs();
// Copies `count` stereo frames of the decoded track, from frame `first`
// on, into out (2 * count values); frames outside the track are silence.
void moskMusicSamples(int64_t first, int64_t count, int16_t *out);

// ---- Test hooks: only for the tests ----
// Closes the stream and puts the state above back to its start value.
void moskTestResetMusic();
