// Loudness envelopes of decoded music, for the sync envelope table.
#pragma once
#include <vector>

#include "music/sync.h"
#include "platform/sound.h"

struct EnvelopeRow {
    float v[syncChannels];
};

// Raw level of each band (low, low-mid, high-mid, high) at every 40 ms row:
// the root of the band's spectral power around the row, followed with an
// instant attack and a short release so that the curve is smooth. Rows past
// the end of the music are zero.
std::vector<EnvelopeRow> bandLevels(const PlatPcm &pcm, int rows);

// Raises channel c to the power that brings its peak-to-mean ratio nearest
// to peakRatio, then scales it to the given mean. Returns the power used.
double shapeChannel(std::vector<EnvelopeRow> &rows, int c, double peakRatio, double mean);
