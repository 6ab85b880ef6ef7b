/*
 * Opens, measures and reads files, ending in a fatal report on failure, so callers get no error
 * code to check. Names pass through moskDataPath in moskOpenFile, which moskFileSize and
 * moskReadFile build on; moskReadOpenFile takes a stream already open and uses its path only in
 * messages.
 */
#include "base/files.h"
#include "base/datafolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "base/report.h"

FILE *moskOpenFile(const char *path) {
    // A null path skips fopen and falls into the same report, printed as "(null)".
    FILE *f = path ? fopen(moskDataPath(path).c_str(), "rb") : nullptr;
    if (!f) moskFatalf("error opening file: %s", moskDescribePath(path).c_str());
    return f;
}

long moskFileSize(const char *path) {
    FILE *f = moskOpenFile(path);
    // A directory opens too, and the end it seeks to is no size.
    struct stat st;
    bool directory = fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode);
    long size = -1;
    if (!directory && fseek(f, 0, SEEK_END) == 0) size = ftell(f);
    fclose(f);
    if (directory) moskFatalf("%s: read error (%s)", path, strerror(EISDIR));
    if (size < 0) moskFatalf("%s cannot be read", path);
    return size;
}

unsigned char *moskReadFile(const char *path) {
    long size = moskFileSize(path);
    FILE *f = moskOpenFile(path);
    // The extra byte holds the terminator and keeps the request non-zero for an empty file.
    unsigned char *data = (unsigned char *)malloc((size_t)size + 1);
    if (!data) moskFatalf("%s: out of memory for %ld bytes", path, size);
    size_t got = fread(data, 1, (size_t)size, f);
    fclose(f);
    if (got != (size_t)size) moskFatalf("%s cannot be read", path);
    data[size] = 0;
    return data;
}

std::vector<unsigned char> moskReadOpenFile(FILE *file, const char *path, size_t maxBytes,
                                            const char *what) {
    std::vector<unsigned char> data;
    unsigned char chunk[65536];
    bool tooLarge = false;
    size_t n;
    // Asks for one byte more than the cap allows, and no further.
    while (!tooLarge &&
           (n = fread(chunk, 1, std::min(sizeof chunk, maxBytes - data.size() + 1), file)) > 0) {
        // With maxBytes 100000 the first pass can take 65536 and the second asks for 34465, one
        // more than the 34464 left. data never outgrows the cap, so the subtraction cannot wrap.
        tooLarge = n > maxBytes - data.size();
        if (!tooLarge) data.insert(data.end(), chunk, chunk + n);
    }
    // Saved before fclose, which may change errno.
    int readError = ferror(file) ? errno : 0;
    fclose(file);
    if (tooLarge) moskFatalf("%s: larger than %zu bytes, too large for %s", path, maxBytes, what);
    if (readError) moskFatalf("%s: read error (%s)", path, strerror(readError));
    return data;
}
