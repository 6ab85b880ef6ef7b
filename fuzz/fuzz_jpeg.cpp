// Fuzz target: the JPEG decoder on bytes in memory, with a texture's limits.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/report.h"
#include "engine/jpeg.h"
#include "fuzz_budget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A texture's limits, with a small pixel budget.
    const ImageLimits limits{2, 16384, fuzzJpegPixelBudget, "a texture"};
    int w = 0, h = 0;
    try {
        unsigned char *rgb = moskDecodeJpegBytes(data, size, "input", limits, &w, &h);
        if (w < limits.minSide || h < limits.minSide || w > limits.maxSide || h > limits.maxSide ||
            (int64_t)w * h > limits.maxPixels)
            abort();
        // Every byte read, so that a short buffer shows under the sanitizer.
        unsigned sum = 0;
        for (size_t i = 0; i < (size_t)w * h * 3; i++) sum += rgb[i];
        free(rgb);
        if (sum == 0xFFFFFFFFu) abort();
    } catch (const MoskFatalReport &r) {
        // Within so small a budget the decoder never runs short of memory:
        // memory refused means a size taken before it was checked.
        if (r.text.find("out of memory") != std::string::npos ||
            r.text.find("Insufficient memory") != std::string::npos)
            abort();
    }
    return 0;
}
