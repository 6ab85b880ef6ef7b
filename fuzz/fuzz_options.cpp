// Fuzz target: the command line and the data-folder lookup, in the order
// start-up runs them (shell/run.cpp): arbitrary argument vectors, with or
// without a VESSELS_DATA value, go through moskParseOptions; a line it takes
// then chooses the data folder. It works in a temporary folder holding a
// data/ folder, a plain file and two links, so that lookups succeed as well
// as fail, and checks that nothing there changed.
//
// Input: a flag byte (bit 0: VESSELS_DATA is set, to the first field), then
// fields separated by zero bytes: the arguments after the program name.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/datafolder.h"
#include "base/report.h"
#include "base/runstate.h"
#include "fuzz_folder.h"
#include "shell/options.h"

namespace {

// The working folder, made on the first input.
void enterWorkFolder() {
    static bool done;
    if (done) return;
    const std::string &dir = fuzzTempFolder();
    FILE *f = nullptr;
    if (chdir(dir.c_str()) != 0 || mkdir("data", 0777) != 0 || mkdir("data/models", 0777) != 0 ||
        symlink("data", "link") != 0 || symlink("missing", "dangling") != 0 ||
        !(f = fopen("file", "w")) || fclose(f) != 0) {
        perror(dir.c_str());
        exit(1);
    }
    done = true;
}

// Every name under the working folder: a parse and a lookup write nothing.
std::vector<std::string> listing(const std::string &dir = ".") {
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (!d) return names;
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        names.push_back(dir + "/" + name);
        if (e->d_type == DT_DIR) {
            std::vector<std::string> inner = listing(dir + "/" + name);
            names.insert(names.end(), inner.begin(), inner.end());
        }
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Usage texts and --help go nowhere while parsing; sanitizer reports, which
// write to the descriptor, still show.
struct Quiet {
    FILE *out = stdout, *err = stderr;
    Quiet() {
        static FILE *null = fopen("/dev/null", "w");
        if (null) stdout = stderr = null;
    }
    ~Quiet() {
        stdout = out;
        stderr = err;
    }
};

bool finiteIn(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

// The last value given to option `name`, walking the line as the parser
// does (these options take a value); null when not given.
const char *lastValue(const std::vector<std::string> &args, const char *name) {
    static const char *const withValue[] = {
        "--mode",    "--aspect",  "--frames", "--fixed-fps", "--data", "--frame",
        "--out",     "--from",    "--fps",    "--size",      "--walk", "--walk-from",
        "--walk-to", "--capture", "--start",  "--end",       "--crf"};
    const char *value = nullptr;
    for (size_t i = 0; i + 1 < args.size(); i++) {
        bool takes = false;
        for (const char *w : withValue) takes = takes || args[i] == w;
        if (!takes) continue;
        if (args[i] == name) value = args[i + 1].c_str();
        i++;
    }
    return value;
}

// A refused line (or --help, --version) leaves the options as they were.
void checkUntouched() {
    const RunOptions &o = runOptions;
    if (o.frameTime != -1 || o.walkStep != 0 || !o.captureOut.empty() || !o.frameOut.empty() ||
        o.dataFolder || o.modeWidth || o.frames != -1 || o.fixedFps != 0 || o.noSound ||
        !o.showDialog || o.loop || o.compo || o.fsaa != -1)
        abort();
}

// A line taken holds values the rest of the program can use as they are.
void checkTaken(const std::vector<std::string> &args) {
    const RunOptions &o = runOptions;
    const bool frame = o.frameTime >= 0, walk = o.walkStep > 0, capture = !o.captureOut.empty();
    if (o.modeWidth || o.modeHeight)
        if (o.modeWidth < 1 || o.modeHeight < 1 || o.modeWidth > 16384 || o.modeHeight > 16384)
            abort();
    if (o.frames != -1 && o.frames < 1) abort();
    if (!finiteIn(o.fixedFps, 0, 10000) || !finiteIn(o.frameFps, 0, 10000) || !(o.frameFps > 0))
        abort();
    if (lastValue(args, "--fixed-fps") && !(o.fixedFps > 0)) abort();
    if (o.frameWidth < 16 || o.frameWidth > 4096 || o.frameHeight < 9 || o.frameHeight > 4096)
        abort();
    if (!finiteIn(o.frameTime, -1, 1e6) || !finiteIn(o.frameFrom, -1, 1e6) ||
        !finiteIn(o.walkStep, 0, 1e6) || !finiteIn(o.walkFrom, 0, 1e6) ||
        !finiteIn(o.walkTo, -1, 1e6))
        abort();
    if (frame + walk + capture > 1) abort();
    if (frame && (o.frameOut.empty() || o.frameFrom > o.frameTime)) abort();
    if ((frame || walk || capture) &&
        (o.fixedFps != o.frameFps || !o.noSound || o.showDialog || messageBoxesEnabled))
        abort();
    if (capture) {
        const CaptureKind kind = moskCaptureKind(o.captureOut);
        if (kind == CaptureBad || o.captureCrf < 0 || o.captureCrf > 51) abort();
        if (kind == CaptureVideo && (o.frameWidth % 2 || o.frameHeight % 2)) abort();
    }
    const char *data = lastValue(args, "--data");
    if (data ? !o.dataFolder || strcmp(o.dataFolder, data) : o.dataFolder != nullptr) abort();
}

bool isFolder(const char *path, struct stat *st) {
    return stat(path, st) == 0 && S_ISDIR(st->st_mode);
}

// Chooses the data folder as start-up does. `env` is VESSELS_DATA or null.
void checkLookup(const char *env) {
    const char *named = runOptions.dataFolder ? runOptions.dataFolder : env && *env ? env : nullptr;
    struct stat given;
    const bool namedFolder = named && isFolder(named, &given);
    try {
        moskChooseDataFolder(runOptions.dataFolder);
    } catch (const MoskFatalReport &r) {
        // Only a named folder may be refused (the working folder has data/),
        // and one that is there only for a reason the report gives.
        if (!named || (namedFolder && r.text.find(" cannot be read (") == std::string::npos))
            abort();
        const char *why = runOptions.dataFolder ? "(from --data)" : "(from VESSELS_DATA)";
        if (r.text.find("data folder /") != 0 || r.text.find(why) == std::string::npos) abort();
        return;
    }
    // "data/..." names are read from an absolute folder; other names as
    // they stand.
    const std::string file = moskDataPath("data/models/x.mesh");
    const size_t cut = file.size() - strlen("/models/x.mesh");
    if (file[0] != '/' || file.compare(cut, std::string::npos, "/models/x.mesh") != 0) abort();
    const std::string dir = file.substr(0, cut);
    struct stat chosen;
    if (!isFolder(dir.c_str(), &chosen)) abort();
    if (named && (!namedFolder || chosen.st_ino != given.st_ino || chosen.st_dev != given.st_dev))
        abort();
    if (moskDataPath("shaders/x.glsl") != "shaders/x.glsl") abort();
    if (moskDescribePath("data/models/x.mesh").find(file + " (data folder " + dir + ", ") != 0)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    enterWorkFolder();
    static const std::vector<std::string> before = listing();
    std::vector<std::string> fields;
    if (size > 1) fields.emplace_back();
    for (size_t i = 1; i < size && fields.size() <= 64; i++) {
        if (data[i])
            fields.back() += char(data[i]);
        else
            fields.emplace_back();
    }
    const bool envSet = (data[0] & 1) && !fields.empty();
    std::string env;
    if (envSet) {
        env = fields.front();
        fields.erase(fields.begin());
        setenv("VESSELS_DATA", env.c_str(), 1);
    } else {
        unsetenv("VESSELS_DATA");
    }
    std::vector<std::string> args = fields;
    std::vector<char *> argv = {const_cast<char *>("vessels")};
    for (std::string &a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    int code;
    {
        Quiet quiet;
        code = moskParseOptions(int(argv.size() - 1), argv.data());
    }
    if (code != -1 && code != 0 && code != 2) abort();
    if (code == -1) {
        checkTaken(args);
        checkLookup(envSet ? env.c_str() : nullptr);
    } else {
        checkUntouched();
    }
    if (listing() != before) abort();
    moskTestResetRun();
    moskTestResetOptions();
    moskTestResetDataFolder();
    messageBoxesEnabled = 1;
    return 0;
}
