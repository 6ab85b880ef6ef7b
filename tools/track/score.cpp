// The running order of the piece: which figures play where, and the one-shot
// gestures on the cuts of the picture. Times in patterns; 0.25 = one bar.
#include "arrangement.h"

// clang-format off
const Section kSections[] = {
    // Opening (particle tunnel): dark chords and a slow arpeggio growing out of
    // the noise; the picture dips at 2.25-3, a swell brings it back.
    {0.0, 3.0, "opening", {
        {InstPad,   "padOpen",   0.9f, 0.05f, 0.25f},
        {InstBass,  "bassDrone", 0.5f, 0.1f, 0.1f},
    }},
    {3.0, 6.25, "opening build", {
        {InstPad,   "padOpen",   0.9f, 0.25f, 0.5f},
        {InstBass,  "bassPulse", 0.6f, 0.1f, 0.3f},
        {InstPluck, "arpOpen",   0.6f, 0.05f, 0.4f},
        {InstHat,   "hatsTick",  0.5f, 0.0f, 0.1f},
    }},
    {6.25, 7.25, "build", {
        {InstPad,   "padOpen",   0.8f, 0.5f, 0.75f},
        {InstBass,  "bassPulse", 0.55f, 0.3f, 0.5f},
        {InstPluck, "arpA",      0.45f, 0.3f, 0.6f},
        {InstKick,  "kickPulse", 0.6f, 0.0f, 0.0f},
        {InstHat,   "hats8",     0.5f, 0.0f, 0.1f},
        {InstSnare, "snareBuild", 0.55f, 0.0f, 0.3f},
    }},
    // Tunnel flight: drums in, driving.
    {7.25, 11.25, "drive", {
        {InstKick,  "kickFour",  1.0f, 0.2f, 0.2f},
        {InstClap,  "backbeatFill", 0.9f, 0.3f, 0.3f},
        {InstHat,   "hats16",    0.8f, 0.0f, 0.1f},
        {InstHat,   "hatsOff",   0.6f, 0.7f, 0.7f},
        {InstBass,  "bassDriveA", 0.85f, 0.3f, 0.6f},
        {InstPad,   "padA",      0.5f, 0.4f, 0.6f},
        {InstPluck, "arpA",      0.55f, 0.4f, 0.7f},
    }},
    {11.25, 12.5, "drive, rings", {
        {InstKick,  "kickFourFill", 1.0f, 0.2f, 0.2f},
        {InstClap,  "backbeat",  0.9f, 0.3f, 0.3f},
        {InstHat,   "hats16",    0.9f, 0.0f, 0.1f},
        {InstRide,  "ride8",     0.7f, 0.3f, 0.3f},
        {InstBass,  "bassDriveA", 0.9f, 0.6f, 0.75f},
        {InstPad,   "padA",      0.55f, 0.6f, 0.75f},
        {InstPluck, "arpA",      0.6f, 0.7f, 0.85f},
    }},
    {12.5, 13.0, "drive, roll", {
        {InstKick,  "kickFour",  1.0f, 0.2f, 0.2f},
        {InstClap,  "backbeat",  0.9f, 0.3f, 0.3f},
        {InstSnare, "snareRoll", 0.6f, 0.2f, 0.5f},
        {InstHat,   "hats16",    0.9f, 0.1f, 0.15f},
        {InstRide,  "ride8",     0.7f, 0.3f, 0.3f},
        {InstBass,  "bassDriveA", 0.9f, 0.75f, 0.8f},
        {InstPad,   "padA",      0.55f, 0.75f, 0.8f},
        {InstPluck, "arpA",      0.6f, 0.85f, 0.9f},
    }},
    // Blast field: heavy half-time after the impact.
    {13.0, 15.75, "blast field", {
        {InstKick,  "kickHeavy", 1.0f, 0.8f, 0.8f},
        {InstSnare, "halfSnare", 1.0f, 0.9f, 0.9f},
        {InstRide,  "ride8",     0.8f, 0.5f, 0.5f},
        {InstCrash, "crashTwoBars", 0.6f, 0.6f, 0.6f},
        {InstBass,  "bassHeavy", 1.0f, 0.7f, 0.5f},
        {InstPad,   "padB",      0.6f, 0.6f, 0.4f},
    }},
    // Fly-by and sentinel corridor: the drums drop out, tension.
    {15.75, 17.5, "break", {
        {InstPad,   "padBreak",  0.6f, 0.2f, 0.5f},
        {InstBass,  "bassPulse", 0.5f, 0.2f, 0.4f},
        {InstHat,   "hatsTick",  0.6f, 0.0f, 0.0f},
        {InstPluck, "arpB",      0.35f, 0.1f, 0.5f},
    }},
    {17.5, 18.0, "break, roll", {
        {InstPad,   "padBreak",  0.6f, 0.5f, 0.8f},
        {InstBass,  "bassPulse", 0.6f, 0.4f, 0.6f},
        {InstKick,  "kickRoll",  0.7f, 0.2f, 0.2f},
        {InstSnare, "snareRoll", 0.7f, 0.2f, 0.5f},
        {InstPluck, "arpB",      0.45f, 0.5f, 0.8f},
    }},
    // Sea flight: full energy, the melody.
    {18.0, 23.0, "sea flight", {
        {InstKick,  "kickFourFill", 1.0f, 0.3f, 0.3f},
        {InstClap,  "backbeatFill", 0.9f, 0.3f, 0.3f},
        {InstHat,   "hats16",    0.9f, 0.05f, 0.1f},
        {InstHat,   "hatsOff",   0.7f, 0.7f, 0.7f},
        {InstCrash, "crashPattern", 0.6f, 0.5f, 0.5f},
        {InstBass,  "bassDriveA", 0.9f, 0.6f, 0.7f},
        {InstPad,   "padA",      0.5f, 0.6f, 0.7f},
        {InstLead,  "leadA",     0.8f, 0.55f, 0.7f},
        {InstPluck, "arpA",      0.5f, 0.6f, 0.8f},
    }},
    // Organic tube: the same drive in a darker colour (flat second).
    {23.0, 27.0, "tube", {
        {InstKick,  "kickFourFill", 1.0f, 0.35f, 0.35f},
        {InstSnare, "backbeatFill", 0.75f, 0.4f, 0.4f},
        {InstHat,   "hats16",    0.8f, 0.0f, 0.05f},
        {InstRide,  "ride8",     0.6f, 0.3f, 0.3f},
        {InstBass,  "bassDriveB", 0.9f, 0.5f, 0.4f},
        {InstPad,   "padB",      0.55f, 0.45f, 0.35f},
        {InstLead,  "leadB",     0.75f, 0.4f, 0.5f},
        {InstPluck, "arpB",      0.45f, 0.4f, 0.5f},
    }},
    // Machine: sparse start rising to the break-up hit at 29.5.
    {27.0, 29.0, "machine rise", {
        {InstKick,  "kickFour",  0.9f, 0.2f, 0.4f},
        {InstHat,   "hats16",    0.7f, 0.0f, 0.2f},
        {InstBass,  "bassDriveB", 0.8f, 0.1f, 0.8f},
        {InstPad,   "padBreak",  0.5f, 0.3f, 0.8f},
        {InstPluck, "arpB",      0.4f, 0.2f, 0.9f},
    }},
    {29.0, 29.5, "machine roll", {
        {InstKick,  "kickRoll",  0.9f, 0.3f, 0.3f},
        {InstSnare, "snareRoll", 0.8f, 0.4f, 0.6f},
        {InstTom,   "tomRoll",   0.8f, 0.3f, 0.6f},
        {InstBass,  "bassPulse", 0.7f, 0.8f, 0.9f},
        {InstPad,   "padBreak",  0.55f, 0.8f, 0.9f},
    }},
    {29.5, 31.0, "break-up", {
        {InstKick,  "kickHeavy", 1.0f, 0.8f, 0.8f},
        {InstSnare, "halfSnare", 0.95f, 0.9f, 0.9f},
        {InstRide,  "ride8",     0.7f, 0.5f, 0.5f},
        {InstBass,  "bassHeavy", 1.0f, 0.8f, 0.5f},
        {InstPad,   "padB",      0.55f, 0.6f, 0.4f},
    }},
    // Walker: the main groove.
    {31.0, 33.0, "walker in", {
        {InstKick,  "kickWalker", 1.0f, 0.35f, 0.35f},
        {InstClap,  "walkerSnare", 0.85f, 0.4f, 0.4f},
        {InstRide,  "ride8",     0.7f, 0.3f, 0.3f},
        {InstBass,  "bassWalker", 0.9f, 0.15f, 0.3f},
        {InstPad,   "padWalker", 0.35f, 0.3f, 0.5f},
    }},
    {33.0, 37.0, "walker groove", {
        {InstKick,  "kickWalker", 1.0f, 0.35f, 0.35f},
        {InstClap,  "walkerSnare", 0.85f, 0.4f, 0.4f},
        {InstHat,   "hats16",    0.8f, 0.05f, 0.1f},
        {InstRide,  "ride8",     0.6f, 0.3f, 0.3f},
        {InstBass,  "bassWalker", 0.9f, 0.3f, 0.45f},
        {InstPad,   "padWalker", 0.4f, 0.5f, 0.6f},
        {InstPluck, "arpWalker", 0.45f, 0.4f, 0.7f},
    }},
    {37.0, 41.375, "walker theme", {
        {InstKick,  "kickWalker", 1.0f, 0.35f, 0.35f},
        {InstClap,  "walkerSnare", 0.85f, 0.4f, 0.4f},
        {InstHat,   "hats16",    0.8f, 0.1f, 0.1f},
        {InstHat,   "hatsOff",   0.6f, 0.7f, 0.7f},
        {InstRide,  "ride8",     0.6f, 0.3f, 0.3f},
        {InstBass,  "bassWalker", 0.9f, 0.45f, 0.55f},
        {InstPad,   "padWalker", 0.4f, 0.6f, 0.7f},
        {InstLead,  "leadWalker", 0.7f, 0.5f, 0.65f},
        {InstPluck, "arpWalker", 0.45f, 0.7f, 0.8f},
    }},
    // Shrine: calm and spacious; swell and flash at 43, lift at 44.875.
    {41.5, 44.875, "shrine", {
        {InstPad,   "padShrine", 0.6f, 0.35f, 0.5f},
        {InstBass,  "bassDrone", 0.3f, 0.1f, 0.1f},
        {InstBell,  "bellsShrine", 0.5f, 0.6f, 0.6f},
        {InstPluck, "arpShrine", 0.3f, 0.2f, 0.4f},
    }},
    {44.875, 46.5, "shrine lift", {
        {InstPad,   "padLift",   0.65f, 0.6f, 0.8f},
        {InstBell,  "bellsShrine", 0.55f, 0.8f, 0.8f},
        {InstPluck, "arpLift",   0.35f, 0.4f, 0.6f},
        {InstBass,  "bassDrone", 0.35f, 0.2f, 0.2f},
    }},
    // Outro: one long chord and the last bells, then silence by 48.75.
    {46.5, 47.5, "outro", {
        {InstPad,   "padOutro",  0.6f, 0.6f, 0.3f},
        {InstBell,  "bellsOutro", 0.45f, 0.7f, 0.7f},
    }},
};
// sequenceScore walks this many rows and restarts each lane's clip at the section's own start, so
// a clip named in two neighbouring sections begins again from its first bar. Clips loop until the
// section ends and are cut there. Sections need not touch: nothing from this table starts between
// 41.375 and 41.5, which leaves a two-beat gap before the shrine. Each lane's last two numbers are
// its tone at the start and the end: the "drive" bass goes from 0.3 at 7.25 to 0.6 at 11.25 and
// passes 0.45 at 9.25.
const int kSectionCount = sizeof(kSections) / sizeof(kSections[0]);

