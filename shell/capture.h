// Captures: the production rendered offscreen frame by frame on the
// fixed-rate clock, through the main loop's own frame function, into a video
// made by ffmpeg or a folder of numbered PNG frames, with the music of the
// same span.
#pragma once
#include <string>
#include <vector>

// Before start-up, so that a mistake costs no set-up: a video needs ffmpeg
// and a writable OUT; a folder is made when missing. Fatal otherwise.
void moskCheckCaptureOutput();
// After start-up and set-up: renders the span into OUT, shows progress on
// stderr and shuts down. Returns the exit code: 0, 2 for a span outside the
// track, 130 when interrupted (OUT then holds what was rendered).
int moskRunCapture();

// The frames of a capture lie at startMs + k / R seconds, k = 0 .. frames-1,
// all before endMs.
struct CaptureSpan {
    double startMs, endMs;
    long frames;
};
// The span the options ask for; false (with the reason on stderr) when the
// track does not hold it.
bool moskFindCaptureSpan(CaptureSpan *s);
// Writes frame k of the span as a numbered PNG into the folder OUT.
void moskWriteCaptureFrame(long k, const std::vector<unsigned char> &picture);
// Starts ffmpeg on OUT with the sound of the whole span.
struct VideoEncoder;
void moskStartCaptureVideo(const CaptureSpan &s, VideoEncoder *e);
// Sends one frame; ends the run with a report when ffmpeg has stopped.
void moskSendCaptureFrame(VideoEncoder *e, const std::vector<unsigned char> &picture);
// Finishes the video; ends the run with a report when ffmpeg failed.
void moskFinishCaptureVideo(VideoEncoder *e);
// True when ffmpeg or the user asked to stop (Ctrl-C, SIGTERM).
bool moskCaptureInterrupted();
