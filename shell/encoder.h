// Video encoding by the ffmpeg program in a child process: raw RGB frames go
// down a pipe to its standard input; the sound comes from a WAV file it reads
// as descriptor 3. Its arguments are a vector, never a shell line. The video
// is written as OUT.part and named OUT only once ffmpeg has finished it
// without a complaint, so an unfinished one never stands under the name
// asked for.
#pragma once
#include <cstddef>
#include <string>

struct VideoSettings {
    std::string out;  // a .mp4 (H.264 and AAC) or .mkv (H.264 and FLAC) file
    int width, height;
    std::string rate;  // frames per second as given, e.g. "60" or "30000/1001"
    int crf;           // H.264 quality, 0..51
};

struct VideoEncoder {
    int pid = -1;
    int pipe = -1;      // ffmpeg's standard input
    int messages = -1;  // its standard error: an unnamed temporary file
    std::string out, part;
};

// True when an executable file `name` lies in a folder of $PATH.
bool moskFindProgram(const char *name);
// Starts ffmpeg writing v.out from frames of v.width x v.height RGB bytes
// (top row first) and the WAV file open on soundFd, read from its current
// position; the video ends with the shorter of the two. ffmpeg gets its own
// process group, so that Ctrl-C reaches only us and we end the file. Fatal
// when ffmpeg cannot be started.
VideoEncoder moskStartEncoder(const VideoSettings &v, int soundFd);
// Sends one frame. False when ffmpeg has stopped reading (it has quit).
bool moskEncodeFrame(VideoEncoder *e, const unsigned char *rgb, size_t size);
// Ends the input, waits until ffmpeg has finished the file and gives it its
// name. Returns "" then; otherwise why it failed (ffmpeg's exit status or
// signal and the first line it wrote, or why the file could not be named),
// and the unfinished file is removed.
std::string moskFinishEncoder(VideoEncoder *e);
