// Tone fixtures: short MP3 files encoded at test time with the tools' kit.
#pragma once
#include <cstdint>
#include <string>

// Writes `seconds` of a sine of `hz` with peak `amplitude` (0..1) as an MP3
// of `rate` Hz (any MPEG rate: 8000 .. 48000) with 1 or 2 channels (the
// same sine in both), 128 kbit/s from 32 kHz up and 64 below. The LAME tag is
// filled in, so a gapless decoder returns exactly round(seconds * rate)
// frames. False on failure.
bool writeToneMp3(const std::string &path, double seconds, double hz = 1000.0,
                  double amplitude = 0.5, int rate = 44100, int channels = 1);

// The same tone as the bytes of the file (empty on failure).
std::string toneMp3Bytes(double seconds, double hz = 1000.0, double amplitude = 0.5,
                         int rate = 44100, int channels = 1);
// `mp3` with the frame count of its LAME/Xing info tag replaced by `frames`
// (a tag that lies about the length); unchanged when it has no such tag.
std::string withClaimedFrameCount(std::string mp3, uint32_t frames);
