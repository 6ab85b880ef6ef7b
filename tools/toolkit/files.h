// Whole-file writing for the data tools and the test fixtures.
//
// A file is written under a temporary name in the same folder and renamed
// over the target only once every byte is out, so a reader (or the next
// build) never sees a half-written file, and a failed write leaves the old
// file as it was.
#pragma once
#include <cstddef>
#include <string>

// Writes `size` bytes to `path` (created or replaced). On failure returns
// false, removes the temporary file and, when `error` is given, sets it to
// the reason (strerror text, e.g. "Is a directory").
bool writeFileAtomic(const std::string &path, const void *data, size_t size,
                     std::string *error = nullptr);
// The same for a contiguous container (std::string, std::vector of any
// plain type): its elements' bytes as they lie in memory.
template <class Container>
bool writeFileAtomic(const std::string &path, const Container &bytes,
                     std::string *error = nullptr) {
    return writeFileAtomic(path, bytes.data(), bytes.size() * sizeof(*bytes.data()), error);
}

// For tools: writes as above or fails with "cannot write <path>: <reason>".
void writeFileOrFail(const std::string &path, const void *data, size_t size);
template <class Container> void writeFileOrFail(const std::string &path, const Container &bytes) {
    writeFileOrFail(path, bytes.data(), bytes.size() * sizeof(*bytes.data()));
}