// Start times are in patterns but lengths are in beats, 16 to a pattern. Risers and swells are
// timed to finish on a later event: the riser at 27.5 lasts 32 beats, or two patterns, and so ends
// on the hit at 29.5. When a hit moves, the riser or swell leading into it has to move or change
// length as well. A length of 0 gives the voice a gate of zero samples. Cues are independent of
// the sections, so they are neither looped nor cut at a section's end.
const Cue kCues[] = {
    // at     instrument   beats note  level tone
    {0.02,   InstWind,    114.0, "D3", 0.5f, 0.1f},
    {2.5,    InstSwell,    8.0, "D3",  0.5f, 0.5f},
    {3.0,    InstSubDrop,  0.0, "D1",  0.4f, 0.3f},
    {3.0,    InstBell,     0.0, "D5",  0.4f, 0.5f},
    {5.5,    InstSwell,    8.0, "A2",  0.6f, 0.6f},
    {6.0,    InstImpact,   0.0, "D1",  0.35f, 0.2f},
    {6.25,   InstRiser,   16.0, "D3",  0.7f, 0.6f},
    {7.25,   InstImpact,   0.0, "D1",  0.6f, 0.5f},
    {8.5,    InstSwell,    8.0, "D3",  0.45f, 0.6f},
    {9.0,    InstCrash,    0.0, "D3",  0.8f, 0.8f},
    {10.75,  InstRiser,    8.0, "D3",  0.5f, 0.4f},
    {11.25,  InstImpact,   0.0, "D1",  0.6f, 0.5f},
    {12.5,   InstRiser,    8.0, "A2",  0.8f, 0.7f},
    {13.0,   InstImpact,   0.0, "D1",  0.9f, 0.9f},
    {13.0,   InstStab,     0.0, "D2+A2+D3+F3", 0.8f, 0.7f},
    {15.5,   InstSwell,    4.0, "D3",  0.5f, 0.6f},
    {15.75,  InstImpact,   0.0, "D1",  0.45f, 0.4f},
    {15.75,  InstWind,    36.0, "A3",  0.4f, 0.3f},
    {17.0,   InstRiser,   16.0, "D3",  0.75f, 0.7f},
    {18.0,   InstImpact,   0.0, "D1",  0.75f, 0.6f},
    {22.5,   InstRiser,    8.0, "D3",  0.6f, 0.6f},
    {22.5,   InstSwell,    8.0, "Bb2", 0.5f, 0.6f},
    {23.0,   InstImpact,   0.0, "D1",  0.7f, 0.6f},
    {24.5,   InstSwell,    8.0, "D3",  0.6f, 0.7f},
    {25.0,   InstImpact,   0.0, "D1",  0.6f, 0.5f},
    {26.75,  InstSwell,    4.0, "Eb3", 0.5f, 0.6f},
    {27.0,   InstImpact,   0.0, "D1",  0.5f, 0.4f},
    {27.5,   InstRiser,   32.0, "D3",  0.9f, 0.8f},
    {29.5,   InstCrash,    0.0, "D3",  1.0f, 1.0f},
    {29.5,   InstImpact,   0.0, "D1",  1.0f, 1.0f},
    {29.5,   InstStab,     0.0, "D2+A2+D3+F3", 1.0f, 1.0f},
    {29.5,   InstSubDrop,  0.0, "D1",  0.8f, 1.0f},
    {30.875, InstSwell,    2.0, "D3",  0.5f, 0.6f},
    {31.0,   InstImpact,   0.0, "D1",  0.55f, 0.4f},
    // Walker accents: driven low-mid stabs with a crash and a tom, the
    // moments the overlay layer answers to; later ones stronger, as the
    // layer's threshold rises.
    {32.0,   InstStab,     0.0, "D3+A3+C4",  0.8f, 0.5f},
    {33.5,   InstStab,     0.0, "D3+A3+C4",  0.9f, 0.6f},
    {33.5,   InstCrash,    0.0, "D3",        0.8f, 0.7f},
    {34.25,  InstStab,     0.0, "Bb2+F3+A3", 0.9f, 0.6f},
    {35.0,   InstStab,     0.0, "C3+G3+Bb3", 0.9f, 0.6f},
    {36.0,   InstStab,     0.0, "D3+A3+C4",  0.95f, 0.7f},
    {36.0,   InstCrash,    0.0, "D3",        0.8f, 0.7f},
    {37.0,   InstCrash,    0.0, "D3",        1.0f, 0.9f},
    {37.0,   InstImpact,   0.0, "D1",        0.6f, 0.5f},
    {37.0,   InstStab,     0.0, "D3+A3+C4",  1.0f, 0.7f},
    {38.5,   InstStab,     0.0, "Bb2+F3+A3", 1.0f, 0.7f},
    {39.0,   InstCrash,    0.0, "D3",        1.0f, 0.9f},
    {39.0,   InstImpact,   0.0, "D1",        0.7f, 0.6f},
    {39.0,   InstStab,     0.0, "D3+A3+C4",  1.0f, 0.8f},
    {40.0,   InstStab,     0.0, "C3+G3+Bb3", 1.0f, 0.8f},
    {41.0,   InstCrash,    0.0, "D3",        1.0f, 0.9f},
    {41.0,   InstImpact,   0.0, "D1",        0.7f, 0.6f},
    {41.0,   InstStab,     0.0, "D3+A3+C4",  1.0f, 0.9f},
    {41.5,   InstSubDrop,  0.0, "D1",        0.5f, 0.8f},
    {41.5,   InstWind,    80.0, "D3",        0.45f, 0.2f},
    {42.5,   InstSwell,    8.0, "D3",        0.8f, 0.8f},
    {43.0,   InstBell,     0.0, "D5",        0.7f, 1.0f},
    {43.0,   InstImpact,   0.0, "D1",        0.45f, 0.6f},
    {44.375, InstRiser,    8.0, "D4",        0.4f, 0.5f},
    {44.875, InstBell,     0.0, "A5",        0.6f, 1.0f},
    {44.875, InstSwell,    2.0, "D3",        0.6f, 0.7f},
};
// Computed here because sizeof needs the complete array. It counts rows, not notes: a '+' chord
// such as "D3+A3+C4" becomes three events, each at the row's full level, so adding a pitch also
// makes the cue louder. Rows need not be sorted by time, but their position matters in another
// way: sequenceScore numbers its events with one running seed, sections first and then cues, so a
// row inserted here shifts the seed of every cue after it, and a note added to a section shifts
// all the cues.
const int kCueCount = sizeof(kCues) / sizeof(kCues[0]);

