// Send effects and master processing, each run once over a whole buffer.
#pragma once
#include "dsp.h"

// Schroeder-Moorer hall: eight damped combs and four all-passes per side,
// with slightly different lengths left and right for width. The send is
// replaced by the wet signal.
void reverbProcess(Stereo &send, float roomSize, float damping);

// Ping-pong delay with a low-passed feedback path; `send` is replaced by the
// wet signal. Times in seconds.
void delayProcess(Stereo &send, float seconds, float feedback, float toneHz);

// Second-order high-pass (removes DC and sub-sonic rumble) in place.
void highPassProcess(Stereo &s, float cutoffHz);
