// Turns the score (arrangement.h) into notes and renders them.
#pragma once
#include "arrangement.h"
#include "voices.h"

#include <string>
#include <vector>

struct ScoreEvent {
    Instrument instrument;
    VoiceNote note;
};

// Every note of the piece, in score order. On a malformed figure (unknown
// clip, bad note name, bar of the wrong length) returns false and says why.
bool sequenceScore(std::vector<ScoreEvent> *events, std::string *error);

// Renders the events into the buses: first the kick side-chain, then every
// voice.
void renderScore(MixBus &bus, const std::vector<ScoreEvent> &events);

// Parses a note name such as "D2", "Bb3", "F#4" to a MIDI number.
bool parseNoteName(const std::string &token, int *midi);
