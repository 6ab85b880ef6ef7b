#include "master.h"

#include <algorithm>
#include <deque>

namespace {

struct Biquad {
    double b0, b1, b2, a1, a2;
    double z1, z2;
};

inline double biquadRun(Biquad &f, double x) {
    double y = f.b0 * x + f.z1;
    f.z1 = f.b1 * x - f.a1 * y + f.z2;
    f.z2 = f.b2 * x - f.a2 * y;
    return y;
}

// The two K-weighting stages (high-shelf "head" filter, then the RLB
// high-pass) derived for our sample rate from their analogue prototypes.
void kWeighting(Biquad *shelf, Biquad *highPass) {
    double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    double k = std::tan(kPi * f0 / kRate);
    double vh = std::pow(10.0, gainDb / 20.0);
    double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / q + k * k;
    *shelf = {(vh + vb * k / q + k * k) / a0,
              2.0 * (k * k - vh) / a0,
              (vh - vb * k / q + k * k) / a0,
              2.0 * (k * k - 1.0) / a0,
              (1.0 - k / q + k * k) / a0,
              0.0,
              0.0};
    f0 = 38.13547087602444;
    q = 0.5003270373238773;
    k = std::tan(kPi * f0 / kRate);
    a0 = 1.0 + k / q + k * k;
    *highPass = {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0, 0.0, 0.0};
}

// Interpolation kernels for the three in-between phases of 4x oversampling:
// Hann-windowed sinc over 16 neighbours.
constexpr int kTaps = 16;
struct Kernels {
    float h[3][kTaps];
};

Kernels makeKernels() {
    Kernels k;
    for (int p = 1; p <= 3; p++) {
        double frac = p / 4.0;
        for (int t = 0; t < kTaps; t++) {
            double x = (t - (kTaps / 2 - 1)) - frac;  // neighbour offset from the point
            double sinc = std::sin(kPi * x) / (kPi * x);
            double w = 0.5 + 0.5 * std::cos(kPi * x / (kTaps / 2 + 1));
            k.h[p - 1][t] = (float)(sinc * w);
        }
    }
    return k;
}

// Per frame, the largest magnitude of the frame and of the three points
// between it and the next, on either channel.
void peakEnvelope(const Stereo &s, std::vector<float> &peak) {
    static const Kernels k = makeKernels();
    long n = (long)s.l.size();
    peak.assign(n, 0.0f);
    const std::vector<float> *ch[2] = {&s.l, &s.r};
    for (int c = 0; c < 2; c++) {
        const float *x = ch[c]->data();
        for (long i = 0; i < n; i++) {
            float m = std::fabs(x[i]);
            long first = i - (kTaps / 2 - 1);
            if (first >= 0 && first + kTaps <= n) {
                for (int p = 0; p < 3; p++) {
                    float acc = 0.0f;
                    for (int t = 0; t < kTaps; t++) acc += k.h[p][t] * x[first + t];
                    m = std::max(m, std::fabs(acc));
                }
            }
            peak[i] = std::max(peak[i], m);
        }
    }
}

}  // namespace

double loudnessIntegrated(const Stereo &s) {
    const long hop = kRate / 10;  // 100 ms
    long frames = (long)s.l.size();
    long hops = frames / hop;
    std::vector<double> hopEnergy(hops, 0.0);
    const std::vector<float> *ch[2] = {&s.l, &s.r};
    for (int c = 0; c < 2; c++) {
        Biquad shelf, highPass;
        kWeighting(&shelf, &highPass);
        for (long h = 0; h < hops; h++) {
            double sum = 0.0;
            for (long i = h * hop; i < (h + 1) * hop; i++) {
                double y = biquadRun(highPass, biquadRun(shelf, (*ch[c])[i]));
                sum += y * y;
            }
            hopEnergy[h] += sum / hop;
        }
    }
    std::vector<double> blocks;
    for (long h = 0; h + 4 <= hops; h++)
        blocks.push_back(0.25 *
                         (hopEnergy[h] + hopEnergy[h + 1] + hopEnergy[h + 2] + hopEnergy[h + 3]));
    auto lufs = [](double e) { return -0.691 + 10.0 * std::log10(std::max(e, 1e-30)); };
    double sum = 0.0;
    long count = 0;
    for (double e : blocks)
        if (lufs(e) > -70.0) {
            sum += e;
            count++;
        }
    if (count == 0) return -100.0;
    double relativeGate = lufs(sum / count) - 10.0;
    sum = 0.0;
    count = 0;
    for (double e : blocks)
        if (lufs(e) > -70.0 && lufs(e) > relativeGate) {
            sum += e;
            count++;
        }
    return count ? lufs(sum / count) : -100.0;
}

float truePeak(const Stereo &s) {
    std::vector<float> peak;
    peakEnvelope(s, peak);
    float m = 0.0f;
    for (float p : peak) m = std::max(m, p);
    return m;
}

void limiterProcess(Stereo &s, float ceiling, float releaseSeconds) {
    std::vector<float> peak;
    peakEnvelope(s, peak);
    long n = (long)peak.size();
    const long radius = kRate * 2 / 1000;  // 2 ms look-ahead and look-behind
    std::vector<float> &req = peak;        // reused in place: wanted gain per frame
    for (long i = 0; i < n; i++) req[i] = peak[i] > ceiling ? ceiling / peak[i] : 1.0f;

    // Minimum over a centred window: every frame within `radius` of a peak
    // already has that peak's gain or less.
    std::vector<float> held(n);
    std::deque<long> window;
    for (long i = 0; i < n + radius; i++) {
        if (i < n) {
            while (!window.empty() && req[window.back()] >= req[i]) window.pop_back();
            window.push_back(i);
        }
        long centre = i - radius;
        if (centre < 0) continue;
        while (window.front() < centre - radius) window.pop_front();
        held[centre] = req[window.front()];
    }
    // Box average over the same radius: a smooth ramp that still never
    // exceeds the wanted gain at any frame (all averaged values are <= it).
    std::vector<float> smooth(n);
    auto at = [&](long j) { return (double)held[std::clamp(j, 0L, n - 1)]; };
    double sum = 0.0;
    for (long j = -radius; j <= radius; j++) sum += at(j);
    for (long i = 0; i < n; i++) {
        smooth[i] = (float)(sum / (2 * radius + 1));
        sum += at(i + radius + 1) - at(i - radius);
    }
    float coef = std::exp(-1.0f / (releaseSeconds * kRate));
    float g = 1.0f;
    for (long i = 0; i < n; i++) {
        g = 1.0f - (1.0f - g) * coef;
        g = std::min(g, smooth[i]);
        s.l[i] *= g;
        s.r[i] *= g;
    }
}
