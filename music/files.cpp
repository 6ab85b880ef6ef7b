/*
 * Opens, measures and reads whole files by name, after moskDataPath has mapped the name; a failure
 * goes to moskFatalf instead of coming back as an error value.
 */
#include "music/files.h"

#include <cstdlib>

#include "shell/report.h"

FILE *moskOpenFile(const char *path) {
    FILE *f = path ? fopen(moskDataPath(path).c_str(), "rb") : nullptr;
    if (!f) moskFatalf("error opening file: %s", moskDescribePath(path).c_str());
    return f;
}

long moskFileSize(const char *path) {
    FILE *f = moskOpenFile(path);
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
    fclose(f);
    if (size < 0) moskFatalf("%s cannot be read", path);
    return size;
}

unsigned char *moskReadFile(const char *path) {
    long size = moskFileSize(path);
    FILE *f = moskOpenFile(path);
    unsigned char *data = (unsigned char *)malloc((size_t)size + 1);
    if (!data) moskFatalf("%s: out of memory for %ld bytes", path, size);
    size_t got = fread(data, 1, (size_t)size, f);
    fclose(f);
    if (got != (size_t)size) moskFatalf("%s cannot be read", path);
    // The extra byte ends the data like a C string and keeps the malloc size above zero for an
    // empty file.
    data[size] = 0;
    return data;
}
