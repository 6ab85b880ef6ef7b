// Magnitude spectrum of decoded PCM with FFTW (single precision).
#include <fftw3.h>

#include <cmath>

#include "platform/sound.h"

static fftwf_plan plan;
static float *input;
static fftwf_complex *output;
static float window[platSpectrumWindow];
static float scale;

static void makePlan() {
    input = fftwf_alloc_real(platSpectrumWindow);
    // A real input of N samples has N / 2 + 1 distinct bins; platSpectrumBins must not exceed
    // that.
    output = fftwf_alloc_complex(platSpectrumWindow / 2 + 1);
    plan = fftwf_plan_dft_r2c_1d(platSpectrumWindow, input, output, FFTW_ESTIMATE);
    double sum = 0;
    for (int n = 0; n < platSpectrumWindow; n++) {
        // A Hann window, which sums to half its length. For 1024 samples the sum is 512 and scale
        // 1/256, so a full-scale sine gives 256 / 256 = 1.
        window[n] = (float)(0.5 - 0.5 * std::cos(2.0 * M_PI * n / platSpectrumWindow));
        sum += window[n];
    }
    // A sine of amplitude A centred on a bin gives A * sum / 2 there.
    scale = (float)(2.0 / sum);
}

void platSoundSpectrum(const PlatPcm *pcm, int64_t endFrame, float out[platSpectrumBins]) {
    if (!plan) makePlan();
    const int64_t start = endFrame - platSpectrumWindow;
    const int64_t total = pcm && pcm->samples ? pcm->frames : 0;
    for (int n = 0; n < platSpectrumWindow; n++) {
        int64_t f = start + n;
        float mono = 0;
        // Frames before the start or past the end count as silence, as does a null pcm. Two
        // channels at 16384 average to 0.5.
        if (f >= 0 && f < total)
            mono =
                ((float)pcm->samples[2 * f] + (float)pcm->samples[2 * f + 1]) * (0.5f / 32768.0f);
        input[n] = mono * window[n];
    }
    fftwf_execute(plan);
    for (int k = 0; k < platSpectrumBins; k++) {
        float m = std::hypot(output[k][0], output[k][1]) * scale;
        out[k] = m < 0 ? 0 : m > 1 ? 1 : m;
    }
}
