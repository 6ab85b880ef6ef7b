#include "shell/encoder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/report.h"

extern char **environ;

bool moskFindProgram(const char *name) {
    const char *path = getenv("PATH");
    const std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (size_t at = 0; at <= dirs.size();) {
        size_t colon = dirs.find(':', at);
        if (colon == std::string::npos) colon = dirs.size();
        std::string dir = dirs.substr(at, colon - at);
        std::string file = (dir.empty() ? "." : dir) + "/" + name;
        struct stat st;
        if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0)
            return true;
        at = colon + 1;
    }
    return false;
}

static std::vector<std::string> ffmpegArguments(const VideoSettings &v, const std::string &part) {
    const size_t n = v.out.size();
    const bool mp4 = n >= 4 && !strcasecmp(v.out.c_str() + n - 4, ".mp4");
    // -xerror: an error writing the file (a full disk) ends ffmpeg with a
    // failure, where it would otherwise report it and exit with 0.
    // -preset veryfast: on our grainy frames it gives the default preset's
    // PSNR and file size at the same crf for a third of its CPU, which
    // the encoder takes from the renderer on the same cores.
    std::vector<std::string> args = {
        "ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error", "-xerror", "-y",
        // Input 0: the sound; input 1: the frames.
        "-i", "pipe:3", "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size",
        std::to_string(v.width) + "x" + std::to_string(v.height), "-framerate", v.rate, "-i",
        "pipe:0", "-map", "1:v:0", "-map", "0:a:0", "-c:v", "libx264", "-preset", "veryfast",
        "-crf", std::to_string(v.crf), "-pix_fmt", "yuv420p"};
    if (mp4)
        args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
    else
        args.insert(args.end(), {"-c:a", "flac"});
    // An interrupted capture ends with its last frame. The muxer is named,
    // as the file's own name no longer tells it; "file:" keeps a name with a
    // colon or a leading dash a plain file name.
    args.insert(args.end(), {"-shortest", "-f", mp4 ? "mp4" : "matroska", "file:" + part});
    return args;
}

// A descriptor moved above the ones the child is given (0 to 3).
static int moveHigh(int fd) {
    int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    if (high < 0) moskFatalf("cannot start ffmpeg (%s)", strerror(errno));
    return high;
}

static pid_t spawn(const std::vector<std::string> &args, int input, int sound, int messages) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_adddup2(&actions, messages, 2);
    posix_spawn_file_actions_adddup2(&actions, sound, 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                        POSIX_SPAWN_SETSIGDEF);
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int err = posix_spawnp(&pid, "ffmpeg", &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (err != 0) moskFatalf("cannot start ffmpeg (%s)", strerror(err));
    return pid;
}

// A file without a name for ffmpeg's messages: read once it has ended.
static int messageFile() {
    FILE *f = tmpfile();
    if (!f) moskFatalf("cannot start ffmpeg (a temporary file: %s)", strerror(errno));
    int fd = moveHigh(fileno(f));
    fclose(f);
    return fd;
}

VideoEncoder moskStartEncoder(const VideoSettings &v, int soundFd) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) moskFatalf("cannot start ffmpeg (%s)", strerror(errno));
    int input = moveHigh(ends[0]), sound = moveHigh(soundFd);
    close(ends[0]);
    VideoEncoder e;
    e.out = v.out;
    e.part = v.out + ".part";
    e.messages = messageFile();
    e.pid = spawn(ffmpegArguments(v, e.part), input, sound, e.messages);
    e.pipe = ends[1];
    close(input);
    close(sound);
    // A write to an ffmpeg that has quit then fails with EPIPE instead of
    // ending the process.
    signal(SIGPIPE, SIG_IGN);
    return e;
}

bool moskEncodeFrame(VideoEncoder *e, const unsigned char *rgb, size_t size) {
    while (size > 0) {
        ssize_t n = write(e->pipe, rgb, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        rgb += n;
        size -= (size_t)n;
    }
    return true;
}

// The first line ffmpeg wrote, "" for none.
static std::string firstMessage(int fd) {
    char text[1024];
    ssize_t n = pread(fd, text, sizeof text - 1, 0);
    std::string all(text, n > 0 ? (size_t)n : 0);
    size_t from = all.find_first_not_of("\r\n");
    if (from == std::string::npos) return "";
    return all.substr(from, all.find_first_of("\r\n", from) - from);
}

static std::string failure(int status, const std::string &said) {
    char text[128];
    if (WIFSIGNALED(status))
        snprintf(text, sizeof text, "ffmpeg was killed by signal %d, %s", WTERMSIG(status),
                 strsignal(WTERMSIG(status)));
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        snprintf(text, sizeof text, "ffmpeg failed with exit status %d",
                 WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    else if (!said.empty())
        snprintf(text, sizeof text, "ffmpeg reported an error");
    else
        return "";
    return said.empty() ? text : text + (": " + said);
}

std::string moskFinishEncoder(VideoEncoder *e) {
    if (e->pipe >= 0) close(e->pipe);
    e->pipe = -1;
    int status = 0;
    std::string reason;
    while (waitpid(e->pid, &status, 0) < 0)
        if (errno != EINTR) {
            reason = std::string("cannot wait for ffmpeg: ") + strerror(errno);
            break;
        }
    e->pid = -1;
    if (reason.empty()) reason = failure(status, firstMessage(e->messages));
    close(e->messages);
    e->messages = -1;
    // A folder gone meanwhile shows here: ffmpeg wrote into a file that no
    // longer had a name.
    if (reason.empty() && rename(e->part.c_str(), e->out.c_str()) != 0)
        reason = "cannot name the finished video from " + e->part + ": " + strerror(errno);
    if (!reason.empty()) remove(e->part.c_str());
    return reason;
}
