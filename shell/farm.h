// Captures split across processes and machines: a plan of segment jobs of
// about equal cost, segments that start anywhere in the span and come out
// as a whole capture would have drawn them, and the join of their frames
// into one video with the sound of the whole span. The segments run on
// whatever runs command lines (GNU parallel, a batch scheduler).
#pragma once
#include "shell/capture.h"

// The frame a segment of frames first .. end-1 of the span has to play
// from, so that everything those frames read from earlier frames is as a
// whole capture of the span has it: the latest frame at or before `first`
// from which every such kept state is the same (the span's start at the
// earliest). *drawnFrom: the first pre-roll frame whose pixels can reach
// the segment (through the frame copy); the frames before it need their
// CPU work only. Moves the music clock.
long moskPreRollStart(const CaptureSpan &s, long first, long end, long *drawnFrom);
// --segment A-B (with --capture): the span as a capture finds it, the pre-roll unseen, then frames
// A .. B-1 into the folder OUT, then its record (segment.txt) once every frame is written. Returns
// the exit code.
int moskRunSegment();
// Before start-up: the folder of a segment is made with its parents.
void moskPrepareSegmentFolder();
// --capture-plan N and --capture-join, which need the track but no window.
// Returns the exit code.
int moskRunFarmCommand();
