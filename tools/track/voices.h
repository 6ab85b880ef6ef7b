// The instruments. Each renders one note from its parameters straight into
// the mix buses; a voice owns no state beyond the call.
#pragma once
#include "mix_bus.h"

struct VoiceNote {
    long start;      // first frame
    long gate;       // frames the note is held (sustained voices)
    double pitch;    // MIDI note number
    float velocity;  // 0..1
    float tone;      // brightness / size, 0..1, meaning per instrument
    uint32_t seed;   // noise seed, different for every note
    Send send;
};

// Drums (drum_voices.cpp).
void voiceKick(MixBus &bus, const VoiceNote &n);
void voiceSnare(MixBus &bus, const VoiceNote &n);
void voiceClap(MixBus &bus, const VoiceNote &n);
// tone: 0 closed .. 1 open
void voiceHat(MixBus &bus, const VoiceNote &n);
void voiceRide(MixBus &bus, const VoiceNote &n);
void voiceCrash(MixBus &bus, const VoiceNote &n);
void voiceTom(MixBus &bus, const VoiceNote &n);

// Pitched voices (tonal_voices.cpp). tone opens the filter.
void voiceBass(MixBus &bus, const VoiceNote &n);
void voicePad(MixBus &bus, const VoiceNote &n);
void voiceLead(MixBus &bus, const VoiceNote &n);
void voicePluck(MixBus &bus, const VoiceNote &n);
void voiceBell(MixBus &bus, const VoiceNote &n);
void voiceStab(MixBus &bus, const VoiceNote &n);

// Effects (fx_voices.cpp). gate is the length of the gesture.
// Noise and pitch sweep that grows until the end of the gate.
void voiceRiser(MixBus &bus, const VoiceNote &n);
// Boom, noise burst and crash; tone = size.
void voiceImpact(MixBus &bus, const VoiceNote &n);
// Reversed reverberant chord on `pitch` swelling into start + gate.
void voiceSwell(MixBus &bus, const VoiceNote &n);
// Drifting band of filtered noise, for the opening and the shrine.
void voiceWind(MixBus &bus, const VoiceNote &n);
// Falling sine sub drop.
void voiceSubDrop(MixBus &bus, const VoiceNote &n);
