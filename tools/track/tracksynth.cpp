// tracksynth: renders the score to the finished MP3.
//   tracksynth <out.mp3> [--raw <out.f32>]
// The raw option also writes the master as interleaved float32 stereo, for
// inspection. Files are written atomically (tools' kit), so an interrupted
// run never leaves a half-written track.
#include "mixdown.h"
#include "sequencer.h"
#include "tools/toolkit/fail.h"
#include "tools/toolkit/files.h"
#include "tools/toolkit/mp3.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

// steady_clock never steps back, so the differences printed at the end can't go negative.
static double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int main(int argc, char **argv) {
    if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--raw") == 0))
        toolFail("usage: tracksynth <out.mp3> [--raw <out.f32>]");
    auto t0 = std::chrono::steady_clock::now();

    std::vector<ScoreEvent> events;
    std::string error;
    if (!sequenceScore(&events, &error)) toolFail("score: %s", error.c_str());
    MixBus bus;
    // The length is fixed by the pattern count, not by the last note, and the bus must have it
    // before any voice writes.
    long frames = patternToSample(kTrackPatterns);
    mixBusInit(bus, frames);
    renderScore(bus, events);
    double tRender = secondsSince(t0);

    Stereo master;
    MasterReport report;
    mixdown(bus, &master, &report);
    double tMix = secondsSince(t0);

    std::vector<unsigned char> mp3;
    Mp3Settings settings;
    settings.sampleRate = kRate;
    settings.kbps = 256;
    // Encoding finishes before the first file is written, so an encoder failure leaves neither
    // output.
    if (!encodeMp3(master.l.data(), master.r.data(), master.l.size(), settings, &mp3, &error))
        toolFail("encoder: %s", error.c_str());
    double tEncode = secondsSince(t0);

    writeFileOrFail(argv[1], mp3);
    if (argc == 4) {
        // Left and right alternate: frame 3 lands at indexes 6 and 7. The loop reads frames
        // samples from each channel, so the master must be at least that long.
        std::vector<float> interleaved((size_t)frames * 2);
        for (long i = 0; i < frames; i++) {
            interleaved[2 * i] = master.l[i];
            interleaved[2 * i + 1] = master.r[i];
        }
        writeFileOrFail(argv[3], interleaved);
    }
    std::printf("tracksynth: %zu notes, %.2f s, %.2f LUFS, true peak %.2f dBTP (gain %+.2f dB), "
                "%zu bytes\n",
                events.size(), (double)frames / kRate, report.loudnessLufs, report.truePeakDb,
                report.gainDb, mp3.size());
    // All three marks count from t0, so the later stages are differences: marks of 2, 5 and 6.5 s
    // print 2, 3 and 1.5. Render includes sequencing, and file writing is in none of them.
    std::printf("tracksynth: time render %.2f s, mix %.2f s, encode %.2f s\n", tRender,
                tMix - tRender, tEncode - tMix);
    return 0;
}
