// Captures split across processes and machines: a plan of segment jobs of
// about equal cost, segments that start anywhere in the span and come out
// as a whole capture would have drawn them, and the join of their frames
// into one video with the sound of the whole span. The segments run on
// whatever runs command lines (GNU parallel, a batch scheduler).
#pragma once
#include <vector>

#include "shell/capture.h"

// The frame a segment starting at frame `first` of the span has to play
// from, so that everything the frames keep for later frames is as a whole
// capture of the span has it at `first`: the latest frame at or before it
// from which every kept state is the same (the span's start at the latest).
// Moves the music clock.
long moskPreRollStart(const CaptureSpan &s, long first);
// --segment A-B: the pre-roll unseen, then frames A .. B-1 into the folder
// OUT, then its record (segment.txt) once every frame is written. Returns
// the exit code.
int moskRunSegment(const CaptureSpan &s);
// Before start-up: the folder of a segment is made with its parents.
void moskPrepareSegmentFolder();
// --capture-plan N and --capture-join, which need the track but no window.
// Returns the exit code.
int moskRunFarmCommand();

// ---- For the tests and the benchmark ----
// Per-frame cost of the scene at 640x360 (CPU milliseconds).
double moskSceneCostMs(int scene);
// Splits frames whose costs are given into n segments of about equal cost;
// returns the n + 1 boundaries (0 first, the frame count last).
std::vector<long> moskSplitByCost(const std::vector<double> &cost, int n);
