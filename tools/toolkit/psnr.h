// Peak signal-to-noise ratio of two pictures of 8-bit channels, the measure
// by which the fused passes are held to the reference passes.
#pragma once
#include <cstddef>
#include <limits>

// PSNR in dB over the first `compared` channels of every pixel (each pixel
// `channels` bytes, `pixels` of them in both pictures): 10 log10(255^2 /
// mean squared difference); infinity for equal pictures.
double picturePsnr(const unsigned char *a, const unsigned char *b, size_t pixels, int channels,
                   int compared);
