// From the three buses to the finished stereo master: send effects, summing,
// clean edges, loudness normalisation and true-peak limiting.
#pragma once
#include "mix_bus.h"

struct MasterReport {
    double loudnessLufs;  // integrated, of the limited master
    float truePeakDb;     // estimated (4x oversampled), of the limited master
    float gainDb;         // make-up gain applied before the limiter
};

// Target loudness and the limiter's ceiling. The ceiling leaves room for the
// overshoot that MP3 encoding adds to the peaks.
constexpr double kTargetLufs = -13.5;
constexpr float kCeilingDb = -2.3f;
// Silence kept at the very start and end of the track.
constexpr double kLeadInSeconds = 0.06;
constexpr double kTailSeconds = 0.5;

// Consumes the buses (their memory is released) and fills `master`.
void mixdown(MixBus &bus, Stereo *master, MasterReport *report);
