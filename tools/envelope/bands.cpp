#include "bands.h"

#include <algorithm>
#include <cmath>

// Bin ranges of the four bands (43.07 Hz a bin): kick and bass up to 172 Hz,
// low-mid to 690 Hz, high-mid to 4 kHz, everything above.
static const int bandFirst[syncChannels] = {1, 5, 17, 94};
static const int bandLast[syncChannels] = {4, 16, 93, platSpectrumBins - 1};

// Release time of the follower: an onset shows at once and fades within a
// few rows, like a level meter.
static const double releaseMs = 150;

std::vector<EnvelopeRow> bandLevels(const PlatPcm &pcm, int rows) {
    const int64_t rowFrames = (int64_t)(platSoundRate * syncRowMs / 1000.0);
    const float decay = (float)std::exp(-syncRowMs / releaseMs);
    std::vector<EnvelopeRow> out((size_t)rows);
    EnvelopeRow held{};
    float bins[platSpectrumBins];
    for (int r = 0; r < rows; r++) {
        const int64_t centre = r * rowFrames;
        EnvelopeRow level{};
        if (centre < pcm.frames) {
            // Three windows a quarter row apart cover the whole row.
            double power[syncChannels] = {};
            for (int w = -1; w <= 1; w++) {
                platSoundSpectrum(&pcm, centre + w * rowFrames / 4 + platSpectrumWindow / 2, bins);
                for (int c = 0; c < syncChannels; c++)
                    for (int k = bandFirst[c]; k <= bandLast[c]; k++) power[c] += bins[k] * bins[k];
            }
            for (int c = 0; c < syncChannels; c++) level.v[c] = (float)std::sqrt(power[c] / 3);
        }
        for (int c = 0; c < syncChannels; c++) {
            held.v[c] = std::max(level.v[c], held.v[c] * decay);
            out[(size_t)r].v[c] = centre < pcm.frames ? held.v[c] : 0.0f;
        }
    }
    // A light three-row smoothing takes the corners off the onsets.
    std::vector<EnvelopeRow> smooth = out;
    for (int r = 1; r + 1 < rows; r++)
        for (int c = 0; c < syncChannels; c++)
            smooth[(size_t)r].v[c] = 0.25f * out[(size_t)r - 1].v[c] + 0.5f * out[(size_t)r].v[c] +
                                     0.25f * out[(size_t)r + 1].v[c];
    return smooth;
}

static double peakToMean(const std::vector<EnvelopeRow> &rows, int c, double power) {
    double sum = 0, peak = 0;
    for (const EnvelopeRow &row : rows) {
        double v = std::pow((double)row.v[c], power);
        sum += v;
        peak = std::max(peak, v);
    }
    return sum > 0 ? peak * rows.size() / sum : 0;
}

double shapeChannel(std::vector<EnvelopeRow> &rows, int c, double peakRatio, double mean) {
    // The ratio grows with the power (power-mean inequality): bisect.
    double lo = 0.1, hi = 6.0;
    for (int i = 0; i < 60; i++) {
        double mid = 0.5 * (lo + hi);
        (peakToMean(rows, c, mid) < peakRatio ? lo : hi) = mid;
    }
    const double power = 0.5 * (lo + hi);
    double sum = 0;
    for (EnvelopeRow &row : rows) {
        row.v[c] = (float)std::pow((double)row.v[c], power);
        sum += row.v[c];
    }
    if (sum > 0)
        for (EnvelopeRow &row : rows) row.v[c] = (float)(row.v[c] * mean * rows.size() / sum);
    return power;
}
