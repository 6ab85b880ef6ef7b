/*
 * Turns the section and cue tables into a flat list of timed notes, then plays that list into the
 * buses. sequenceScore parses each lane's clip, repeats it across its section and appends the
 * cues; both paths end in pushNote, which converts beats to samples and attaches the instrument's
 * channel settings. The first bad clip, step or note name stops the work with a message, leaving
 * the list incomplete. renderScore needs a bus already sized by mixBusInit, and it goes through
 * the events twice: once for the side-chain curve, once for the sound.
 */
#include "sequencer.h"

#include "voices.h"

#include <cctype>
#include <cstring>
#include <sstream>

namespace {

struct Step {
    int index;   // step where the note starts
    int length;  // steps it is held
    std::vector<double> pitches;
    float velocity;
};

struct ParsedClip {
    int stepCount;
    std::vector<Step> notes;
};

// A single space anywhere makes the whole clip a note clip. Drum patterns must therefore be
// written without spaces, even around the bar lines, or their marks would be read as note names.
bool isNoteClip(const Clip &c) { return std::strchr(c.steps, ' ') != nullptr; }

// A '|' separates bars and does not close them: "a|b|" yields three bars, the last one empty, and
// parseClip then rejects that bar for its step count.
std::vector<std::string> splitBars(const char *text) {
    std::vector<std::string> bars(1);
    for (const char *p = text; *p; p++) {
        if (*p == '|')
            bars.emplace_back();
        else
            bars.back() += *p;
    }
    return bars;
}

bool parseClip(const Clip &c, int defaultPitch, ParsedClip *out, std::string *error) {
    // A bar is four beats, so steps of 0.25 beat need exactly 16 tokens per bar. Checking each bar
    // separately lets the error name the one that is off.
    int perBar = (int)std::lround(4.0 / c.stepBeats);
    out->stepCount = 0;
    out->notes.clear();
    std::vector<std::string> bars = splitBars(c.steps);
    for (size_t b = 0; b < bars.size(); b++) {
        std::vector<std::string> tokens;
        if (isNoteClip(c)) {
            std::istringstream in(bars[b]);
            std::string t;
            while (in >> t) tokens.push_back(t);
        } else {
            for (char ch : bars[b])
                if (!std::isspace((unsigned char)ch)) tokens.push_back(std::string(1, ch));
        }
        if ((int)tokens.size() != perBar) {
            *error = std::string("clip \"") + c.name + "\" bar " + std::to_string(b + 1) + " has " +
                     std::to_string(tokens.size()) + " steps, expected " + std::to_string(perBar);
            return false;
        }
        for (const std::string &t : tokens) {
            int index = out->stepCount++;
            if (t == ".") continue;
            if (t == "-") {
                // A hold extends the last note only if it still reaches this step. In "D3 - - . -"
                // the note grows to three steps; the final hold sits at step 4 while the note
                // ended at 3, so it acts as a rest. Step numbers run on across bars, so a note can
                // be held over a bar line.
                if (!out->notes.empty() &&
                    out->notes.back().index + out->notes.back().length == index)
                    out->notes.back().length++;
                continue;
            }
            Step s;
            s.index = index;
            s.length = 1;
            if (!isNoteClip(c)) {
                // Any other character maps to -1, which marks it as unknown for the check below.
                s.velocity = t == "X" ? 1.0f : t == "x" ? 0.8f : t == "o" ? 0.45f : -1.0f;
                if (s.velocity < 0.0f) {
                    *error = std::string("clip \"") + c.name + "\": unknown drum step '" + t + "'";
                    return false;
                }
                s.pitches.push_back(defaultPitch);
            } else {
                std::string body = t;
                s.velocity = 0.8f;
                // A leading '^' accents the whole step, so it is written once before a chord and
                // not before each of its notes.
                if (body[0] == '^') {
                    s.velocity = 1.0f;
                    body = body.substr(1);
                }
                std::string part;
                std::istringstream chord(body);
                while (std::getline(chord, part, '+')) {
                    int midi;
                    if (!parseNoteName(part, &midi)) {
                        *error = std::string("clip \"") + c.name + "\": bad note '" + part + "'";
                        return false;
                    }
                    s.pitches.push_back(midi);
                }
            }
            out->notes.push_back(s);
        }
    }
    return true;
}

// Pan offsets that make some parts move across the stereo field.
float stepPan(Instrument inst, int step) {
    switch (inst) {
    case InstPluck:
        return (step % 2) ? 0.45f : -0.45f;
    case InstHat:
        return (step % 4 == 2) ? 0.15f : 0.0f;
    case InstBell:
        return (step % 2) ? -0.35f : 0.35f;
    case InstTom:
        // Moves from left towards right over eight steps, -0.5 to 0.375, then jumps back. The
        // channel's own pan of -0.2 is added later, giving -0.7 to 0.175.
        return -0.5f + 0.125f * (step % 8);
    default:
        return 0.0f;
    }
}

// Builds one event per pitch. The channel's send is copied into the note, so the pan offset
// changes this note alone and leaves the table as it is.
void pushNote(std::vector<ScoreEvent> *events, Instrument inst, double startBeat, double gateBeats,
              double pitch, float velocity, float tone, float panOffset, uint32_t seed) {
    ScoreEvent e;
    e.instrument = inst;
    e.note.start = beatsToSamples(startBeat);
    // The gate is the difference between two converted positions, not a converted length, so that
    // a note's end lines up with the start of a note on that beat and rounding does not build up.
    e.note.gate = beatsToSamples(startBeat + gateBeats) - e.note.start;
    e.note.pitch = pitch;
    e.note.velocity = velocity;
    e.note.tone = tone;
    e.note.seed = seed;
    // Indexed directly by instrument; the instrument stored in the row is not checked, so the rows
    // of kChannels must stay in enum order.
    e.note.send = kChannels[inst].send;
    e.note.send.pan = std::fmax(-1.0f, std::fmin(1.0f, e.note.send.pan + panOffset));
    events->push_back(e);
}

}  // namespace

