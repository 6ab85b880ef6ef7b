// The score as data: figures (clips), the sections that loop them, one-shot
// cues, and the channel settings of each instrument. Times are in patterns
// (16 beats, the demo's time unit); one bar is 0.25 pattern.
#pragma once
#include "mix_bus.h"

enum Instrument {
    InstKick,
    InstSnare,
    InstClap,
    InstHat,
    InstRide,
    InstCrash,
    InstTom,
    InstBass,
    InstPad,
    InstLead,
    InstPluck,
    InstBell,
    InstStab,
    InstRiser,
    InstImpact,
    InstSwell,
    InstWind,
    InstSubDrop,
    InstCount
};

// A looped figure. `steps` is read one step of `stepBeats` at a time.
// Drum figures: one character per step: '.' rest, 'o' ghost, 'x' hit,
// 'X' accent. Note figures: whitespace-separated tokens, one per step: a
// note ("D2", "Bb3", "F#4"), a chord joined by '+' ("D3+F3+A3"), '-' to
// hold the previous note, '.' for a rest; a '^' before a note accents it.
// In both, '|' marks bar lines for the reader and is skipped.
struct Clip {
    const char *name;
    double stepBeats;
    const char *steps;
};

// One instrument looping one clip through a section; `level` scales the
// velocity, tone moves linearly from toneFrom to toneTo across the section.
struct Lane {
    Instrument instrument;
    const char *clip;
    float level;
    float toneFrom, toneTo;
};

constexpr int kMaxLanes = 12;

struct Section {
    double from, to;  // patterns
    const char *name;
    Lane lanes[kMaxLanes];  // unused entries have clip == nullptr
};

// A one-shot gesture: risers and swells end at at + lengthBeats (they lead
// into a cut); everything else starts at `at`.
struct Cue {
    double at;  // patterns
    Instrument instrument;
    double lengthBeats;
    const char *note;
    float level;
    float tone;
};

// Channel strip of one instrument: level, pan, sends, side-chain depth.
struct Channel {
    Instrument instrument;
    Send send;
};

extern const Clip kClips[];
extern const int kClipCount;
extern const Section kSections[];
extern const int kSectionCount;
extern const Cue kCues[];
extern const int kCueCount;
extern const Channel kChannels[InstCount];

const Clip *findClip(const char *name);
