// MP3 decoding on tone fixtures encoded here: every MPEG rate and channel
// count comes out at the device's rate in real time; damaged stretches are
// passed over to the real end, costing no more than the frame they cut into;
// lying length tags change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sound.h"
#include "tone.h"
#include "tools/toolkit/random.h"

namespace {

struct Decoded {
    int code;
    PlatPcm pcm{nullptr, 0};
    PlatDecodeNotes notes{};
    explicit Decoded(const std::string &bytes) {
        code = platSoundDecode((const unsigned char *)bytes.data(), bytes.size(), &pcm, &notes);
    }
    ~Decoded() { platSoundFreePcm(&pcm); }
    double ms() const { return (double)pcm.frames * 1000.0 / platSoundRate; }
};

// The bin (of platSpectrumBins) with the most energy around `frame`.
int peakBin(const PlatPcm &pcm, int64_t frame) {
    float bins[platSpectrumBins];
    platSoundSpectrum(&pcm, frame, bins);
    return (int)(std::max_element(bins + 1, bins + platSpectrumBins) - bins);
}

// Root mean square of the left channel over `count` frames from `from`.
double rms(const PlatPcm &pcm, int64_t from, int64_t count) {
    double sum = 0;
    for (int64_t i = from; i < from + count; i++)
        sum += (double)pcm.samples[2 * i] * pcm.samples[2 * i];
    return std::sqrt(sum / (double)count);
}

std::string randomBytes(size_t n, unsigned seed) {
    std::string s(n, '\0');
    Rng rng = rngMake(seed);
    for (char &c : s) c = (char)(rngNext(rng) & 255);
    return s;
}

TEST(Mp3Decoding, EveryMpegRateAndChannelCountPlaysInRealTime) {
    struct Format {
        int rate, channels;
    };
    const Format formats[] = {{48000, 1}, {22050, 2}, {44100, 2}, {32000, 2}, {24000, 1},
                              {16000, 2}, {12000, 1}, {11025, 2}, {8000, 1}};
    for (const Format &f : formats) {
        SCOPED_TRACE(std::to_string(f.rate) + " Hz, " + std::to_string(f.channels) + " channels");
        std::string mp3 = toneMp3Bytes(1.0, 1000.0, 0.5, f.rate, f.channels);
        ASSERT_FALSE(mp3.empty());
        Decoded d(mp3);
        ASSERT_EQ(d.code, PlatSoundOk);
        EXPECT_EQ(d.notes.damagedStretches, 0);
        // A second of music is a second of output frames...
        EXPECT_NEAR(d.ms(), 1000.0, 2.0);
        // ... and a 1 kHz tone stays at 1 kHz: 1000 / (44100 / 1024) = bin 23.2.
        EXPECT_EQ(peakBin(d.pcm, platSoundRate / 2), 23);
        // Both output channels carry it.
        double left = 0, right = 0;
        for (int64_t i = 20000; i < 24000; i++) {
            left += std::abs(d.pcm.samples[2 * i]);
            right += std::abs(d.pcm.samples[2 * i + 1]);
        }
        EXPECT_NEAR(left, right, 0.01 * left);
        EXPECT_GT(left / 4000, 0.5 * 32767 * 2 / M_PI * 0.9) << "mean of a half-scale sine";
    }
}

// Bytes inserted at `at`: damage in the middle of the stream.
std::string withInsert(const std::string &mp3, size_t at, const std::string &junk) {
    return mp3.substr(0, at) + junk + mp3.substr(at);
}

// Junk inserted at places given as offsets in the clean stream, in order.
struct Insert {
    size_t at;
    std::string junk;
};
std::string withInserts(std::string mp3, const std::vector<Insert> &inserts) {
    for (size_t i = inserts.size(); i-- > 0;) mp3 = withInsert(mp3, inserts[i].at, inserts[i].junk);
    return mp3;
}

TEST(Mp3Decoding, DamagedStretchesCostTheirBytesAndAtMostOneFrameEach) {
    const std::string clean = toneMp3Bytes(4.0, 440.0, 0.5);
    ASSERT_FALSE(clean.empty());
    Decoded whole(clean);
    ASSERT_EQ(whole.code, PlatSoundOk);
    const size_t size = clean.size(), middle = size / 2 + 77;  // inside a frame
    const double frameBytes = 418, frameMs = 1152 * 1000.0 / 44100;
    struct Damage {
        std::string name;
        std::vector<Insert> inserts;
    };
    std::vector<Damage> cases = {
        {"500 zero bytes", {{middle, std::string(500, '\0')}}},
        {"4 KB of junk", {{middle, randomBytes(4096, 1)}}},
        {"junk at two places", {{middle / 2, randomBytes(700, 3)}, {middle, randomBytes(3000, 2)}}},
    };
    // Junk at three places, landing at every part of a frame: the decoder
    // must not take a header found in the junk, or in the good data after
    // it, for the next frame.
    for (unsigned k = 0; k < 12; k++) {
        const size_t shift = k * 37;
        cases.push_back({"three places, shifted by " + std::to_string(shift),
                         {{size / 5 + shift, randomBytes(1500 + 97 * k, 10 + k)},
                          {middle + shift, randomBytes(2500, 30 + k)},
                          {size * 3 / 4 + shift, randomBytes(900 + 211 * k, 50 + k)}}});
    }
    const double level = rms(whole.pcm, 0, whole.pcm.frames);
    for (const Damage &c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d(withInserts(clean, c.inserts));
        ASSERT_EQ(d.code, PlatSoundOk);
        const int places = (int)c.inserts.size();
        size_t junkBytes = 0;
        for (const Insert &i : c.inserts) junkBytes += i.junk.size();
        // The whole track to its end, but for at most the one frame each
        // damaged stretch cut into.
        EXPECT_GE(d.ms(), whole.ms() - places * frameMs);
        EXPECT_LE(d.ms(), whole.ms() + frameMs);
        EXPECT_EQ(d.notes.damagedStretches, places);
        // What was passed over is the junk give or take that frame.
        EXPECT_GE(d.notes.skippedBytes, (int64_t)(junkBytes - places * frameBytes));
        EXPECT_LE(d.notes.skippedBytes, (int64_t)(junkBytes + places * frameBytes));
        // Found in the frame the damage hit or the next, at its time.
        const size_t firstAt = c.inserts[0].at;
        EXPECT_NEAR((double)d.notes.firstDamageByte, (double)firstAt, 2 * frameBytes);
        EXPECT_NEAR(d.notes.firstDamageMs, 4000.0 * firstAt / size, 2 * frameMs);
        // Past the damage the tone goes on at its pitch and level, every
        // tenth of a second from 3.2 s on (the last damage is at 3 s).
        const int64_t tenth = platSoundRate / 10;
        for (int64_t at = d.pcm.frames - 8 * tenth; at < d.pcm.frames - 2 * tenth; at += tenth)
            ASSERT_NEAR(rms(d.pcm, at, tenth), level, 0.03 * level) << "at " << at;
        EXPECT_EQ(peakBin(d.pcm, d.pcm.frames - tenth), 10) << "440 Hz";
    }
}

TEST(Mp3Decoding, LengthTagsThatLieChangeNothing) {
    const std::string clean = toneMp3Bytes(2.0);
    Decoded truth(clean);
    ASSERT_EQ(truth.code, PlatSoundOk);
    for (uint32_t claim : {0xFFFFFFFFu, 10u, 0u}) {
        SCOPED_TRACE(claim);
        std::string lying = withClaimedFrameCount(clean, claim);
        ASSERT_NE(lying, clean) << "the fixture has an info tag";
        Decoded d(lying);
        ASSERT_EQ(d.code, PlatSoundOk);
        // At most the encoder's padding more (the tag no longer says where
        // the music ends), never less.
        EXPECT_GE(d.pcm.frames, truth.pcm.frames);
        EXPECT_LE(d.pcm.frames, truth.pcm.frames + 2 * 1152);
        EXPECT_EQ(d.notes.damagedStretches, 0);
    }
}

TEST(Mp3Decoding, WhatHoldsNoMpegAudioIsAnUnknownFormat) {
    const std::string cases[] = {"", std::string(100000, '\0'), randomBytes(100000, 4),
                                 "ID3\x03" + std::string(6, '\0') + randomBytes(5000, 5)};
    for (const std::string &bytes : cases) {
        Decoded d(bytes);
        EXPECT_EQ(d.code, PlatSoundBadFormat) << bytes.size() << " bytes";
        EXPECT_EQ(d.pcm.samples, nullptr);
        EXPECT_EQ(d.pcm.frames, 0);
    }
    // Junk after the music is no damage: a stray tag, a frame cut short.
    const std::string clean = toneMp3Bytes(1.0);
    Decoded tagged(clean + "TAG" + std::string(125, ' '));
    EXPECT_EQ(tagged.code, PlatSoundOk);
    EXPECT_EQ(tagged.notes.damagedStretches, 0);
    Decoded cut(clean.substr(0, clean.size() - 100));
    EXPECT_EQ(cut.code, PlatSoundOk);
    EXPECT_EQ(cut.notes.damagedStretches, 0);
    EXPECT_GT(cut.ms(), 900.0);
}

}  // namespace
