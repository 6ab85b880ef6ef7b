/*
 * Measures how far two equally sized 8-bit pictures differ, as a log ratio of peak to mean squared
 * error.
 */
#include "tools/toolkit/psnr.h"

#include <cmath>

double picturePsnr(const unsigned char *a, const unsigned char *b, size_t pixels, int channels,
                   int compared) {
    double sum = 0;
    for (size_t i = 0; i < pixels; i++)
        for (int c = 0; c < compared; c++) {
            const double d = (double)a[i * channels + c] - b[i * channels + c];
            sum += d * d;
        }
    // Also covers compared == 0, whose mean would be 0 / 0.
    if (sum == 0 || pixels == 0) return std::numeric_limits<double>::infinity();
    const double mse = sum / ((double)pixels * compared);
    return 10 * std::log10(255.0 * 255.0 / mse);
}
