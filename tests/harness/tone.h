// Tone fixtures: short MP3 files encoded at test time with the tools' kit.
#pragma once
#include <string>

// Writes `seconds` of a sine of `hz` with peak `amplitude` (0..1) as a mono
// 44.1 kHz MP3 at 128 kbit/s. The LAME tag is filled in, so a gapless
// decoder returns exactly round(seconds * 44100) frames. False on failure.
bool writeToneMp3(const std::string &path, double seconds, double hz = 1000.0,
                  double amplitude = 0.5);
