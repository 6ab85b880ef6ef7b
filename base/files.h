// Whole-file helpers. Each is fatal ("error opening file: <path>") when the file
// cannot be opened.
//
// Ground layer: includes nothing of ours, so every layer may read files.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// New heap buffer with the whole file (plus one zero byte past the end).
unsigned char *moskReadFile(const char *path);
// The file opened for reading raw bytes.
FILE *moskOpenFile(const char *path);
long moskFileSize(const char *path);

// Reads an open file to its end and closes it, for loaders whose files have
// a known size range: fatal "<path>: larger than <maxBytes> bytes, too large
// for <what>" past the cap (never reading more than one byte beyond it, so
// endless files end the same way), "<path>: read error (<reason>)" when the
// system refuses (a directory, say).
std::vector<unsigned char> moskReadOpenFile(FILE *file, const char *path, size_t maxBytes,
                                            const char *what);
