// The music stream and demo clock, the spectrum and the sync envelope, on
// tone fixtures encoded here. Streams play on SDL's dummy audio driver.
#include <dirent.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/runstate.h"
#include "harness.h"
#include "music/music.h"
#include "music/sync.h"
#include "platform/platform.h"
#include "platform/sound.h"
#include "shell/loop.h"
#include "shell/options.h"
#include "shell/run.h"
#include "tone.h"
#include "tools/toolkit/files.h"
#include "tools/toolkit/random.h"

namespace {

const float tempo = 146.0f;
// Milliseconds of one pattern at 146 beats per minute.
const double patternMs = 16 * 60000.0 / tempo;

// A table file whose row r, channel c holds value(r, c).
void writeSync(const std::string &path, const std::function<float(int, int)> &value) {
    std::vector<float> rows(syncRowCount * syncChannels);
    for (int r = 0; r < syncRowCount; r++)
        for (int c = 0; c < syncChannels; c++) rows[r * syncChannels + c] = value(r, c);
    ASSERT_TRUE(writeFileAtomic(path, rows)) << path;
}

float rampRow(int r, int c) { return r == 0 || r == syncRowCount - 1 ? 0.0f : 0.001f * r + c; }

// Tone tracks with a zero sync table beside each, made once per binary.
struct Tracks {
    std::string dir, long70, short1, short2;
};
const Tracks &tracks() {
    static Tracks t;
    if (t.dir.empty()) {
        t.dir = makeTempDir();
        t.long70 = t.dir + "/long.mp3";
        t.short1 = t.dir + "/short1.mp3";
        t.short2 = t.dir + "/short2.mp3";
        EXPECT_TRUE(writeToneMp3(t.long70, 70.0));
        EXPECT_TRUE(writeToneMp3(t.short1, 1.0));
        EXPECT_TRUE(writeToneMp3(t.short2, 2.0));
        for (const char *name : {"long", "short1", "short2"})
            writeSync(t.dir + "/" + name + ".sync", [](int, int) { return 0.0f; });
    }
    return t;
}

double msOf(float demoTime) { return demoTime * patternMs; }

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

PlatEvent keyEvent(PlatKey key) {
    PlatEvent ev{};
    ev.type = PlatEventKeyDown;
    ev.key = key;
    return ev;
}

// Either clock: the frame-count clock (--fixed-fps) or the stream on the
// dummy device (--no-sound).
enum class Clock { Frames, Device };

// A read of the demo clock between two reads of the time that drives it
// (the frame count, or the wall clock for the device): however late a busy
// machine runs this thread or the audio thread, the moment the clock was read
// lies between `before` and `after`, and bounds are taken from those.
struct Read {
    double ms, before, after;
};

class Music : public ::testing::Test {
protected:
    void play(Clock clock, const std::string &path, bool loop, double fps = 1000) {
        musicClockOptions = MusicClockOptions();
        musicClockOptions.silent = true;
        if (clock == Clock::Frames) musicClockOptions.fixedFps = fps;
        moskMusicPlay(path.c_str(), tempo, loop);
    }
    static double nowMs(Clock clock) {
        return clock == Clock::Frames
                   ? (double)framesPresented * 1000.0 / musicClockOptions.fixedFps
                   : platNowMs();
    }
    // Does `act` (a seek, a key), then reads the clock.
    static Read readAfter(
        Clock clock, const std::function<void()> &act = [] {}) {
        Read r;
        r.before = nowMs(clock);
        act();
        r.ms = msOf(moskMusicTime());
        r.after = nowMs(clock);
        return r;
    }
    // Lets at least `ms` pass on either clock (a busy machine may oversleep).
    static void advance(Clock clock, double ms) {
        if (clock == Clock::Frames)
            framesPresented += std::lround(ms * musicClockOptions.fixedFps / 1000.0);
        else
            sleepMs((int)ms);
    }
    // Lets the clock run on by `ms`: on the device, until it has (an audio
    // thread starved by a busy machine may take a while to play again).
    // False when it did not within 20 s.
    static bool runClock(Clock clock, double ms) {
        if (clock == Clock::Frames) {
            advance(clock, ms);
            return true;
        }
        const double from = msOf(moskMusicTime()), deadline = platNowMs() + 20000;
        while (msOf(moskMusicTime()) < from + ms)
            if (platNowMs() > deadline)
                return false;
            else
                sleepMs(5);
        return true;
    }
    void TearDown() override {
        moskTestResetMusic();
        moskTestResetRun();
    }
};

class MusicClocks : public Music, public ::testing::WithParamInterface<Clock> {
protected:
    // A read after a seek to `ms` started: on it to within `whole` ms (a
    // seek lands on a whole millisecond), and on the device no further on
    // than the time since the seek began (the stream may have started
    // playing from there).
    void expectJustAfterSeek(const Read &r, double ms, const char *what, double whole = 1.0) const {
        EXPECT_GE(r.ms, ms - whole) << what;
        const double ran = GetParam() == Clock::Frames ? 0 : r.after - r.before;
        EXPECT_LE(r.ms, ms + ran + whole) << what;
    }
};

}  // namespace

