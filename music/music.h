// The music stream and the demo clock. DemoTime counts patterns of 16 beats
// since the start of the track.
#pragma once

extern float bpm;
// Frozen clock value; 0 means the clock runs.
extern float pauseTime;

void moskMusicPlay(const char *path, float tempo, int loop);
float moskMusicTime();
void moskMusicSeek(float t);
void moskMusicMute(int on);
void moskMusicClose();
