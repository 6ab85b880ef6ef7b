// Where a frame's time goes on the GL: an optional clock that, while it
// runs, drains the rasteriser (glFinish) at every mark and charges the wall
// time since the previous mark to the step the mark names. Off it costs a
// test of one pointer; the benchmarks switch it on for frames of their own.
#pragma once

enum { StepClockMaxSteps = 48 };

// Wall milliseconds, CPU milliseconds of all the process's threads (the
// rasteriser's among them: the work a step costs, whatever else the
// machine is doing) and marks per step, steps in the order first marked.
struct StepClock {
    int count;
    const char *names[StepClockMaxSteps];  // static strings, compared by content
    double ms[StepClockMaxSteps];
    double cpuMs[StepClockMaxSteps];
    long marks[StepClockMaxSteps];
    double last, lastCpu;  // wall and CPU time of the previous mark
};

// Process-wide: the running clock, null while none runs (the start value;
// set and cleared by its owner, a benchmark).
extern StepClock *stepClock;

// Drains the rasteriser and starts timing from now (no step charged).
void moskStepClockStart(StepClock *clock);
// When a clock runs: drains the rasteriser and charges the time since the
// previous mark to `step`. Does nothing otherwise.
void moskStepMark(const char *step);
// The clock's totals over all steps: wall and CPU milliseconds.
double moskStepClockTotal(const StepClock &clock);
double moskStepClockCpuTotal(const StepClock &clock);
