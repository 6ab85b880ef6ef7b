// Whole-file helpers. Each is fatal ("error opening file: <path>") when the file
// cannot be opened.
//
// Ground header: includes nothing of ours, so every layer may read files.
// It lives with the music stream, its first user.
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

// ---- Port helpers: this implementation's own pieces; a scene calls none ----
// The code names its files "data/..."; the helpers above read such a name
// from the data folder chosen once at start-up (music/datafolder.cpp).
// Until one is chosen every name is read as it stands.
//
// Chooses the data folder: the first that exists of `option` (--data),
// $VESSELS_DATA, data/ beside the executable, the installed data folder and
// data/ in the working folder. A folder given by the option or the
// variable must exist. Fatal, naming every place tried, when none does.
void moskChooseDataFolder(const char *option);
// The file a name stands for: "data/x" in the chosen folder; any other name,
// or any name before a folder is chosen, as it stands.
std::string moskDataPath(const char *path);
// For reports: the file a name stands for and, for a "data/..." name once a
// folder is chosen, which folder that is and why, e.g.
// "/opt/v/data/x.jpg (data folder /opt/v/data, beside the executable)".
std::string moskDescribePath(const char *path);

// ---- Test hooks: only for the tests ----
// No data folder chosen: names are read as they stand again.
void moskTestResetDataFolder();
