// Error reporting: every report is a "MOSK" message box (unless boxes are
// off) and one stderr line "MOSK: <text>".
//
// Ground header: includes nothing of ours, so every layer and tool may
// report. The reports are shown by the shell (shell/report.cpp), which
// alone knows the window to release before the process ends.
#pragma once

// Process-wide. Owner: the command line (shell/options.cpp): 1 at start, 0
// with --no-message-boxes (reports then go to stderr only); never reset.
extern int messageBoxesEnabled;

// Shows the report, releases the window, restores the display, exits with 1.
[[noreturn]] void moskFatal(const char *text);
[[noreturn]] void moskFatalf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Shows the report and returns.
int moskWarning(const char *text);
int moskWarningf(const char *format, ...) __attribute__((format(printf, 1, 2)));
