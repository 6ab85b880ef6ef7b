// The music track and its sync envelope, as the build made them: the track
// decodes through our sound layer to the full length without clipping, and
// the envelope has the statistics the director's constants were tuned for,
// so that its music-driven switches fire where the arrangement puts accents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/files.h"
#include "music/sync.h"
#include "platform/sound.h"

namespace {

const char *trackPath = "data/veruvad.mp3";
const char *tablePath = "data/veruvad.sync";

bool fileExists(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// DemoTime of an envelope row: 146 beats a minute, 16 beats a pattern.
double rowDemoTime(int row) { return row * syncRowMs / 60000.0 * 146.0 / 16.0; }

// The overlay layer's threshold on channel 1 in the final variant.
double layerThreshold(double t) { return 1.65 + 0.0875 * (t - 31.5); }

double syncValueAt(int row) {
    const float *c = syncEnvelope[row];
    return c[0] - c[1] + c[3] * c[2];
}

// Rows in the open window (from, to) where `above` turns true, i.e. the
// separate times a switch fires.
template <typename Above> std::vector<double> risingEdges(double from, double to, Above above) {
    std::vector<double> at;
    bool was = false;
    for (int r = 0; r < syncRowCount; r++) {
        double t = rowDemoTime(r);
        if (t <= from || t >= to) {
            was = false;
            continue;
        }
        bool is = above(r, t);
        if (is && !was) at.push_back(t);
        was = is;
    }
    return at;
}

std::string joinTimes(const std::vector<double> &times) {
    std::string s;
    char buf[32];
    for (double t : times) {
        std::snprintf(buf, sizeof buf, " %.2f", t);
        s += buf;
    }
    return s;
}

}  // namespace

// The track decoded once for all its checks.
class TrackAudio : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!fileExists(trackPath)) return;
        unsigned char *file = moskReadFile(trackPath);
        fileBytes = moskFileSize(trackPath);
        decodeCode = platSoundDecode(file, (size_t)fileBytes, &pcm);
        free(file);
    }
    static void TearDownTestSuite() { platSoundFreePcm(&pcm); }
    void SetUp() override {
        ASSERT_TRUE(fileExists(trackPath))
            << trackPath << " is missing: the build's data target makes it";
        ASSERT_EQ(decodeCode, PlatSoundOk) << trackPath << " does not decode";
    }
    static float sample(int64_t frame, int ch) {
        return pcm.samples[2 * frame + ch] * (1.0f / 32768.0f);
    }

    static PlatPcm pcm;
    static long fileBytes;
    static int decodeCode;
};
PlatPcm TrackAudio::pcm = {};
long TrackAudio::fileBytes = 0;
int TrackAudio::decodeCode = -1;

TEST_F(TrackAudio, DecodesToTheFullLengthWithoutClippingAndStartsAndEndsInSilence) {
    double seconds = (double)pcm.frames / platSoundRate;
    int peak = 0;
    long fullScale = 0;
    for (int64_t i = 0; i < 2 * pcm.frames; i++) {
        int v = std::abs((int)pcm.samples[i]);
        peak = std::max(peak, v);
        if (v >= 32767) fullScale++;
    }
    // The first and last 40 ms (one envelope row) hold nothing audible.
    int edgePeak = 0;
    int64_t edge = platSoundRate * 40 / 1000;
    for (int64_t f = 0; f < edge; f++)
        for (int ch = 0; ch < 2; ch++) {
            edgePeak = std::max(edgePeak, std::abs((int)pcm.samples[2 * f + ch]));
            edgePeak =
                std::max(edgePeak, std::abs((int)pcm.samples[2 * (pcm.frames - 1 - f) + ch]));
        }
    std::printf("track: %ld bytes, %.3f s decoded, sample peak %.2f dBFS, %ld full-scale samples, "
                "edge peak %d\n",
                fileBytes, seconds, 20.0 * std::log10(std::max(peak, 1) / 32768.0), fullScale,
                edgePeak);
    EXPECT_NEAR(seconds, 322.0, 2.0);
    EXPECT_EQ(fullScale, 0) << "samples at full scale: the mix clips";
    EXPECT_LE(edgePeak, 4) << "the track must start and end in silence";
}

