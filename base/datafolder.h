// The data folder: where the "data/..." names of the code are read from.
//
// Ground layer: includes nothing of ours.
#pragma once
#include <string>

// The code names its files "data/..."; the file helpers (base/files.h) read such a name
// from the data folder chosen once at start-up (base/datafolder.cpp).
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

// True when `path` names a folder (following links).
bool moskIsFolder(const std::string &path);

// ---- Test hooks: only for the tests ----
// No data folder chosen: names are read as they stand again.
void moskTestResetDataFolder();