// Accepts a capital letter, at most one accidental and a non-negative octave, and writes `midi`
// only on success. C4 gives 12 * 5 + 0 = 60 and Bb2 gives 12 * 3 + 10 = 46. An accidental may
// cross the octave: Cb4 gives 59, the same as B3.
bool parseNoteName(const std::string &token, int *midi) {
    static const int semis[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    if (token.size() < 2 || token[0] < 'A' || token[0] > 'G') return false;
    int semi = semis[token[0] - 'A'];
    size_t i = 1;
    if (token[i] == '#') {
        semi++;
        i++;
    } else if (token[i] == 'b') {
        semi--;
        i++;
    }
    if (i >= token.size()) return false;
    int octave = 0;
    for (; i < token.size(); i++) {
        if (!std::isdigit((unsigned char)token[i])) return false;
        octave = octave * 10 + (token[i] - '0');
    }
    *midi = 12 * (octave + 1) + semi;
    return true;
}

bool sequenceScore(std::vector<ScoreEvent> *events, std::string *error) {
    events->clear();
    // One counter for the whole score gives each note its own seed, and the same tables produce
    // the same seeds on every run.
    uint32_t seed = 1;
    for (int s = 0; s < kSectionCount; s++) {
        const Section &sec = kSections[s];
        double from = sec.from * kPatternBeats, to = sec.to * kPatternBeats;
        for (const Lane &lane : sec.lanes) {
            // The first lane without a clip name ends the section's list.
            if (!lane.clip) break;
            const Clip *clip = findClip(lane.clip);
            if (!clip) {
                *error = std::string("section \"") + sec.name + "\": no clip \"" + lane.clip + "\"";
                return false;
            }
            ParsedClip parsed;
            // Drum steps carry no pitch of their own and get 50, which is D3; note clips ignore
            // this value.
            if (!parseClip(*clip, 50, &parsed, error)) return false;
            double loopBeats = parsed.stepCount * clip->stepBeats;
            for (int loop = 0; from + loop * loopBeats < to; loop++) {
                for (const Step &st : parsed.notes) {
                    double beat = from + loop * loopBeats + st.index * clip->stepBeats;
                    // Steps are in ascending order, so the rest of this pass can be skipped. The
                    // tolerance catches a step that belongs on the section's end but lands just
                    // below it through rounding, which would otherwise leave a stray note with
                    // almost no length.
                    if (beat >= to - 1e-9) break;
                    // A held note is cut at the section's end: four beats starting one beat before
                    // it become one.
                    double gate = std::fmin(st.length * clip->stepBeats, to - beat);
                    // Progress through the section, not through the clip, so a tone sweep carries
                    // on smoothly across loops.
                    float u = (float)((beat - from) / (to - from));
                    float tone = lane.toneFrom + (lane.toneTo - lane.toneFrom) * u;
                    float vel = lane.level * st.velocity;
                    for (double pitch : st.pitches)
                        pushNote(events, lane.instrument, beat, gate, pitch, vel, tone,
                                 stepPan(lane.instrument, st.index), seed++);
                }
            }
        }
    }
    for (int c = 0; c < kCueCount; c++) {
        const Cue &cue = kCues[c];
        std::string notes = cue.note;
        std::string part;
        std::istringstream chord(notes);
        while (std::getline(chord, part, '+')) {
            int midi;
            if (!parseNoteName(part, &midi)) {
                *error = "cue at " + std::to_string(cue.at) + ": bad note '" + part + "'";
                return false;
            }
            // The position is converted from patterns to beats here, while the length is already
            // in beats.
            pushNote(events, cue.instrument, cue.at * kPatternBeats, cue.lengthBeats, midi,
                     cue.level, cue.tone, 0.0f, seed++);
        }
    }
    return true;
}

void renderScore(MixBus &bus, const std::vector<ScoreEvent> &events) {
    // All dips are drawn before any voice runs, since a voice is ducked at the moment it writes;
    // in a single pass, notes listed ahead of a kick would miss its dip. A full-velocity kick asks
    // for 0.75, so the bass, with a side-chain depth of 0.6, drops to 1 - 0.6 * 0.75 = 0.55 of its
    // level.
    for (const ScoreEvent &e : events)
        if (e.instrument == InstKick)
            mixBusAddDuck(bus, e.note.start, 0.75f * e.note.velocity, 0.1f);

    for (const ScoreEvent &e : events) {
        const VoiceNote &n = e.note;
        switch (e.instrument) {
        case InstKick:
            voiceKick(bus, n);
            break;
        case InstSnare:
            voiceSnare(bus, n);
            break;
        case InstClap:
            voiceClap(bus, n);
            break;
        case InstHat:
            voiceHat(bus, n);
            break;
        case InstRide:
            voiceRide(bus, n);
            break;
        case InstCrash:
            voiceCrash(bus, n);
            break;
        case InstTom:
            voiceTom(bus, n);
            break;
        case InstBass:
            voiceBass(bus, n);
            break;
        case InstPad:
            voicePad(bus, n);
            break;
        case InstLead:
            voiceLead(bus, n);
            break;
        case InstPluck:
            voicePluck(bus, n);
            break;
        case InstBell:
            voiceBell(bus, n);
            break;
        case InstStab:
            voiceStab(bus, n);
            break;
        case InstRiser:
            voiceRiser(bus, n);
            break;
        case InstImpact:
            voiceImpact(bus, n);
            break;
        case InstSwell:
            voiceSwell(bus, n);
            break;
        case InstWind:
            voiceWind(bus, n);
            break;
        case InstSubDrop:
            voiceSubDrop(bus, n);
            break;
        // Marks the number of instruments and is not one to play. Listing it avoids a default
        // case, so the compiler can warn when a new instrument has no voice here.
        case InstCount:
            break;
        }
    }
}
