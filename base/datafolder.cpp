#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/datafolder.h"
#include "base/report.h"

// The install layout, relative to the install prefix; the build sets these.
#ifndef VESSELS_INSTALL_PREFIX
#define VESSELS_INSTALL_PREFIX "/usr/local"
#endif
#ifndef VESSELS_BIN_DIR
#define VESSELS_BIN_DIR "games"
#endif
#ifndef VESSELS_DATA_DIR
#define VESSELS_DATA_DIR "share/games/vessels"
#endif

namespace {

struct Place {
    std::string dir;
    const char *why;
};

// Process-wide: the chosen folder. Owner: moskChooseDataFolder, once at
// start-up; empty until then. Reset by moskTestResetDataFolder.
Place chosen;

const char dataPrefix[] = "data/";

std::string workingFolder() {
    std::vector<char> buf(4096);
    if (!getcwd(buf.data(), buf.size())) return ".";
    return buf.data();
}

// Absolute, without trailing slashes, so reports name the full path.
std::string absolute(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (dir.empty() || dir[0] != '/') dir = workingFolder() + "/" + dir;
    return dir;
}

std::string executableFolder() {
    std::vector<char> buf(4096);
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return "";
    std::string exe(buf.data(), (size_t)n);
    return exe.substr(0, exe.rfind('/'));
}

// A folder the user named must be there: quietly reading other data
// instead would hide the mistake.
Place given(const char *dir, const char *why) {
    Place p = {absolute(dir), why};
    struct stat st;
    if (stat(p.dir.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            moskFatalf("data folder %s (%s) does not exist", p.dir.c_str(), why);
        // A name too long once made absolute, a loop of links, no permission.
        moskFatalf("data folder %s (%s) cannot be read (%s)", p.dir.c_str(), why, strerror(errno));
    }
    if (!S_ISDIR(st.st_mode)) moskFatalf("data folder %s (%s) is not a folder", p.dir.c_str(), why);
    return p;
}

// The places looked at when none is given, in order.
std::vector<Place> defaultPlaces() {
    std::vector<Place> places;
    auto add = [&places](const std::string &dir, const char *why) {
        for (const Place &p : places)
            if (p.dir == dir) return;
        places.push_back({dir, why});
    };
    std::string exeDir = executableFolder();
    if (!exeDir.empty()) add(exeDir + "/data", "beside the executable");
    // An installed executable finds the data of its own prefix, wherever the
    // tree was copied; the prefix built in comes next.
    std::string binSuffix = std::string("/") + VESSELS_BIN_DIR;
    size_t cut = exeDir.size() - std::min(exeDir.size(), binSuffix.size());
    if (!exeDir.empty() && exeDir.compare(cut, std::string::npos, binSuffix) == 0)
        add(exeDir.substr(0, cut) + "/" VESSELS_DATA_DIR, "installed");
    add(VESSELS_INSTALL_PREFIX "/" VESSELS_DATA_DIR, "installed");
    add(workingFolder() + "/data", "in the working folder");
    return places;
}

}  // namespace

void moskChooseDataFolder(const char *option) {
    const char *env = getenv("VESSELS_DATA");
    if (option) {
        chosen = given(option, "from --data");
        return;
    }
    if (env && *env) {
        chosen = given(env, "from VESSELS_DATA");
        return;
    }
    std::string tried;
    for (const Place &p : defaultPlaces()) {
        if (moskIsFolder(p.dir)) {
            chosen = p;
            return;
        }
        tried += (tried.empty() ? "" : ", ") + p.dir + " (" + p.why + ")";
    }
    moskFatalf("no data folder found; tried %s. Name one with --data DIR or VESSELS_DATA.",
               tried.c_str());
}

bool moskIsFolder(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string moskDataPath(const char *path) {
    if (!path) return "(null)";
    size_t n = sizeof dataPrefix - 1;
    if (chosen.dir.empty() || strncmp(path, dataPrefix, n) != 0) return path;
    return chosen.dir + "/" + (path + n);
}

std::string moskDescribePath(const char *path) {
    std::string full = moskDataPath(path);
    if (!path || full == path) return full;
    return full + " (data folder " + chosen.dir + ", " + chosen.why + ")";
}

void moskTestResetDataFolder() { chosen = Place(); }
