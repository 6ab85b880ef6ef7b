// Whole-file helpers. Each is fatal ("error opening file: <path>") when the file
// cannot be opened.
//
// Ground header: includes nothing of ours, so every layer may read files.
// It lives with the music stream, its first user.
#pragma once
#include <cstdio>

// New heap buffer with the whole file (plus one zero byte past the end).
unsigned char *moskReadFile(const char *path);
// The file opened for reading raw bytes.
FILE *moskOpenFile(const char *path);
long moskFileSize(const char *path);
