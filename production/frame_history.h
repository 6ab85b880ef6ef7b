// What a frame keeps for the frames after it. A capture that starts inside
// the production has to reach the state a longer capture has there: it
// plays a stretch before its first frame (a pre-roll), from the last frame
// where every kept state is the same whatever came before. These values
// say, for the frame at the music clock's position, which kept states it
// changes and which it starts afresh. They are read from the frame values
// and the scene choice only; nothing is drawn.
#pragma once

enum KeptState {
    KeptFrameCopy,      // the frame copy the next frame reads (echo, feedback, reflections)
    KeptOpeningTunnel,  // openingTunnel: positions of the gathering particles
    KeptWalker,         // walker: legs, body and footsteps
    KeptShrineGrowth,   // shrineGrowth
    KeptOverlayLayer,   // overlayLayer: its growth and the focus that lags it
    KeptStateCount
};

struct FrameHistory {
    int scene;  // SceneId of the frame
    // The frame changes the state.
    bool writes[KeptStateCount];
    // The state after the frame is the same whatever it was before.
    bool restarts[KeptStateCount];
    // The frame's picture shows the state as it was before the frame.
    bool reads[KeptStateCount];
};

// For the frame the music clock is at now (the fixed-rate clock, seeked to
// it): reads the spectrum there, as the frame itself would.
FrameHistory frameHistoryNow(int finalVersion);
