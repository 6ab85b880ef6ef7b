// tracksynth: renders the score to the finished MP3.
//   tracksynth <out.mp3> [--raw <out.f32>]
// The raw option also writes the master as interleaved float32 stereo, for
// inspection. Output is written beside the target and renamed into place,
// so an interrupted run never leaves a half-written track.
#include "mixdown.h"
#include "mp3_encoder.h"
#include "sequencer.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

static double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

static bool writeFile(const std::string &path, const void *data, size_t size) {
    std::string tmp = path + ".part";
    FILE *f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

int main(int argc, char **argv) {
    if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--raw") == 0)) {
        std::fprintf(stderr, "usage: tracksynth <out.mp3> [--raw <out.f32>]\n");
        return 2;
    }
    auto t0 = std::chrono::steady_clock::now();

    std::vector<ScoreEvent> events;
    std::string error;
    if (!sequenceScore(&events, &error)) {
        std::fprintf(stderr, "tracksynth: score: %s\n", error.c_str());
        return 1;
    }
    MixBus bus;
    long frames = patternToSample(kTrackPatterns);
    mixBusInit(bus, frames);
    renderScore(bus, events);
    double tRender = secondsSince(t0);

    Stereo master;
    MasterReport report;
    mixdown(bus, &master, &report);
    double tMix = secondsSince(t0);

    std::vector<unsigned char> mp3;
    if (!encodeMp3(master, 256, &mp3, &error)) {
        std::fprintf(stderr, "tracksynth: encoder: %s\n", error.c_str());
        return 1;
    }
    double tEncode = secondsSince(t0);

    if (!writeFile(argv[1], mp3.data(), mp3.size())) {
        std::fprintf(stderr, "tracksynth: cannot write %s\n", argv[1]);
        return 1;
    }
    if (argc == 4) {
        std::vector<float> interleaved((size_t)frames * 2);
        for (long i = 0; i < frames; i++) {
            interleaved[2 * i] = master.l[i];
            interleaved[2 * i + 1] = master.r[i];
        }
        if (!writeFile(argv[3], interleaved.data(), interleaved.size() * sizeof(float))) {
            std::fprintf(stderr, "tracksynth: cannot write %s\n", argv[3]);
            return 1;
        }
    }
    std::printf("tracksynth: %zu notes, %.2f s, %.2f LUFS, true peak %.2f dBTP (gain %+.2f dB), "
                "%zu bytes\n",
                events.size(), (double)frames / kRate, report.loudnessLufs, report.truePeakDb,
                report.gainDb, mp3.size());
    std::printf("tracksynth: time render %.2f s, mix %.2f s, encode %.2f s\n", tRender,
                tMix - tRender, tEncode - tMix);
    return 0;
}
