// Captures: the production rendered offscreen frame by frame on the
// fixed-rate clock, through the main loop's own frame function, into a video
// made by ffmpeg or a folder of numbered PNG frames, with the music of the
// same span.
#pragma once
#include <string>

// Before start-up, so that a mistake costs no set-up: a video needs ffmpeg
// and a writable OUT; a folder is made when missing. Fatal otherwise.
void moskCheckCaptureOutput();
// After start-up and set-up: renders the span into OUT, shows progress on
// stderr and shuts down. Returns the exit code: 0, 2 for a span outside the
// track, 130 when interrupted (OUT then holds what was rendered).
int moskRunCapture();
