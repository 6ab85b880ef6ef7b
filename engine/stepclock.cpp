/*
 * Charges wall and CPU time to named steps as differences between successive marks. Starting a
 * clock sets its reference times and publishes it through a global pointer. Each mark then finds
 * or appends its step, adds the time that has passed and moves the reference forward, so the
 * charged intervals join without gaps.
 */
#include "engine/stepclock.h"

#include <time.h>

#include <chrono>
#include <cstring>

#include "engine/glentry.h"

StepClock *stepClock;

static double wallMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

static double processCpuMs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void moskStepClockStart(StepClock *clock) {
    // Work queued before the start is finished first, so that the first mark is not charged for
    // it.
    glFinish();
    clock->last = wallMs();
    clock->lastCpu = processCpuMs();
    stepClock = clock;
}

void moskStepMark(const char *step) {
    StepClock *c = stepClock;
    if (!c) return;
    glFinish();
    const double now = wallMs(), cpu = processCpuMs();
    int i = 0;
    while (i < c->count && strcmp(c->names[i], step) != 0) i++;
    if (i == c->count) {
        if (c->count == StepClockMaxSteps)
            i = StepClockMaxSteps - 1;  // the last slot takes the rest
        else
            c->names[c->count++] = step;
    }
    c->ms[i] += now - c->last;
    c->cpuMs[i] += cpu - c->lastCpu;
    c->marks[i]++;
    c->last = now;
    c->lastCpu = cpu;
}

double moskStepClockTotal(const StepClock &clock) {
    double total = 0;
    for (int i = 0; i < clock.count; i++) total += clock.ms[i];
    return total;
}

double moskStepClockCpuTotal(const StepClock &clock) {
    double total = 0;
    for (int i = 0; i < clock.count; i++) total += clock.cpuMs[i];
    return total;
}
