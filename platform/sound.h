// Sound layer: MP3 decoding (libmpg123 and its resampler, libsyn123),
// playback on SDL2 audio and the spectrum (FFTW). Everything the music code
// needs from a sound library:
//
//   platSoundCheckVersions   runtime libraries new enough?
//   platSoundInit            open the output device (44100 Hz stereo)
//   platSoundDecode          whole MP3 in memory -> 16-bit stereo PCM at 44.1 kHz
//   platStreamOpen/Start     play decoded PCM, looping or not
//   platStreamPositionMs     position of the sample being heard now
//   platStreamSetPositionMs  seek
//   platSoundMute            silence all output; the position keeps running
//   platSoundSpectrum        512 magnitude bins around any sample
//   platSoundClose           stop and release the device
//
// All calls are made from the main thread, except the end callback, which
// runs on the audio thread.
#pragma once
#include <cstddef>
#include <cstdint>

// Result codes; the music code turns them into its error texts.
enum PlatSoundCode {
    PlatSoundOk = 0,
    PlatSoundNoInit = 2,    // a stream was asked for before platSoundInit
    PlatSoundNoDevice = 3,  // no audio output could be opened
    PlatSoundPlayFailed = 5,
    PlatSoundBadFormat = 10,  // not an MP3 (no frame could be decoded)
    PlatSoundNoMemory = 12,
    PlatSoundBadParameter = 14,
};

const int platSoundRate = 44100;  // frames per second of all PCM and output
const int platSpectrumBins = 512;
const int platSpectrumWindow = 1024;

// Decoded sound: interleaved stereo 16-bit frames at platSoundRate.
struct PlatPcm {
    int16_t *samples;  // 2 * frames values
    int64_t frames;
};

// True when the runtime SDL2 and libmpg123 are at least the versions this
// build was compiled against; otherwise fills `message` with what was found
// and what is needed.
bool platSoundCheckVersions(char *message, size_t size);

// Opens the audio output. `silent` plays through SDL's dummy driver (no
// device needed, real-time pace). Returns PlatSoundOk or PlatSoundNoDevice;
// platSoundDetail() then says why.
int platSoundInit(bool silent);
const char *platSoundDetail();
// Closes any stream and the output device.
void platSoundClose();

// What decoding passed over: stretches of damaged data between good frames.
// Tags between frames are no damage, and junk after the last frame (a stray
// tag, a cut-off frame) is not counted.
struct PlatDecodeNotes {
    int damagedStretches;     // 0: the stream was whole
    int64_t firstDamageByte;  // file offset where the first stretch starts
    double firstDamageMs;     // where in the decoded sound it was passed over
    int64_t skippedBytes;     // all stretches together
};

// Decodes a whole MPEG audio file (layer I, II or III, any standard rate,
// mono or stereo) held in memory; gapless: as many frames as the encoder was
// given. Everything is converted to platSoundRate stereo, so frame counts
// are real time. Damaged stretches are passed over the way players do (the
// decoder searches for the next good frame) and described in *notes (may
// be null). The PCM grows as decoding proceeds; no length claimed by the
// stream sizes it. Returns PlatSoundOk, PlatSoundBadFormat (no frame could
// be decoded: not MPEG audio) or PlatSoundNoMemory. The caller owns
// out->samples (free with platSoundFreePcm).
int platSoundDecode(const unsigned char *data, size_t size, PlatPcm *out,
                    PlatDecodeNotes *notes = nullptr);
void platSoundFreePcm(PlatPcm *pcm);

struct PlatStream;
// Called once on the audio thread when a non-looping stream has been heard to
// its end, with a null buffer. The result is ignored.
typedef int (*PlatStreamCallback)(PlatStream *stream, void *buffer, int length, void *userdata);

// Opens a stream over `pcm` (which must outlive it), paused at position 0.
// Only one stream plays at a time: opening a second closes the first.
// Returns null without platSoundInit (platSoundDetail says so).
PlatStream *platStreamOpen(const PlatPcm *pcm, bool loop);
void platStreamSetEndCallback(PlatStream *stream, PlatStreamCallback callback, void *userdata);
// Releases the pause: playback starts with the next device buffer.
void platStreamStart(PlatStream *stream);
void platStreamClose(PlatStream *stream);

// Milliseconds of the sample being heard now. Between device buffers it
// advances with the monotonic clock, so successive reads rise smoothly; it
// never goes backwards except after a seek or when a looping stream wraps
// to 0. A finished stream stays at its length.
double platStreamPositionMs(PlatStream *stream);
// Plays from `ms` on (negative: from 0; past the end: the end).
void platStreamSetPositionMs(PlatStream *stream, double ms);
double platStreamLengthMs(const PlatStream *stream);

// Silences all output; streams and their positions go on.
void platSoundMute(bool on);

// Magnitude spectrum of the 1024 frames before `endFrame` (the ones just
// heard when endFrame is the position), Hann-windowed, as a mono mix; frames
// outside the PCM count as silence. Bins 0 .. 511 from 0 Hz towards the
// Nyquist frequency, a full-scale sine reading about 1.0 in its bin,
// clamped to 0..1.
void platSoundSpectrum(const PlatPcm *pcm, int64_t endFrame, float out[platSpectrumBins]);
