// Captures: the production rendered offscreen frame by frame on the
// fixed-rate clock, through the main loop's own frame function, into a video
// made by ffmpeg or a folder of numbered PNG frames, with the music of the
// same span.
#pragma once
#include <string>

enum CaptureKind { CaptureBad, CaptureVideo, CaptureFolder };

// What OUT names: a video when it ends in .mp4 or .mkv; a folder when it is
// one or its last part has no extension (the folder is then made); anything
// else, a mistaken video name most likely, is bad.
CaptureKind moskCaptureKind(const std::string &out);
// True when the options ask for a capture.
bool moskCaptureMode();
// Before start-up, so that a mistake costs no set-up: a video needs ffmpeg
// and a writable OUT; a folder is made when missing. Fatal otherwise.
void moskCheckCaptureOutput();
// After start-up and set-up: renders the span into OUT, shows progress on
// stderr and shuts down. Returns the exit code: 0, 2 for a span outside the
// track, 130 when interrupted (OUT then holds what was rendered).
int moskRunCapture();
