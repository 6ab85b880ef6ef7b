// Single pictures without a window on screen or a sound device: --frame
// renders the frame at one DemoTime into a PNG file, --walk renders frames
// across the whole track. Both draw offscreen through the main loop's own
// frame function, on the fixed-rate clock.
#pragma once

// Renders the frame the clock shows at DemoTime t after the seek and, with
// --from, every frame from there on the fixed-rate clock up to t. The
// picture stays in the offscreen buffer.
void moskRenderFramesTo(float t, bool fromGiven, float from);
// After start-up and set-up: renders what the options ask for, writes the
// picture and shuts down. Returns the exit code.
int moskRunStill();
