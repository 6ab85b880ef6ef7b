/*
 * Fills the process-wide loudness table from a file and samples it by time. The loader checks a
 * local copy in full before it publishes the rows, then the tempo. The lookup takes a tempo that
 * is not positive to mean no table, so the tempo must be set last.
 */
#include "music/sync.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/files.h"
#include "base/report.h"

// The file's bytes are copied into floats without swapping.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the table file is little-endian");

float syncEnvelope[syncRowCount][syncChannels];
float syncTempo;

void moskLoadSyncEnvelope(const char *path, float tempo) {
    const long expected = (long)sizeof syncEnvelope;
    std::vector<unsigned char> data =
        moskReadOpenFile(moskOpenFile(path), path, sizeof syncEnvelope, "the sync envelope");
    long size = (long)data.size();
    if (size != expected)
        moskFatalf("%s: wrong size: %ld bytes where the sync envelope has %ld (%d rows of %d "
                   "floats); rebuild the data",
                   path, size, expected, syncRowCount, syncChannels);
    float rows[syncRowCount][syncChannels];
    memcpy(rows, data.data(), sizeof rows);
    for (int r = 0; r < syncRowCount; r++)
        for (int c = 0; c < syncChannels; c++)
            if (!std::isfinite(rows[r][c]) || rows[r][c] < 0)
                moskFatalf("%s: row %d, channel %d is %g, not a non-negative number; rebuild the "
                           "data",
                           path, r, c, (double)rows[r][c]);
    memcpy(syncEnvelope, rows, sizeof rows);
    syncTempo = tempo;
}

float syncLookup(int c, float T) {
    // Written as a negation so that a NaN tempo also ends here.
    if (!(syncTempo > 0)) return syncEnvelope[0][c];
    // Music position in 40 ms rows: the inverse of the clock formula.
    double u = (double)T * 16.0 / syncTempo * 60000.0 / syncRowMs;
    // Beyond the table both rows are clamped to the same end row anyway;
    // bounding u keeps the int conversion defined.
    u = std::fmax(-2.0, std::fmin(u, syncRowCount + 1.0));
    // At tempo 120, T = 0.0125 gives u = 2.5, so rows 2 and 3 count half each.
    int i = (int)std::floor(u);
    // fmod keeps the sign, so f is negative for negative u; both indices are then 0 and the
    // weights still sum to 1.
    float f = (float)std::fmod(u, 1.0);
    int i0 = i < 0 ? 0 : i > syncRowCount - 1 ? syncRowCount - 1 : i;
    int i1 = i + 1 < 0 ? 0 : i + 1 > syncRowCount - 1 ? syncRowCount - 1 : i + 1;
    return (1 - f) * syncEnvelope[i0][c] + f * syncEnvelope[i1][c];
}
