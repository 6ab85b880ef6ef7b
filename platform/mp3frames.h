// Where the frames of an MPEG audio file lie, found before decoding, so that
// the decoder is given good frames only. The library's own resync takes the
// first four bytes after damage that look like a header; junk often holds
// some, and the length such a false header claims swallows the good frames
// it covers. Here a frame found after damage counts only when a frame of its
// kind follows it; otherwise the search goes on from the byte after its
// first, so a damaged stretch costs its own bytes and at most the frame it
// cut into.
#pragma once
#include <cstddef>
#include <vector>

// Bytes [from, to) of the file to decode as they stand.
struct Mp3Run {
    size_t from, to;
};

// Damaged bytes [from, to) left out between two runs; `fedBefore` bytes of
// runs precede them, which is where the decoder meets the gap.
struct Mp3Gap {
    size_t from, to, fedBefore;
};

struct Mp3Layout {
    std::vector<Mp3Run> runs;
    std::vector<Mp3Gap> gaps;  // tags between frames are not gaps
};

// Finds the frames of data. False when it holds no frame of a size known
// from its header (not MPEG audio, or free-format bit rates, whose frames the
// library finds on its own): the data is then decoded as it stands.
bool mp3FindFrames(const unsigned char *data, size_t size, Mp3Layout *layout);
