#include "tools/toolkit/fail.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <unistd.h>

void toolFail(const char *format, ...) {
    char text[2048];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    fflush(stdout);
    fprintf(stderr, "%s: %s\n", program_invocation_short_name, text);
    fflush(stderr);
    // Worker threads may still be running: leave without static destructors.
    _exit(1);
}
