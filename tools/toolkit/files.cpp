/*
 * Writes a whole buffer to a temporary file beside the target, then renames it into place. The
 * order is what protects the old file: the rename is reached only after each write and the close
 * have succeeded.
 */
#include "tools/toolkit/files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "tools/toolkit/fail.h"

// A name no other writer uses, also when several threads or processes write
// into the same folder at once.
static std::string temporaryName(const std::string &path) {
    static std::atomic<unsigned> counter{0};
    return path + ".part-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

static bool writeAll(int fd, const void *data, size_t size) {
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes sets no errno, so one is supplied for the caller's message.
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        p += n, size -= size_t(n);
    }
    return true;
}

bool writeFileAtomic(const std::string &path, const void *data, size_t size, std::string *error) {
    std::string tmp = temporaryName(path);
    // O_EXCL refuses a name that already exists, so another writer's file is never opened.
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    bool ok = fd >= 0 && writeAll(fd, data, size);
    // Kept now because the close and unlink below can overwrite errno.
    int savedErrno = errno;
    // close can report a late write error, which counts as failure; an earlier error keeps its own
    // reason.
    if (fd >= 0 && close(fd) != 0 && ok) ok = false, savedErrno = errno;
    if (ok && rename(tmp.c_str(), path.c_str()) != 0) ok = false, savedErrno = errno;
    if (ok) return true;
    // Without a descriptor this call created no file, so there is nothing to remove.
    if (fd >= 0) unlink(tmp.c_str());
    if (error) *error = strerror(savedErrno);
    return false;
}

void writeFileOrFail(const std::string &path, const void *data, size_t size) {
    std::string error;
    if (!writeFileAtomic(path, data, size, &error))
        toolFail("cannot write %s: %s", path.c_str(), error.c_str());
}
