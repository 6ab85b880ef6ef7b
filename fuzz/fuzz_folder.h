// A temporary folder for the files a fuzz target makes: made on first use
// under $TMPDIR (or /tmp) and removed with everything in it when the
// process exits, so that nothing is written anywhere else.
#pragma once
#include <ftw.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzfolder {

inline std::string &path() {
    static std::string p;
    return p;
}

inline int removeOne(const char *file, const struct stat *, int, struct FTW *) {
    return remove(file);
}

inline void removeAll() {
    if (!path().empty()) nftw(path().c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace fuzzfolder

// The folder's absolute path; the process ends with a message when none can
// be made.
inline const std::string &fuzzTempFolder() {
    std::string &p = fuzzfolder::path();
    if (!p.empty()) return p;
    const char *tmp = getenv("TMPDIR");
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/vessels-fuzz-XXXXXX";
    if (!mkdtemp(&name[0])) {
        perror(name.c_str());
        exit(1);
    }
    char *full = realpath(name.c_str(), nullptr);
    p = full ? full : name;
    free(full);
    atexit(fuzzfolder::removeAll);
    return p;
}
