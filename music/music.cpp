// Provisional clock until the stream lands: DemoTime from the wall clock.
#include "music/music.h"

#include "platform/platform.h"

float bpm;
float pauseTime;
static double startMs;

static double msToDemoTime(double ms) { return ms / 60000.0 * bpm * 0.0625; }

void moskMusicPlay(const char *, float tempo, int) {
    bpm = tempo;
    startMs = platNowMs();
}

float moskMusicTime() {
    if (pauseTime != 0.0f) {
        moskMusicSeek(pauseTime);
        return pauseTime;
    }
    return (float)msToDemoTime(platNowMs() - startMs);
}

void moskMusicSeek(float t) {
    double ms = t < 0 ? 0 : t / (bpm * 0.0625) * 60000.0;
    startMs = platNowMs() - ms;
}

void moskMusicMute(int) {}
void moskMusicClose() {}
