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

#include "music/files.h"
#include "music/sync.h"
#include "platform/sound.h"

namespace {

const char *trackPath = "data/veruvad.mp3";
const char *tablePath = "data/veruvad.sync";

bool fileExists(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// DemoTime of an envelope row: 146 beats a minute, 16 beats a pattern.
double rowDemoTime(int row) { return row * syncRowMs / 60000.0 * 146.0 / 16.0; }

// The overlay layer's threshold on channel 1 in the final variant.
double layerThreshold(double t) { return 1.65 + 0.0875 * (t - 31.5); }

double syncValueAt(int row)
{
    const float *c = syncEnvelope[row];
    return c[0] - c[1] + c[3] * c[2];
}

// Rows in the open window (from, to) where `above` turns true, i.e. the
// separate times a switch fires.
template <typename Above>
std::vector<double> risingEdges(double from, double to, Above above)
{
    std::vector<double> at;
    bool was = false;
    for (int r = 0; r < syncRowCount; r++) {
        double t = rowDemoTime(r);
        if (t <= from || t >= to) {
            was = false;
            continue;
        }
        bool is = above(r, t);
        if (is && !was)
            at.push_back(t);
        was = is;
    }
    return at;
}

std::string joinTimes(const std::vector<double> &times)
{
    std::string s;
    char buf[32];
    for (double t : times) {
        std::snprintf(buf, sizeof buf, " %.2f", t);
        s += buf;
    }
    return s;
}

} // namespace

TEST(Track, DecodesToTheFullLengthWithoutClipping)
{
    ASSERT_TRUE(fileExists(trackPath)) << trackPath << " is missing: the build's data target makes it";
    unsigned char *file = moskReadFile(trackPath);
    long size = moskFileSize(trackPath);
    PlatPcm pcm = {};
    ASSERT_EQ(platSoundDecode(file, (size_t)size, &pcm), PlatSoundOk) << trackPath << " does not decode";

    double seconds = (double)pcm.frames / platSoundRate;
    int peak = 0;
    long fullScale = 0;
    for (int64_t i = 0; i < 2 * pcm.frames; i++) {
        int v = std::abs((int)pcm.samples[i]);
        peak = std::max(peak, v);
        if (v >= 32767)
            fullScale++;
    }
    // Silence at both ends: the first and last 40 ms hold nothing audible.
    int edgePeak = 0;
    int64_t edge = platSoundRate * 40 / 1000;
    for (int64_t f = 0; f < edge; f++)
        for (int ch = 0; ch < 2; ch++) {
            edgePeak = std::max(edgePeak, std::abs((int)pcm.samples[2 * f + ch]));
            edgePeak = std::max(edgePeak, std::abs((int)pcm.samples[2 * (pcm.frames - 1 - f) + ch]));
        }
    std::printf("track: %ld bytes, %.3f s decoded, sample peak %.2f dBFS, %ld full-scale samples, edge peak %d\n",
                size, seconds, 20.0 * std::log10(std::max(peak, 1) / 32768.0), fullScale, edgePeak);
    EXPECT_NEAR(seconds, 322.0, 2.0);
    EXPECT_EQ(fullScale, 0) << "samples at full scale: the mix clips";
    EXPECT_LT(peak, 32768 * 0.9) << "peak above -0.9 dBFS leaves no room for the -1 dBTP target";
    EXPECT_LE(edgePeak, 4) << "the track must start and end in silence";
    platSoundFreePcm(&pcm);
    free(file);
}

TEST(Track, SyncEnvelopeMatchesTheDirectorsScale)
{
    ASSERT_TRUE(fileExists(tablePath)) << tablePath << " is missing: the envelope tool (tools/envelope) "
                                       << "makes it from " << trackPath << " in the data target";
    moskLoadSyncEnvelope(tablePath);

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
        std::printf("envelope channel %d: mean %.3f, peak %.3f at DemoTime %.2f (wanted %.2f)\n", c, mean, peak,
                    rowDemoTime(peakRow), wantedPeak[c]);
        EXPECT_NEAR(mean, 0.93, 0.1) << "channel " << c;
        EXPECT_NEAR(peak, wantedPeak[c], 0.25 * wantedPeak[c]) << "channel " << c;
        EXPECT_EQ(syncEnvelope[0][c], 0.0f) << "first row, channel " << c;
        EXPECT_EQ(syncEnvelope[syncRowCount - 1][c], 0.0f) << "last row, channel " << c;
    }
}

TEST(Track, MusicDrivenSwitchesFireInTheWalkerAndShrine)
{
    ASSERT_TRUE(fileExists(tablePath)) << tablePath << " is missing: the envelope tool (tools/envelope) "
                                       << "makes it from " << trackPath << " in the data target";
    moskLoadSyncEnvelope(tablePath);

    // The overlay layer takes over whenever channel 1 rises above its
    // threshold: it should answer to the accents, not to every beat.
    std::vector<double> layer = risingEdges(31.5, 46.5, [](int r, double t) {
        return syncEnvelope[r][1] > layerThreshold(t);
    });
    std::printf("overlay layer (C1 > threshold) fires %zu times in 31.5-46.5 at:%s\n", layer.size(),
                joinTimes(layer).c_str());
    EXPECT_GE(layer.size(), 3u);
    EXPECT_LE(layer.size(), 30u);

    // The hue pass answers to syncValue >= 13.
    std::vector<double> hue = risingEdges(31.5, 46.5, [](int r, double) { return syncValueAt(r) >= 13.0; });
    std::vector<double> hueAll = risingEdges(-1.0, 50.0, [](int r, double) { return syncValueAt(r) >= 13.0; });
    std::printf("syncValue >= 13: %zu hits in 31.5-46.5 at:%s; %zu in the whole track at:%s\n", hue.size(),
                joinTimes(hue).c_str(), hueAll.size(), joinTimes(hueAll).c_str());
    EXPECT_GE(hue.size(), 2u);
}
