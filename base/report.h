// Error reporting: every report is a "MOSK" message box (unless boxes are
// off) and one stderr line "MOSK: <text>".
//
// Ground layer: includes nothing of ours, so every layer and tool may
// report. A fatal report releases the window through the platform layer
// before the process ends.
#pragma once
#include <string>

// Process-wide. Owner: the command line (shell/options.cpp): 1 at start, 0
// with --no-message-boxes (reports then go to stderr only); never reset.
extern int messageBoxesEnabled;

// Shows the report, releases the window, restores the display, exits with 1.
[[noreturn]] void moskFatal(const char *text);
[[noreturn]] void moskFatalf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Shows the report and returns.
int moskWarning(const char *text);
int moskWarningf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Only the stderr line "MOSK: <text>": for what is worth knowing but needs
// no answer (damage the loaders passed over); no box, the show goes on.
void moskNotef(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Fuzz builds (compiled with VESSELS_FUZZ) only: moskFatal throws this in
// place of ending the process, so that a fuzz target can go on with its
// next input; destructors on the way release what the loader held.
struct MoskFatalReport {
    std::string text;
};
