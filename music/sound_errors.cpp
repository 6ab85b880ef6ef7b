// Texts of the sound error codes, as the error reports show them.
#include "music/music.h"

// A text's position is its error code: entry 0 is the text for no error and code 9 gives "File not
// found". Inserting or reordering entries moves later texts to other codes.
static const char *const soundErrorTexts[] = {
    "No errors",
    "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first.",
    "This command failed because FSOUND_Init was not called",
    "Error initializing output device.",
    "The output device is already in use and cannot be reused.",
    "Playing the sound failed.",
    "Soundcard does not support the features needed for this soundsystem (16bit stereo output)",
    "Error setting cooperative level for hardware.",
    "Error creating hardware sound buffer.",
    "File not found",
    "Unknown file format",
    "Error loading file",
    "Not enough memory ",
    "The version number of this file format is not supported",
    "An invalid parameter was passed to this function",
    "Tried to use an EAX command on a non EAX enabled channel or output.",
    "Failed to allocate a new channel",
    "Recording not supported on this device",
    "Required Mediaplayer codec is not installed",
};

// The result points at a string literal, so the caller must neither free nor change it.
const char *moskSoundErrorText(int code) {
    const int count = (int)(sizeof soundErrorTexts / sizeof soundErrorTexts[0]);
    // The sign test comes first: -1 and 19, one past the last entry, both get the fallback.
    return code >= 0 && code < count ? soundErrorTexts[code] : "Unknown error";
}