TEST_F(Music, ClockCountsPatternsFromTheStreamPosition) {
    play(Clock::Frames, tracks().long70, false);
    struct Case {
        long ms;
        float demoTime;
    };
    for (Case c :
         {Case{0, 0.0f}, Case{60000, 9.125f}, Case{6575, 0.99994791f}, Case{6576, 1.0001f}}) {
        framesPresented = c.ms;  // 1000 frames a second
        float t = moskMusicTime();
        EXPECT_NEAR(t, c.demoTime, 2e-6) << c.ms << " ms";
        if (c.ms == 6575) {
            EXPECT_EQ(std::floor(t), 0.0f) << "still pattern 0";
        }
    }
    // A fractional rate: frame k reads k / R seconds exactly.
    moskMusicClose();
    framesPresented = 0;
    play(Clock::Frames, tracks().long70, false, 30000.0 / 1001.0);
    framesPresented = 300;
    EXPECT_NEAR(msOf(moskMusicTime()), 10010.0, 1e-2);
}

TEST_P(MusicClocks, SeekIsTheInverseOfTheClock) {
    const Clock clock = GetParam();
    play(clock, tracks().long70, false);
    for (float t : {3.25f, 0.5f, 9.0f, 1.0f, 0.0f, 10.125f})
        expectJustAfterSeek(readAfter(clock, [t] { moskMusicSeek(t); }), msOf(t),
                            std::to_string(t).c_str());
    // A negative target plays from the start.
    expectJustAfterSeek(readAfter(clock, [] { moskMusicSeek(-1.0f); }), 0, "-1");
    // The clock runs on from a seek (on the device, once the next buffer
    // starts playing), and no faster than the time that passed.
    const double seekAt = nowMs(clock);
    moskMusicSeek(2.0f);
    ASSERT_TRUE(runClock(clock, 300));
    const Read r = readAfter(clock);
    EXPECT_GE(r.ms - msOf(2.0f), 300 - 1.0);
    EXPECT_LE(r.ms - msOf(2.0f), r.after - seekAt + 1.0);
}

TEST_P(MusicClocks, PauseFreezesTheClockAndKeysHaveNoLastingEffect) {
    const Clock clock = GetParam();
    play(clock, tracks().long70, false);
    moskMusicSeek(1.5f);
    ASSERT_TRUE(runClock(clock, 200));
    moskWindowProc(keyEvent(PlatKeyPause));
    const float frozen = pauseTime;
    ASSERT_GT(frozen, 1.5f);

    advance(clock, 300);
    EXPECT_EQ(moskMusicTime(), frozen);
    for (PlatKey key : {PlatKeyPageDown, PlatKeyPageUp, PlatKeyHome}) {
        moskWindowProc(keyEvent(key));
        EXPECT_EQ(moskMusicTime(), frozen) << "key " << key;
    }
    // Unfrozen, the clock runs on from where it was frozen: every frozen
    // read put the stream back there, the last one just before the key.
    const Read resumed = readAfter(clock, [frozen] {
        EXPECT_EQ(moskMusicTime(), frozen);
        moskWindowProc(keyEvent(PlatKeyPause));
    });
    EXPECT_EQ(pauseTime, 0.0f);
    expectJustAfterSeek(resumed, msOf(frozen), "resumed", 1.5);

    // Running, Page Down / Page Up go to the next / previous pattern start.
    expectJustAfterSeek(readAfter(clock, [] { moskWindowProc(keyEvent(PlatKeyPageDown)); }),
                        msOf(2.0f), "Page Down");
    // A seek lands on the whole millisecond just before the pattern start,
    // so the clock is back in pattern 2 only a moment later.
    ASSERT_TRUE(runClock(clock, 50));
    expectJustAfterSeek(readAfter(clock, [] { moskWindowProc(keyEvent(PlatKeyPageUp)); }),
                        msOf(1.0f), "Page Up");
    // In the first pattern Page Up asks for -1: the start.
    expectJustAfterSeek(readAfter(clock,
                                  [] {
                                      moskWindowProc(keyEvent(PlatKeyHome));
                                      moskWindowProc(keyEvent(PlatKeyPageUp));
                                  }),
                        0, "Home, Page Up");
}

