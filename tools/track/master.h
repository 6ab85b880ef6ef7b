// Master bus measurement and limiting: what keeps the track within its
// loudness and true-peak targets.
#pragma once
#include "dsp.h"

// Integrated loudness in LUFS (ITU-R BS.1770: K-weighting, 400 ms blocks
// with 75 % overlap, absolute and relative gates).
double loudnessIntegrated(const Stereo &s);

// Highest sample magnitude after 4x oversampling (an estimate of the true
// peak), linear.
float truePeak(const Stereo &s);

// Look-ahead peak limiter on the 4x-oversampled peak: the output's estimated
// true peak stays at or below `ceiling` (linear). Gain falls smoothly before
// each peak and recovers with `releaseSeconds`.
void limiterProcess(Stereo &s, float ceiling, float releaseSeconds);
