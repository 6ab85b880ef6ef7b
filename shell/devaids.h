// Developer aids: numbered screenshots and the tick recorder.
#pragma once

enum { tickTableSize = 1024 };
// Process-wide state of the developer aids (shell/devaids.cpp): the ticks
// recorded by Space (moskRecordTick), kept for the whole run and written on
// Escape. The screenshot number is private to the unit. All zero at start;
// moskTestResetDevAids puts them back.
extern int ticktable[tickTableSize];
extern int tickCount;

// Writes the back buffer to "qbx%05i.bmp" (numbered from 0 each run).
void moskScreenshot();
// Writes the recorded ticks to "ticks.inc" as a C table.
void moskWriteTicks();

// ---- Port helpers: this implementation's own pieces; a scene calls none ----
// Records trunc(t * 64); ignored once the table is full.
void moskRecordTick(float t);

// ---- Test hooks: only for the tests ----
// No ticks recorded, screenshots numbered from 0 again.
void moskTestResetDevAids();