TEST_P(MusicClocks, NonLoopingStreamAsksToQuitOnceAtItsEnd) {
    const Clock clock = GetParam();
    const double start = platNowMs();
    play(clock, tracks().short1, false);
    advance(clock, 600);
    moskMusicTime();
    // Not before its end, which no more than a device buffer (23 ms) can
    // come early: on the device that is known only while the wall clock says
    // so.
    if (clock == Clock::Frames || platNowMs() - start < 900) {
        EXPECT_EQ(quitRequested, 0);
    }
    // The end is signalled from the audio thread (or the frame clock) by
    // itself; the main loop only reads the word.
    for (int i = 0; i < 1000 && quitRequested == 0; i++) {
        advance(clock, 20);
        moskMusicTime();
    }
    EXPECT_EQ(quitRequested, 1);
    float end = moskMusicTime();
    EXPECT_NEAR(msOf(end), 1000.0, 1.0) << "the clock stops at the end";
    advance(clock, 200);
    EXPECT_EQ(moskMusicTime(), end);
    EXPECT_EQ(quitRequested, 1) << "the end is signalled once";
}

TEST_P(MusicClocks, LoopingStreamWrapsToZeroAndNeverEnds) {
    const Clock clock = GetParam();
    play(clock, tracks().short1, true);
    // The device clock may run up to a few ms ahead of the wall clock for a
    // while, as it follows the audio thread's wake-ups.
    const double slack = clock == Clock::Frames ? 1.0 : 10.0;
    Read last = readAfter(clock);
    const double start = last.before;
    std::vector<Read> wraps;  // a read before and after each wrap, as {-, before, after}
    while (wraps.size() < 3 && last.after - start < 20000) {
        advance(clock, 10);
        Read r = readAfter(clock);
        // No more time passed between the two reads than this.
        const double passed = r.after - last.before;
        if (r.ms < last.ms) {
            EXPECT_LE(r.ms, passed + slack) << "wraps to the start";
            EXPECT_GE(last.ms, 1000 - passed - slack) << "from the end";
            wraps.push_back({0, last.before, r.after});
        }
        last = r;
    }
    ASSERT_EQ(wraps.size(), 3u) << "the loop goes on";
    for (int i = 1; i < 3; i++) {
        EXPECT_GE(wraps[i].after - wraps[i - 1].before, 1000 - slack) << "one a second";
        EXPECT_LE(wraps[i].before - wraps[i - 1].after, 1000 + slack) << "one a second";
    }
    EXPECT_EQ(quitRequested, 0);
}

INSTANTIATE_TEST_SUITE_P(, MusicClocks, ::testing::Values(Clock::Frames, Clock::Device),
                         [](const ::testing::TestParamInfo<Clock> &info) {
                             return info.param == Clock::Frames ? "FrameCount" : "DummyDevice";
                         });

// Between two reads the clock moves by the time that passed between them, to
// within `slack` ms.
void expectKeepsTime(const Read &a, const Read &b, double slack, const std::string &what) {
    EXPECT_GE(b.ms - a.ms, b.before - a.after - slack) << what;
    EXPECT_LE(b.ms - a.ms, b.after - a.before + slack) << what;
}

TEST_F(Music, DeviceClockRisesSmoothlyAndMutingKeepsIt) {
    play(Clock::Device, tracks().long70, false);
    ASSERT_TRUE(runClock(Clock::Device, 100));
    const Read first = readAfter(Clock::Device);
    Read last = first;
    moskMusicMute(1);
    for (int i = 0; i < 100; i++) {
        sleepMs(5);
        const Read r = readAfter(Clock::Device);
        EXPECT_GE(r.ms, last.ms) << "never backwards";
        // Smooth: each step close to the time between the reads, not a jump
        // to the next 23 ms device buffer.
        expectKeepsTime(last, r, 3.0, "read " + std::to_string(i));
        last = r;
    }
    moskMusicMute(0);
    expectKeepsTime(first, last, 5.0, "muted, the clock keeps wall time");
}