// Integrated loudness after ITU-R BS.1770 (K-weighting, 400 ms blocks every
// 100 ms, absolute gate -70 LUFS, relative gate -10 LU), and the true peak
// from 4x oversampling, measured here independently of the renderer.
TEST_F(TrackAudio, LoudnessAndTruePeakWithinTheMixTargets) {
    struct Biquad {
        double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
        double run(double x) {
            double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };
    const double rate = platSoundRate;
    double k = std::tan(M_PI * 1681.974450955533 / rate), q = 0.7071752369554196;
    double vh = std::pow(10.0, 3.999843853973347 / 20.0), vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / q + k * k;
    const Biquad shelf = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0,
                          (vh - vb * k / q + k * k) / a0, 2.0 * (k * k - 1.0) / a0,
                          (1.0 - k / q + k * k) / a0};
    k = std::tan(M_PI * 38.13547087602444 / rate);
    q = 0.5003270373238773;
    a0 = 1.0 + k / q + k * k;
    const Biquad highPass = {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};

    const int64_t hop = platSoundRate / 10;
    std::vector<double> hopPower((size_t)(pcm.frames / hop), 0.0);
    for (int ch = 0; ch < 2; ch++) {
        Biquad s = shelf, h = highPass;
        for (size_t i = 0; i < hopPower.size(); i++) {
            double sum = 0;
            for (int64_t f = (int64_t)i * hop; f < (int64_t)(i + 1) * hop; f++) {
                double y = h.run(s.run(sample(f, ch)));
                sum += y * y;
            }
            hopPower[i] += sum / hop;
        }
    }
    auto lufs = [](double p) { return -0.691 + 10.0 * std::log10(std::max(p, 1e-30)); };
    std::vector<double> blocks;
    for (size_t i = 0; i + 4 <= hopPower.size(); i++)
        blocks.push_back((hopPower[i] + hopPower[i + 1] + hopPower[i + 2] + hopPower[i + 3]) / 4);
    auto gatedMean = [&](double gate) {
        double sum = 0;
        int n = 0;
        for (double p : blocks)
            if (lufs(p) > gate) {
                sum += p;
                n++;
            }
        return n ? sum / n : 0.0;
    };
    double loudness = lufs(gatedMean(std::max(-70.0, lufs(gatedMean(-70.0)) - 10.0)));

    // Hann-windowed sinc, 16 taps a phase, for the points a quarter, half
    // and three quarters of the way to the next frame.
    float taps[3][16];
    for (int p = 0; p < 3; p++)
        for (int t = 0; t < 16; t++) {
            double x = (t - 7) - (p + 1) / 4.0;
            taps[p][t] =
                (float)(std::sin(M_PI * x) / (M_PI * x) * (0.5 + 0.5 * std::cos(M_PI * x / 9)));
        }
    float truePeak = 0;
    for (int ch = 0; ch < 2; ch++)
        for (int64_t f = 7; f + 9 < pcm.frames; f++) {
            truePeak = std::max(truePeak, std::fabs(sample(f, ch)));
            for (int p = 0; p < 3; p++) {
                float acc = 0;
                for (int t = 0; t < 16; t++) acc += taps[p][t] * sample(f - 7 + t, ch);
                truePeak = std::max(truePeak, std::fabs(acc));
            }
        }
    double truePeakDb = 20.0 * std::log10(std::max(truePeak, 1e-9f));
    std::printf("track: integrated loudness %.2f LUFS, true peak %.2f dBTP\n", loudness,
                truePeakDb);
    EXPECT_GE(loudness, -16.0);
    EXPECT_LE(loudness, -12.0);
    EXPECT_LE(truePeakDb, -1.0);
}

TEST(Track, SyncEnvelopeMatchesTheDirectorsScale) {
    ASSERT_TRUE(fileExists(tablePath))
        << tablePath << " is missing: the envelope tool (tools/envelope) "
        << "makes it from " << trackPath << " in the data target";
    moskLoadSyncEnvelope(tablePath, 146.0f);

    const double wantedPeak[syncChannels] = {5.41, 3.94, 7.55, 14.82};
    for (int c = 0; c < syncChannels; c++) {
        double sum = 0, peak = 0;
        int peakRow = 0;
        for (int r = 0; r < syncRowCount; r++) {
            sum += syncEnvelope[r][c];
            if (syncEnvelope[r][c] > peak) {
                peak = syncEnvelope[r][c];
                peakRow = r;
            }
        }
        double mean = sum / syncRowCount;
        std::printf("envelope channel %d: mean %.3f, peak %.3f at DemoTime %.2f (wanted %.2f)\n", c,
                    mean, peak, rowDemoTime(peakRow), wantedPeak[c]);
        EXPECT_NEAR(mean, 0.93, 0.1) << "channel " << c;
        EXPECT_NEAR(peak, wantedPeak[c], 0.25 * wantedPeak[c]) << "channel " << c;
        EXPECT_EQ(syncEnvelope[0][c], 0.0f) << "first row, channel " << c;
        EXPECT_EQ(syncEnvelope[syncRowCount - 1][c], 0.0f) << "last row, channel " << c;
    }
}

TEST(Track, MusicDrivenSwitchesFireInTheWalkerAndShrine) {
    ASSERT_TRUE(fileExists(tablePath))
        << tablePath << " is missing: the envelope tool (tools/envelope) "
        << "makes it from " << trackPath << " in the data target";
    moskLoadSyncEnvelope(tablePath, 146.0f);

    // The overlay layer takes over whenever channel 1 rises above its
    // threshold: it should answer to the accents, not to every beat.
    std::vector<double> layer = risingEdges(
        31.5, 46.5, [](int r, double t) { return syncEnvelope[r][1] > layerThreshold(t); });
    std::printf("overlay layer (C1 > threshold) fires %zu times in 31.5-46.5 at:%s\n", layer.size(),
                joinTimes(layer).c_str());
    EXPECT_GE(layer.size(), 3u);
    EXPECT_LE(layer.size(), 30u);

    // The hue pass answers to syncValue >= 13.
    std::vector<double> hue =
        risingEdges(31.5, 46.5, [](int r, double) { return syncValueAt(r) >= 13.0; });
    std::vector<double> hueAll =
        risingEdges(-1.0, 50.0, [](int r, double) { return syncValueAt(r) >= 13.0; });
    std::printf("syncValue >= 13: %zu hits in 31.5-46.5 at:%s; %zu in the whole track at:%s\n",
                hue.size(), joinTimes(hue).c_str(), hueAll.size(), joinTimes(hueAll).c_str());
    EXPECT_GE(hue.size(), 2u);
}
