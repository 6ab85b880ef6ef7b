// Where a frame's time goes on the GL: an optional clock that, while it
// runs, drains the rasteriser (glFinish) at every mark and charges the wall
// time since the previous mark to the step the mark names. Off it costs a
// test of one pointer; the benchmarks switch it on for frames of their own.
#pragma once

enum { StepClockMaxSteps = 48 };

// Wall milliseconds and marks per step, steps in the order first marked.
struct StepClock {
    int count;
    const char *names[StepClockMaxSteps];  // static strings, compared by content
    double ms[StepClockMaxSteps];
    long marks[StepClockMaxSteps];
    double last;  // wall time of the previous mark
};

// Process-wide: the running clock, null while none runs (the start value;
// set and cleared by its owner, a benchmark).
extern StepClock *stepClock;

// Drains the rasteriser and starts timing from now (no step charged).
void moskStepClockStart(StepClock *clock);
// When a clock runs: drains the rasteriser and charges the time since the
// previous mark to `step`. Does nothing otherwise.
void moskStepMark(const char *step);
// The clock's total over all steps.
double moskStepClockTotal(const StepClock &clock);
