// syncenvelope <track.mp3> <table.sync>
// Decodes the track with the demo's own sound layer and writes its sync
// envelope: syncRowCount rows of four little-endian float32, no header.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "bands.h"
#include "base/files.h"
#include "base/report.h"
#include "music/music.h"
#include "tools/toolkit/fail.h"
#include "tools/toolkit/files.h"

// Mean and peak of the channels the director's constants were tuned for:
// mean about 0.93, peaks about 5.41, 3.94, 7.55 and 14.82.
static const double targetMean = 0.93;
static const double targetPeakRatio[syncChannels] = {5.41 / 0.93, 3.94 / 0.93, 7.55 / 0.93,
                                                     14.82 / 0.93};

int main(int argc, char **argv) {
    if (argc != 3) toolFail("usage: syncenvelope <track.mp3> <table.sync>");
    messageBoxesEnabled = 0;  // the engine's file reader reports to stderr only
    const char *trackPath = argv[1], *tablePath = argv[2];
    // A missing track is the usual mistake: report it the tools' way.
    if (access(trackPath, R_OK) != 0) toolFail("cannot read %s: %s", trackPath, strerror(errno));
    unsigned char *file = moskReadFile(trackPath);
    long size = moskFileSize(trackPath);
    PlatPcm pcm;
    int code = platSoundDecode(file, (size_t)size, &pcm);
    if (code != PlatSoundOk) toolFail("%s: %s", trackPath, moskSoundErrorText(code));

    std::vector<EnvelopeRow> rows = bandLevels(pcm, syncRowCount);
    double power[syncChannels];
    for (int c = 0; c < syncChannels; c++)
        power[c] = shapeChannel(rows, c, targetPeakRatio[c], targetMean);
    // The table starts and ends in silence, also when the track is longer.
    rows.front() = EnvelopeRow{};
    rows.back() = EnvelopeRow{};

    writeFileOrFail(tablePath, rows);

    printf("%s: %.2f s of music, %d rows\n", tablePath, pcm.frames / (double)platSoundRate,
           syncRowCount);
    for (int c = 0; c < syncChannels; c++) {
        double sum = 0, peak = 0;
        for (const EnvelopeRow &row : rows) {
            sum += row.v[c];
            if (row.v[c] > peak) peak = row.v[c];
        }
        printf("  channel %d: mean %.3f peak %.3f (peak/mean %.2f, wanted %.2f) power %.2f\n", c,
               sum / rows.size(), peak, sum > 0 ? peak * rows.size() / sum : 0.0,
               targetPeakRatio[c], power[c]);
    }
    platSoundFreePcm(&pcm);
    free(file);
    return 0;
}