TEST_F(Music, SecondPlayStartsNoSecondChannel) {
    play(Clock::Device, tracks().short2, false);
    PlatStream *first = musicStream;
    ASSERT_TRUE(runClock(Clock::Device, 300));
    moskMusicPlay(tracks().short2.c_str(), tempo, 0);
    EXPECT_EQ(musicStream, first);
    EXPECT_EQ(musicChannel, 0);
    EXPECT_GT(msOf(moskMusicTime()), 250.0) << "the first stream plays on";
}

TEST_F(Music, SpectrumOfASinePeaksInItsBin) {
    const std::string path = tracks().dir + "/sine.mp3";
    ASSERT_TRUE(writeToneMp3(path, 1.0, 1000.0, 0.5));
    writeSync(tracks().dir + "/sine.sync", [](int, int) { return 0.0f; });
    play(Clock::Frames, path, false);
    framesPresented = 500;
    moskAnalyzeAudio();
    int peak = 0;
    for (int k = 1; k < 512; k++)
        if (spectrum[k] > spectrum[peak]) peak = k;
    // 1000 Hz / (44100 Hz / 1024) = bin 23.2.
    EXPECT_NEAR(peak, 23, 1);
    // Half-scale sine: about 0.5, less the loss between bins.
    EXPECT_GT(spectrum[peak], 0.4f);
    EXPECT_LT(spectrum[peak], 0.55f);
    for (int k = 40; k < 512; k++) ASSERT_LT(spectrum[k], 0.01f) << "bin " << k;

    // Before the music starts nothing has been heard.
    framesPresented = 0;
    moskAnalyzeAudio();
    for (int k = 0; k < 512; k++) ASSERT_EQ(spectrum[k], 0.0f) << "bin " << k;
}

// Tracks at other rates play through the converter: the device clock still
// counts the file's own time, and the length is the file's.
TEST_F(Music, OtherRatesAndChannelCountsKeepRealTime) {
    struct Track {
        const char *name;
        int rate, channels;
    };
    for (Track t : {Track{"48k_mono", 48000, 1}, Track{"22k_stereo", 22050, 2}}) {
        SCOPED_TRACE(t.name);
        const std::string path = tracks().dir + "/" + t.name + ".mp3";
        ASSERT_TRUE(writeToneMp3(path, 5.0, 1000.0, 0.5, t.rate, t.channels));
        writeSync(tracks().dir + "/" + t.name + ".sync", [](int, int) { return 0.0f; });
        play(Clock::Device, path, false);
        EXPECT_NEAR(platStreamLengthMs(musicStream), 5000.0, 2.0);
        ASSERT_TRUE(runClock(Clock::Device, 100));
        const Read first = readAfter(Clock::Device);
        sleepMs(1500);
        const Read last = readAfter(Clock::Device);
        ASSERT_LT(last.ms, 5000.0) << "still playing";
        expectKeepsTime(first, last, 5.0, t.name);
        moskTestResetMusic();
    }
}

TEST(SyncLookup, InterpolatesRowsAndClampsToTheEnds) {
    const std::string path = makeTempDir() + "/ramp.sync";
    writeSync(path, rampRow);
    moskLoadSyncEnvelope(path.c_str(), tempo);
    for (int c = 0; c < syncChannels; c++) {
        EXPECT_EQ(syncLookup(c, 0.0f), 0.0f) << "T = 0 reads row 0";
        EXPECT_EQ(syncLookup(c, -1.0f), 0.0f) << "before the start: row 0";
        EXPECT_EQ(syncLookup(c, 60.0f), 0.0f) << "past the end: the last row";
        // T = 1 pattern is row 164.38: rows 164 and 165 mixed.
        double u = patternMs / 40.0;
        float f = (float)std::fmod(u, 1.0);
        EXPECT_NEAR(f, 0.38, 0.01);
        EXPECT_FLOAT_EQ(syncLookup(c, 1.0f), (1 - f) * rampRow(164, c) + f * rampRow(165, c));
        // A whole row reads that row.
        EXPECT_NEAR(syncLookup(c, (float)(1000 * 40.0 / patternMs)), rampRow(1000, c), 1e-3);
        // The last interval mixes the last full row with the zero end row.
        EXPECT_NEAR(syncLookup(c, (float)(8055.5 * 40.0 / patternMs)), 0.5 * rampRow(8055, c),
                    1e-3);
    }
}

