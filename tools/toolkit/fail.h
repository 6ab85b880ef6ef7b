// The data tools' one way to fail.
#pragma once

// Prints one line "<tool>: <text>" on stderr, where <tool> is the name the
// program was started under (imagegen, modelgen, ...), and ends the process
// with exit code 1. Never shows a message box, never returns. Pending output
// on stdout is flushed first, so the line comes after what the tool printed.
[[noreturn]] void toolFail(const char *format, ...) __attribute__((format(printf, 1, 2)));
