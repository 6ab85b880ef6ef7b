// The figures the sections loop. D minor; one drum bar is 16 sixteenths.
#include "arrangement.h"

#include <cstring>

// A loop's length is its step count times stepBeats, with the bar lines left out: kickFour has 16
// steps of 0.25, so 4 beats or one bar, bassDrone 4 tokens of 4.0, so one pattern, and leadA 64
// tokens of 0.5, so two patterns. A token dropped or added therefore shifts all that follows and
// shortens or lengthens the loop. Trailing rests count too: crashPattern needs its three empty
// bars to strike once in 16 beats. Where a note figure is split inside a bar, as in tomRoll and
// arpOpen, the space before the closing quote keeps two notes from joining into one token.
const Clip kClips[] = {
    // ---- drums (sixteenth steps) ----
    {"kickFour", 0.25, "x...x...x...x..."},
    {"kickFourFill", 0.25, "x...x...x...x...|x...x...x...x...|x...x...x...x...|x...x...x.x.x.xx"},
    {"kickPulse", 0.25, "x.......x......."},
    {"kickHeavy", 0.25, "X.......x.x.....|X.......x...x..x"},
    {"kickWalker", 0.25, "X...x..xx...x.x.|x...x..xx...x..."},
    {"kickRoll", 0.25, "x...x...x...x...|x.x.x.x.x.x.x.x."},
    {"backbeat", 0.25, "....x.......x..."},
    {"backbeatFill", 0.25, "....x.......x...|....x.......x...|....x.......x...|....x.......x.xo"},
    {"halfSnare", 0.25, "........X......."},
    {"walkerSnare", 0.25, "....x.......x...|....x.......x..o"},
    {"snareBuild", 0.25, "x.......x.......|x...x...x...x...|x.x.x.x.x.x.x.x.|xxxxxxxxxxxxXXXX"},
    {"snareRoll", 0.25, "x.x.x.x.x.x.x.x.|xxxxxxxxxxxxXXXX"},
    {"hats16", 0.25, "oxoxoxoxoxoxoxox"},
    {"hats8", 0.25, "x.o.x.o.x.o.x.o."},
    {"hatsOff", 0.25, "..x...x...x...x."},
    {"hatsTick", 0.25, "....o.......o..o"},
    {"ride8", 0.25, "x.o.x.o.x.o.x.o."},
    {"crashPattern", 0.25, "X...............|................|................|................"},
    {"crashTwoBars", 0.25, "X...............|................"},
    {"tomRoll", 0.25,
     "A2 . G2 . E2 . D2 . A2 . G2 . E2 . D2 . | A2 G2 E2 D2 A2 G2 E2 D2 ^A2 ^G2 ^E2 ^D2 ^A2 ^G2 "
     "^E2 ^D2"},

    // ---- bass (sixteenth steps unless noted) ----
    {"bassDrone", 4.0, "D2 | - | Bb1 | A1"},
    {"bassPulse", 1.0, "D2 . D2 . | D2 . D2 . | Bb1 . Bb1 . | A1 . A1 ."},
    {"bassDriveA", 0.25,
     ". D2 D2 D3 . D2 D2 D3 . D2 D2 D3 . D2 F2 D3 |"
     ". Bb1 Bb1 Bb2 . Bb1 Bb1 Bb2 . Bb1 Bb1 Bb2 . Bb1 D2 Bb2 |"
     ". G1 G1 G2 . G1 G1 G2 . G1 G1 G2 . G1 Bb1 G2 |"
     ". A1 A1 A2 . A1 A1 A2 . A1 A1 A2 . A1 C#2 E2"},
    {"bassDriveB", 0.25,
     ". D2 D2 D2 . D2 D2 D3 . D2 D2 D2 . D2 Eb2 D2 |"
     ". Eb2 Eb2 Eb2 . Eb2 Eb2 Eb3 . Eb2 Eb2 Eb2 . Eb2 D2 Eb2 |"
     ". C2 C2 C2 . C2 C2 C3 . C2 C2 C2 . C2 Eb2 C2 |"
     ". D2 D2 D2 . D2 D2 D3 . D2 D2 D2 . A1 C2 D2"},
    {"bassHeavy", 0.25,
     "D2 - - - - - - - . . D2 - D3 - . . |"
     "D2 - - - - - - - . . F2 - Eb2 - . . |"
     "Bb1 - - - - - - - . . Bb1 - Bb2 - . . |"
     "A1 - - - - - - - . . A1 - C#2 - E2 -"},
    {"bassWalker", 0.25,
     "D2 - - - . . D2 . . D2 D3 . D2 . C3 . |"
     "D2 - - - . . D2 . . D2 D3 . F2 . G2 . |"
     "Bb1 - - - . . Bb1 . . Bb1 Bb2 . Bb1 . A2 . |"
     "C2 - - - . . C2 . . C2 C3 . E2 . A1 ."},

    // ---- pads (one chord a bar) ----
    {"padOpen", 4.0, "D2+A2+F3 | D2+A2+E3 | Bb1+F2+D3 | A1+E2+C#3"},
    {"padA", 4.0, "D3+F3+A3+C4 | Bb2+D3+F3+A3 | G2+Bb2+D3+F3 | A2+C#3+E3+A3"},
    {"padB", 4.0, "D3+F3+A3 | Eb3+G3+Bb3 | C3+Eb3+G3 | D3+F3+A3"},
    {"padBreak", 4.0, "D3+A3+Eb4 | D3+A3+Eb4 | D3+G3+C4 | D3+F#3+A3"},
    {"padWalker", 4.0, "D3+A3+C4+F4 | D3+A3+C4+E4 | Bb2+F3+A3+D4 | C3+G3+Bb3+E4"},
    {"padShrine", 4.0, "D3+A3+E4+F4 | Bb2+F3+A3+D4 | F2+C3+A3+E4 | G2+D3+Bb3+A4"},
    {"padLift", 4.0, "Bb2+F3+D4+A4 | C3+G3+E4+G4 | D3+A3+F#4+E4 | D3+A3+F#4+A4"},
    {"padOutro", 4.0, "D3+A3+E4+F#4 | - | - | -"},

    // ---- lead (eighth steps) ----
    {"leadA", 0.5,
     "D4 - - F4 A4 - G4 F4 | F4 - D4 - Bb3 - C4 D4 | G4 - - Bb4 A4 - G4 F4 | E4 - C#4 - A3 - - . |"
     "D4 - - F4 A4 - D5 C5 | Bb4 - A4 - F4 - D4 F4 | G4 - Bb4 - D5 - C5 Bb4 | A4 - - - C#5 - - ."},
    {"leadB", 0.5,
     "D4 - - - Eb4 - D4 - | G4 - - F4 Eb4 - D4 - | C4 - Eb4 - G4 - F4 Eb4 | D4 - - - - - . . |"
     "A4 - - - Bb4 - A4 - | G4 - - F4 Eb4 - G4 - | C5 - - Bb4 G4 - F4 Eb4 | D4 - - - - - - ."},
    {"leadWalker", 0.5,
     "A4 - - - G4 - F4 - | E4 - - - . . . . | D4 - F4 - E4 - D4 - | C4 - - - E4 - - - |"
     "A4 - - - C5 - Bb4 - | A4 - - - . . . . | F4 - A4 - G4 - F4 - | E4 - - - - - . ."},

    // ---- arpeggios (sixteenth steps unless noted) ----
    {"arpOpen", 0.5,
     "D4 A4 F4 A4 D5 A4 F4 A4 | D4 A4 E4 A4 D5 A4 E4 A4 | D4 Bb4 F4 Bb4 D5 Bb4 F4 Bb4 | C#4 A4 E4 "
     "A4 C#5 A4 E4 A4"},
    {"arpA", 0.25,
     "D4 F4 A4 D5 F5 D5 A4 F4 D4 F4 A4 D5 F5 D5 A4 F4 |"
     "Bb3 D4 F4 Bb4 D5 Bb4 F4 D4 Bb3 D4 F4 Bb4 D5 Bb4 F4 D4 |"
     "G3 Bb3 D4 G4 Bb4 G4 D4 Bb3 G3 Bb3 D4 G4 Bb4 G4 D4 Bb3 |"
     "A3 C#4 E4 A4 C#5 A4 E4 C#4 A3 C#4 E4 A4 C#5 A4 E4 C#4"},
    {"arpB", 0.25,
     "D4 A4 D5 A4 F4 A4 D5 A4 D4 A4 D5 A4 F4 A4 D5 A4 |"
     "Eb4 Bb4 Eb5 Bb4 G4 Bb4 Eb5 Bb4 Eb4 Bb4 Eb5 Bb4 G4 Bb4 Eb5 Bb4 |"
     "C4 G4 C5 G4 Eb4 G4 C5 G4 C4 G4 C5 G4 Eb4 G4 C5 G4 |"
     "D4 A4 D5 A4 F4 A4 D5 A4 D4 A4 D5 A4 F4 A4 D5 A4"},
    {"arpWalker", 0.25,
     "D4 . A4 . C5 . A4 D4 . A4 . C5 F5 . C5 . |"
     "D4 . A4 . C5 . A4 D4 . A4 . C5 E5 . C5 . |"
     "Bb3 . F4 . A4 . F4 Bb3 . F4 . A4 D5 . A4 . |"
     "C4 . G4 . Bb4 . G4 C4 . G4 . Bb4 E5 . Bb4 ."},
    {"arpShrine", 0.5,
     "D5 A4 E5 A4 F5 A4 E5 A4 | D5 F4 A4 F4 D5 F4 A4 F4 | C5 F4 A4 F4 E5 F4 A4 F4 | D5 G4 Bb4 G4 "
     "A5 G4 Bb4 G4"},
    {"arpLift", 0.25,
     "D5 F5 A5 F5 D5 F5 A5 F5 D5 F5 A5 F5 D5 F5 A5 F5 |"
     "E5 G5 C6 G5 E5 G5 C6 G5 E5 G5 C6 G5 E5 G5 C6 G5 |"
     "F#5 A5 D6 A5 F#5 A5 D6 A5 F#5 A5 D6 A5 F#5 A5 D6 A5 |"
     "F#5 A5 D6 A5 F#5 A5 E6 A5 F#5 A5 D6 A5 F#5 A5 A5 F#5"},

    // ---- bells ----
    {"bellsShrine", 0.5,
     "D5 . . . A5 . . . | F5 . . . E5 . . . | C5 . . . A4 . . . | D5 . . . . . . ."},
    {"bellsOutro", 0.5,
     "D5 . . . A4 . . . | F#5 . . . E5 . . . | D5 . . . . . . . | . . . . . . . ."},
};
// Counted from the initialiser, so a new row needs no other edit. The division works only here,
// where the array's size is known: the header declares kClips without a length, so other files
// have to use this count. That extern declaration also gives the two constants external linkage,
// which a const at file scope would otherwise lack, so the include above has to stay.
const int kClipCount = sizeof(kClips) / sizeof(kClips[0]);

// Looks a figure up by its exact, case-sensitive name with a linear scan of the table. The result
// points into kClips, so it stays valid for the whole run and is not the caller's to free. The
// name must not be null, because strcmp reads it at once; an unused Lane has a null clip, so test
// for that before calling.
const Clip *findClip(const char *name) {
    // Rows are tried in table order, so if two shared a name the first would win and the second
    // could not be reached by name.
    for (int i = 0; i < kClipCount; i++)
        if (std::strcmp(kClips[i].name, name) == 0) return &kClips[i];
    // An unknown name is reported only through this null: "kickfour" does not find "kickFour".
    // Callers have to test the result before they read steps from it.
    return nullptr;
}
