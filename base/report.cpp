#include "base/report.h"

#include <cstdarg>
#include <cstdio>
#include <unistd.h>

#include "platform/platform.h"

int messageBoxesEnabled = 1;

static char fatalText[8000];
static char warningText[8000];

static bool showReport(const char *text, bool isError) {
    // The stderr line comes first: it is the report wherever no box can show.
    fprintf(stderr, "MOSK: %s\n", text);
    fflush(stderr);
    if (!messageBoxesEnabled) return false;
    return platMessageBox("MOSK", text, isError);
}

void moskFatal(const char *text) {
#ifdef VESSELS_FUZZ
    throw MoskFatalReport{text};
#endif
    static int inFatal;
    if (inFatal++ == 0) {
        showReport(text, true);
        // The window goes through the platform layer: the display mode must
        // come back whatever state the shell was in.
        platCloseWindow();
        platShowCursor(true);
        platShutdown();
    }
    fflush(stdout);
    // No static destructors or atexit handlers: the audio thread may still
    // be running, and nothing here needs tidying beyond what was done above.
    _exit(1);
}

void moskFatalf(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    vsnprintf(fatalText, sizeof fatalText, format, ap);
    va_end(ap);
    moskFatal(fatalText);
}

int moskWarning(const char *text) { return showReport(text, false) ? 1 : 0; }

void moskNotef(const char *format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    fprintf(stderr, "MOSK: %s\n", text);
    fflush(stderr);
}

int moskWarningf(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    vsnprintf(warningText, sizeof warningText, format, ap);
    va_end(ap);
    return moskWarning(warningText);
}