// A working directory for the demo: the production's data (images, shader
// sources) linked in, but no track and no envelope table.
std::string demoDirWithoutTrack() {
    const std::string dir = makeTempDir();
    const std::string data = dir + "/data", source = std::string(VESSELS_SOURCE_DIR) + "/data";
    mkdir(data.c_str(), 0755);
    DIR *d = opendir(source.c_str());
    while (dirent *e = d ? readdir(d) : nullptr) {
        std::string name = e->d_name;
        if (name == "." || name == ".." || name == "veruvad.mp3" || name == "veruvad.sync")
            continue;
        EXPECT_EQ(symlink((source + "/" + name).c_str(), (data + "/" + name).c_str()), 0);
    }
    if (d) closedir(d);
    return dir;
}

// Start-up with a broken music directory: a clear report naming the file,
// exit code 1; damaged or unusual but valid tracks play. Each case runs the
// demo in a scratch working directory, in a child whose memory stays small.
TEST(MusicFiles, EachTrackOrTableGivesItsReportOrPlays) {
    const std::string tone = toneMp3Bytes(1.0);
    ASSERT_FALSE(tone.empty());
    std::string zeros(syncRowCount * syncChannels * sizeof(float), '\0');
    std::string nan = zeros;
    const float bad = NAN;
    memcpy(&nan[16 * 100 + 8], &bad, 4);
    std::string random;
    Rng rng = rngMake(7);
    for (int i = 0; i < 40000; i++) random += (char)(rngNext(rng) & 255);

    // Damaged, at other rates, with a lying length tag: all valid MPEG audio.
    std::string damaged = toneMp3Bytes(2.0);
    damaged.insert(damaged.size() / 2 + 77, random.substr(0, 3000));
    const std::string mono48 = toneMp3Bytes(1.0, 1000.0, 0.5, 48000, 1);
    const std::string stereo22 = toneMp3Bytes(1.0, 1000.0, 0.5, 22050, 2);
    const std::string lying = withClaimedFrameCount(tone, 0xFFFFFFFFu);
    std::string longTable = zeros + '\0';
    struct Case {
        const char *name;
        const std::string *mp3Bytes;  // null: no file
        const std::string *syncBytes;
        std::vector<std::string> args;
        const char *audioDriver;  // SDL_AUDIODRIVER for the child
        int exitCode;
        std::vector<std::string> says;
        int stderrLines = -1;  // when not -1: exactly that many lines on stderr
        bool tableIsDirectory = false;
        bool trackIsDirectory = false;
    };
    const std::vector<std::string> base = {"--no-message-boxes", "--windowed", "--no-dialog",
                                           "--frames", "3"};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> a = base;
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    };
    const std::string empty;
    const std::string truncated = zeros.substr(0, 1000);
    std::vector<Case> cases = {
        {"missing track",
         nullptr,
         &zeros,
         with({"--no-sound"}),
         "dummy",
         1,
         {"error opening file: ", "/data/veruvad.mp3 (data folder "}},
        {"empty track",
         &empty,
         &zeros,
         with({"--no-sound"}),
         "dummy",
         1,
         {"data/veruvad.mp3", "Unknown file format"}},
        {"random bytes",
         &random,
         &zeros,
         with({"--no-sound"}),
         "dummy",
         1,
         {"data/veruvad.mp3", "Unknown file format"}},
        {"missing table",
         &tone,
         nullptr,
         with({"--no-sound"}),
         "dummy",
         1,
         {"error opening file: ", "/data/veruvad.sync (data folder "}},
        {"truncated table",
         &tone,
         &truncated,
         with({"--no-sound"}),
         "dummy",
         1,
         {"data/veruvad.sync", "wrong size", "1000 bytes"}},
        {"table with a NaN",
         &tone,
         &nan,
         with({"--no-sound"}),
         "dummy",
         1,
         {"data/veruvad.sync", "row 100, channel 2"}},
        {"no audio device",
         &tone,
         &zeros,
         with({}),
         "no-such-driver",
         1,
         {"Error initializing output device.", "--no-sound"}},
        {"--no-sound needs no device",
         &tone,
         &zeros,
         with({"--no-sound"}),
         "no-such-driver",
         0,
         {}},
        {"--fixed-fps needs no device",
         &tone,
         &zeros,
         with({"--fixed-fps", "30000/1001"}),
         "no-such-driver",
         0,
         {}},
        {"junk in the middle of the track",
         &damaged,
         &zeros,
         with({"--no-sound"}),
         "dummy",
         0,
         {"MOSK: data/veruvad.mp3: damaged data passed over at 0:0", "the rest plays"},
         1},
        {"48 kHz mono", &mono48, &zeros, with({"--no-sound"}), "dummy", 0, {}, 0},
        {"22.05 kHz stereo", &stereo22, &zeros, with({"--no-sound"}), "dummy", 0, {}, 0},
        {"length tag claiming 4294967295 frames",
         &lying,
         &zeros,
         with({"--no-sound"}),
         "dummy",
         0,
         {},
         0},
        {"table one byte too long",
         &tone,
         &longTable,
         with({"--no-sound"}),
         "dummy",
         1,
         {"data/veruvad.sync: larger than 128912 bytes, too large for the sync envelope"}},
        {"track is a directory",
         nullptr,
         &zeros,
         with({"--no-sound"}),
         "dummy",
         1,
         {"data/veruvad.mp3: read error (Is a directory)"},
         -1,
         false,
         true},
        {"table is a directory",
         &tone,
         nullptr,
         with({"--no-sound"}),
         "dummy",
         1,
         {"data/veruvad.sync: read error (Is a directory)"},
         -1,
         true},
    };
    const char *savedDriver = getenv("SDL_AUDIODRIVER");
    const std::string saved = savedDriver ? savedDriver : "";
    // Memory: what a run with a good short track takes, and a cap on the
    // address space far above it, so that a runaway allocation fails in the
    // child. No case may take much more than the good run.
    const long addressSpaceMb = 2048;
    long baselineMb = 0;
    {
        const std::string dir = demoDirWithoutTrack();
        ASSERT_TRUE(writeFileAtomic(dir + "/data/veruvad.mp3", tone));
        ASSERT_TRUE(writeFileAtomic(dir + "/data/veruvad.sync", zeros));
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ChildResult r =
            runVessels(with({"--no-sound", "--data", dir + "/data"}), 30, dir, addressSpaceMb);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        baselineMb = r.peakRssMb;
    }
    for (const Case &c : cases) {
        const std::string dir = demoDirWithoutTrack();
        if (c.mp3Bytes) {
            ASSERT_TRUE(writeFileAtomic(dir + "/data/veruvad.mp3", *c.mp3Bytes));
        }
        if (c.syncBytes) {
            ASSERT_TRUE(writeFileAtomic(dir + "/data/veruvad.sync", *c.syncBytes));
        }
        if (c.tableIsDirectory) {
            ASSERT_EQ(mkdir((dir + "/data/veruvad.sync").c_str(), 0700), 0);
        }
        if (c.trackIsDirectory) {
            ASSERT_EQ(mkdir((dir + "/data/veruvad.mp3").c_str(), 0700), 0);
        }
        setenv("SDL_AUDIODRIVER", c.audioDriver, 1);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--data", dir + "/data"});
        ChildResult r = runVessels(args, 30, dir, addressSpaceMb);
        EXPECT_FALSE(r.timedOut) << c.name;
        EXPECT_LT(r.peakRssMb, baselineMb + 64) << c.name;
        if (c.stderrLines >= 0) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.stderrLines) << c.name << "\n"
                                                                                   << r.err;
        }
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err;
        if (c.exitCode != 0) {
            EXPECT_NE(r.err.find("MOSK: "), std::string::npos) << c.name << "\n" << r.err;
        }
        for (const std::string &s : c.says)
            EXPECT_NE(r.err.find(s), std::string::npos) << c.name << ": no '" << s << "' in\n"
                                                        << r.err;
    }
    if (savedDriver)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

// With Loop off the end of the music ends the demo without any key.
TEST(MusicFiles, EndOfTheTrackEndsTheDemo) {
    const std::string dir = demoDirWithoutTrack();
    ASSERT_TRUE(writeToneMp3(dir + "/data/veruvad.mp3", 1.0));
    writeSync(dir + "/data/veruvad.sync", [](int, int) { return 0.0f; });
    const double start = platNowMs();
    ChildResult r = runVessels(
        {"--no-message-boxes", "--windowed", "--no-dialog", "--no-sound", "--data", dir + "/data"},
        180, dir);
    const double took = platNowMs() - start;
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_GT(took, 1000.0) << "not before the music has played";
}
