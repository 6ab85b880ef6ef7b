// The JPEG target's pixel budget, which its seeds keep within: the
// sanitizers make decoding slow, and the checks are the same at any budget.
#pragma once

const long fuzzJpegPixelBudget = 256 * 256;