// Channel strips: gain, pan, reverb send, delay send, side-chain depth.
const Channel kChannels[InstCount] = {
    {InstKick,    {0.8f,   0.0f,  0.02f, 0.0f,  0.0f}},
    {InstSnare,   {0.55f,  0.0f,  0.25f, 0.0f,  0.0f}},
    {InstClap,    {0.55f,  0.05f, 0.3f,  0.05f, 0.0f}},
    {InstHat,     {0.32f,  0.25f, 0.05f, 0.0f,  0.15f}},
    {InstRide,    {0.2f,  -0.3f,  0.1f,  0.0f,  0.15f}},
    {InstCrash,   {0.3f,   0.0f,  0.3f,  0.0f,  0.0f}},
    {InstTom,     {0.5f,  -0.2f,  0.2f,  0.0f,  0.0f}},
    {InstBass,    {0.5f,   0.0f,  0.0f,  0.0f,  0.6f}},
    {InstPad,     {0.4f,   0.0f,  0.45f, 0.0f,  0.4f}},
    {InstLead,    {0.38f,  0.1f,  0.3f,  0.3f,  0.15f}},
    {InstPluck,   {0.28f,  0.0f,  0.25f, 0.35f, 0.3f}},
    {InstBell,    {0.3f,   0.0f,  0.5f,  0.3f,  0.0f}},
    {InstStab,    {0.7f,   0.0f,  0.35f, 0.0f,  0.0f}},
    {InstRiser,   {0.3f,   0.0f,  0.3f,  0.0f,  0.0f}},
    {InstImpact,  {0.75f,  0.0f,  0.5f,  0.0f,  0.0f}},
    {InstSwell,   {0.4f,   0.0f,  0.3f,  0.0f,  0.0f}},
    {InstWind,    {0.3f,   0.0f,  0.4f,  0.0f,  0.0f}},
    {InstSubDrop, {0.7f,   0.0f,  0.1f,  0.0f,  0.0f}},
};
// clang-format on
