// MP3 encoding of the finished mix through libmp3lame.
#pragma once
#include "dsp.h"

#include <string>
#include <vector>

// Constant bit rate, joint stereo, no ID3 tag. The first frame is the LAME
// info frame (encoder delay and padding), so gapless decoders return exactly
// the input's frames. Returns false with a message on an encoder error.
bool encodeMp3(const Stereo &pcm, int kbps, std::vector<unsigned char> *out, std::string *error);
