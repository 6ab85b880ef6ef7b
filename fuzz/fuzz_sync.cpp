// Fuzz target: the sync envelope file (music/sync.cpp), written into a
// temporary folder and loaded. A table the loader takes holds the file's
// values, every one a non-negative number, and lookups anywhere stay within
// them; a file it refuses is named in the report and leaves the table that
// was loaded before as it was.
//
// Input: a mode byte, then bytes. An even mode writes the bytes as they
// are; an odd one repeats them to the size of a table (zeros when there
// are none), give or take up to 4 bytes, so that the values are checked
// and not only the size.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/report.h"
#include "fuzz_folder.h"
#include "music/sync.h"

namespace {

std::vector<unsigned char> fileBytes(const uint8_t *data, size_t size) {
    if (size == 0) return {};
    if (data[0] % 2 == 0) return std::vector<unsigned char>(data + 1, data + size);
    const long delta = long(data[0] / 2 % 9) - 4;
    std::vector<unsigned char> bytes(size_t(long(sizeof syncEnvelope) + delta), 0);
    if (size > 1)
        for (size_t i = 0; i < bytes.size(); i++) bytes[i] = data[1 + i % (size - 1)];
    return bytes;
}

bool writeFile(const std::string &path, const std::vector<unsigned char> &bytes) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

// Lookups over the whole track and past both ends stay within each
// channel's values.
void checkLookups() {
    for (int c = 0; c < syncChannels; c++) {
        float lo = syncEnvelope[0][c], hi = lo;
        for (int r = 0; r < syncRowCount; r++) {
            lo = std::fmin(lo, syncEnvelope[r][c]);
            hi = std::fmax(hi, syncEnvelope[r][c]);
        }
        // Rounding, relative and (for denormal values) absolute.
        const float slack = 1e-6f * hi + 1e-30f;
        for (float t = -3.0f; t < 200.0f; t += 0.37f) {
            const float v = syncLookup(c, t);
            if (!std::isfinite(v) || v < lo - slack || v > hi + slack) abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string path = fuzzTempFolder() + "/envelope.sync";
    const std::vector<unsigned char> bytes = fileBytes(data, size);
    if (!writeFile(path, bytes)) abort();
    static float before[syncRowCount][syncChannels];
    memcpy(before, syncEnvelope, sizeof before);
    try {
        moskLoadSyncEnvelope(path.c_str(), 146.0f);
    } catch (const MoskFatalReport &r) {
        if (r.text.compare(0, path.size() + 1, path + ":") != 0) abort();
        if (memcmp(before, syncEnvelope, sizeof before) != 0) abort();
        return 0;
    }
    if (bytes.size() != sizeof syncEnvelope || memcmp(syncEnvelope, bytes.data(), bytes.size()))
        abort();
    for (int r = 0; r < syncRowCount; r++)
        for (int c = 0; c < syncChannels; c++)
            if (!std::isfinite(syncEnvelope[r][c]) || syncEnvelope[r][c] < 0) abort();
    checkLookups();
    return 0;
}
