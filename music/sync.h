// The SyncEnvelope: four loudness envelopes of the track, one row per 40 ms
// of music, read by linear interpolation at a DemoTime. The table is made
// from the track at build time (tools/envelope) and stored beside it as
// syncRowCount rows of four little-endian float32, no header.
#pragma once

const int syncRowCount = 8057;  // 322.28 s
const int syncChannels = 4;
const double syncRowMs = 40.0;

// Process-wide. Owner: moskLoadSyncEnvelope, which fills both once when the
// music starts; all zeros until then, never reset. The tempo is the
// track's (beats per minute), which turns a DemoTime into a row.
extern float syncEnvelope[syncRowCount][syncChannels];
extern float syncTempo;

// Channel c (0..3) at DemoTime T, interpolated between the two rows around
// it; clamped to the first and last row. Row 0 before a table is loaded.
float syncLookup(int c, float T);

// ---- Internals: for the shell, the tools and the tests; a scene calls none ----
// Loads the table file of a track played at `tempo`; fatal (naming the file) when it is missing,
// has the wrong size or holds a value that is not a non-negative number.
void moskLoadSyncEnvelope(const char *path, float tempo);
