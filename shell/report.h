// Error reporting: every report is a "MOSK" message box (unless boxes are
// off) and one stderr line "MOSK: <text>".
#pragma once

// Off with --no-message-boxes: reports then go to stderr only.
extern int messageBoxesEnabled;

// Shows the report, releases the window, restores the display, exits with 1.
[[noreturn]] void moskFatal(const char *text);
[[noreturn]] void moskFatalf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Shows the report and returns.
int moskWarning(const char *text);
int moskWarningf(const char *format, ...) __attribute__((format(printf, 1, 2)));
