#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "shell/capture.h"
#include "shell/report.h"
#include "shell/screen.h"
#include "shell/shell.h"
#include "shell/still.h"

RunOptions runOptions;

static const char *usageText =
    "usage: vessels [options]\n"
    "  --help                 show this help and exit\n"
    "  --version              show the version and exit\n"
    "  --windowed             run in a window\n"
    "  --fullscreen           switch the display to full screen\n"
    "  --mode WxH             display mode (or window size) to use\n"
    "  --aspect 4:3|16:10|16:9  shape of the screen; other shapes are letterboxed\n"
    "  --loop                 start again at the end of the music\n"
    "  --fsaa, --no-fsaa      multisampled anti-aliasing on or off\n"
    "  --compo                the compo variant\n"
    "  --no-dialog            skip the setup dialog; the display options above\n"
    "                         and their defaults apply only then\n"
    "  --no-message-boxes     report errors on stderr only\n"
    "  --frames N             quit after N presented frames\n"
    "  --no-sound             play silently (no audio device needed)\n"
    "  --fixed-fps R          clock advances 1/R s per frame (R may be A/B)\n"
    "  --frame T --out FILE.png\n"
    "                         render the picture at DemoTime T (patterns) offscreen\n"
    "                         into a PNG file and exit; no window, no sound device\n"
    "  --from T0              with --frame: play from T0 up to T on the fixed-rate\n"
    "                         clock and write the frame at T (as a capture would)\n"
    "  --fps R                rate of that clock (default 30, 60 for --capture;\n"
    "                         R may be A/B)\n"
    "  --size WxH             picture size for --frame, --walk and --capture\n"
    "                         (default 640x360); sizes taller than 16:9\n"
    "                         letterbox the picture\n"
    "  --walk STEP            render one frame every STEP patterns over the whole\n"
    "                         track (each after a seek), checking each for GL errors\n"
    "  --walk-from T0, --walk-to T1\n"
    "                         with --walk: only the frames from T0 up to before T1\n"
    "  --capture OUT          render the production offscreen on the fixed-rate clock\n"
    "                         into OUT with its music: a .mp4 or .mkv video (made by\n"
    "                         ffmpeg), or a folder of numbered PNG frames and a WAV\n"
    "  --start T0, --end T1   with --capture: the span to capture (default the whole\n"
    "                         track), in patterns or in seconds with an s (12.5s)\n"
    "  --crf N                with a video --capture: H.264 quality, 0..51 (default 18)\n"
    "  --data DIR             read the data files from DIR\n"
    "  --reference-passes     draw the director's passes the fixed-function way\n"
    "                         (the reference the fused passes are compared with)\n";

static int badOption(const char *fmt, const char *what) {
    fprintf(stderr, "vessels: ");
    fprintf(stderr, fmt, what);
    fprintf(stderr, "\n%s", usageText);
    return 2;
}

static bool parseLong(const char *s, long *out) {
    char *end;
    long v = strtol(s, &end, 10);
    if (end == s || *end || v < 0) return false;
    *out = v;
    return true;
}

static bool parseFps(const char *s, double *out) {
    char *end;
    double num = strtod(s, &end), den = 1;
    if (end == s) return false;
    if (*end == '/') {
        const char *d = end + 1;
        den = strtod(d, &end);
        if (end == d) return false;
    }
    if (*end || !(num > 0) || !(den > 0) || num / den > 10000) return false;
    *out = num / den;
    return true;
}

static bool parseAspect(const char *s, float *out) {
    if (!strcmp(s, "4:3"))
        *out = 4.0f / 3.0f;
    else if (!strcmp(s, "16:10"))
        *out = 1.6f;
    else if (!strcmp(s, "16:9"))
        *out = 16.0f / 9.0f;
    else
        return false;
    return true;
}

static bool parseMode(const char *s, int *w, int *h) {
    return sscanf(s, "%dx%d", w, h) == 2 && *w > 0 && *h > 0 && *w <= 16384 && *h <= 16384 &&
           std::string(s) == std::to_string(*w) + "x" + std::to_string(*h);
}

// A DemoTime: a plain non-negative number of patterns.
static bool parseTime(const char *s, float *out) {
    char *end;
    double t = strtod(s, &end);
    if (end == s || *end || !(t >= 0) || t > 1e6) return false;
    *out = (float)t;
    return true;
}

// From 16 x 9 to 4096 x 4096, no wider than 16:9 (to within a pixel of
// the height): taller sizes letterbox the picture as a screen of that
// shape does.
static bool parseSize(const char *s, int *w, int *h) {
    return parseMode(s, w, h) && *w >= 16 && *w <= 4096 && *h <= 4096 && *h * 16L > *w * 9L - 16;
}

// A time of a capture's span: a DemoTime, or seconds with an "s" suffix.
static bool parseSpanTime(const char *s, SpanTime *out) {
    size_t n = strlen(s);
    if (n > 1 && s[n - 1] == 's') {
        std::string number(s, n - 1);
        char *end;
        double t = strtod(number.c_str(), &end);
        if (end == number.c_str() || *end || !(t >= 0) || t > 1e6) return false;
        *out = {t, true};
        return true;
    }
    float t;
    if (!parseTime(s, &t)) return false;
    *out = {t, false};
    return true;
}

static bool parseCrf(const char *s, int *out) {
    long v;
    if (!parseLong(s, &v) || v > 51) return false;
    *out = (int)v;
    return true;
}

static const char *stillOptions[] = {"--frame",   "--out",   "--from",      "--fps",
                                     "--size",    "--walk",  "--walk-from", "--walk-to",
                                     "--capture", "--start", "--end",       "--crf"};
// Indices into stillOptions, in its order.
enum {
    givenFrame,
    givenOut,
    givenFrom,
    givenFps,
    givenSize,
    givenWalk,
    givenWalkFrom,
    givenWalkTo,
    givenCapture,
    givenStart,
    givenEnd,
    givenCrf
};
enum { stillOptionCount = sizeof stillOptions / sizeof *stillOptions };

static bool isStillOption(const char *a) {
    for (const char *name : stillOptions)
        if (!strcmp(a, name)) return true;
    return false;
}

static int parseCaptureOption(const char *a, const char *value, RunOptions *o) {
    if (!strcmp(a, "--capture")) {
        if (!*value) return badOption("%s", "--capture needs a file or folder name");
        o->captureOut = value;
    }
    if (!strcmp(a, "--start") && !parseSpanTime(value, &o->captureStart))
        return badOption("bad time '%s' for --start (patterns, e.g. 16.25, or seconds, e.g. 12.5s)",
                         value);
    if (!strcmp(a, "--end") && !parseSpanTime(value, &o->captureEnd))
        return badOption("bad time '%s' for --end (patterns, e.g. 16.25, or seconds, e.g. 12.5s)",
                         value);
    if (!strcmp(a, "--crf") && !parseCrf(value, &o->captureCrf))
        return badOption("bad quality '%s' for --crf (a whole number from 0 to 51)", value);
    return -1;
}

// Options of still pictures and captures; each takes a value. Returns 2 on
// a bad value.
static int parseStillOption(const char *a, const char *value, RunOptions *o) {
    if (!strcmp(a, "--frame") && !parseTime(value, &o->frameTime))
        return badOption("bad time '%s' for --frame (a DemoTime in patterns, e.g. 16.25)", value);
    if (!strcmp(a, "--from") && !parseTime(value, &o->frameFrom))
        return badOption("bad time '%s' for --from (a DemoTime in patterns, e.g. 15.7)", value);
    if (!strcmp(a, "--out")) o->frameOut = value;
    if (!strcmp(a, "--fps") && !parseFps(value, &o->frameFps))
        return badOption("bad frame rate '%s' (e.g. 30 or 30000/1001)", value);
    if (!strcmp(a, "--size") && !parseSize(value, &o->frameWidth, &o->frameHeight))
        return badOption("bad size '%s' (WxH from 16x9 to 4096x4096, no wider than 16:9, "
                         "e.g. 640x360 or 1280x720)",
                         value);
    if (!strcmp(a, "--walk") && !(parseTime(value, &o->walkStep) && o->walkStep > 0))
        return badOption("bad step '%s' for --walk (patterns, e.g. 0.125)", value);
    if (!strcmp(a, "--walk-from") && !parseTime(value, &o->walkFrom))
        return badOption("bad time '%s' for --walk-from (a DemoTime in patterns)", value);
    if (!strcmp(a, "--walk-to") && !parseTime(value, &o->walkTo))
        return badOption("bad time '%s' for --walk-to (a DemoTime in patterns)", value);
    if (!strcmp(a, "--fps")) o->frameFpsText = value;
    return parseCaptureOption(a, value, o);
}

// The capture options fit together and with the still options.
static int checkCaptureOptions(RunOptions *o, const bool given[]) {
    const bool capture = given[givenCapture];
    if (capture && (o->frameTime >= 0 || o->walkStep > 0))
        return badOption("%s", "--capture cannot be combined with --frame or --walk");
    if (!capture && (given[givenStart] || given[givenEnd] || given[givenCrf]))
        return badOption("%s", "--start, --end and --crf need --capture");
    if (!capture) return -1;
    const CaptureKind kind = moskCaptureKind(o->captureOut);
    if (kind == CaptureBad)
        return badOption("--capture %s: OUT must end in .mp4 or .mkv, or name a folder",
                         o->captureOut.c_str());
    if (kind == CaptureFolder && given[givenCrf])
        return badOption("%s", "--crf needs a .mp4 or .mkv OUT");
    if (kind == CaptureVideo && (o->frameWidth % 2 || o->frameHeight % 2))
        return badOption("%s", "a video needs an even width and height (--size)");
    if (!given[givenFps]) {
        o->frameFps = 60;
        o->frameFpsText = "60";
    }
    return -1;
}

// The still options fit together; a still run or a capture plays silently
// on the fixed-rate clock and never shows a dialog.
static int checkStillOptions(RunOptions *o, const bool given[]) {
    const bool frame = o->frameTime >= 0, walk = o->walkStep > 0;
    const bool capture = given[givenCapture];
    int code = checkCaptureOptions(o, given);
    if (code >= 0) return code;
    if (frame && walk) return badOption("%s", "--frame and --walk cannot be combined");
    if (frame && o->frameOut.empty()) return badOption("%s", "--frame needs --out FILE.png");
    if (!frame && (given[givenOut] || given[givenFrom]))
        return badOption("%s", "--out and --from need --frame");
    if (!frame && !walk && !capture && (given[givenFps] || given[givenSize]))
        return badOption("%s", "--fps and --size need --frame, --walk or --capture");
    if (frame && o->frameFrom > o->frameTime)
        return badOption("%s", "--from T0 must not be after --frame T");
    if (!walk && (given[givenWalkFrom] || given[givenWalkTo]))
        return badOption("%s", "--walk-from and --walk-to need --walk");
    if (frame || walk || capture) {
        // Nobody may be there to close a box: reports go to stderr.
        messageBoxesEnabled = 0;
        o->fixedFps = o->frameFps;
        o->noSound = true;
        o->showDialog = false;
    }
    return -1;
}

int moskParseOptions(int argc, char **argv) {
    RunOptions o;
    bool stillGiven[stillOptionCount] = {};
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool takesValue = !strcmp(a, "--mode") || !strcmp(a, "--aspect") ||
                          !strcmp(a, "--frames") || !strcmp(a, "--fixed-fps") || isStillOption(a);
        if (takesValue && !value) return badOption("option %s needs a value", a);
        if (isStillOption(a)) {
            for (int k = 0; k < stillOptionCount; k++)
                stillGiven[k] = stillGiven[k] || !strcmp(a, stillOptions[k]);
            int code = parseStillOption(a, value, &o);
            if (code >= 0) return code;
            i++;
            continue;
        }

        if (!strcmp(a, "--help")) {
            printf("%s", usageText);
            return 0;
        } else if (!strcmp(a, "--version")) {
            printf("vessels 1.0\n");
            return 0;
        } else if (!strcmp(a, "--windowed")) {
            o.windowed = true;
            o.fullscreen = false;
        } else if (!strcmp(a, "--fullscreen")) {
            o.fullscreen = true;
            o.windowed = false;
        } else if (!strcmp(a, "--mode")) {
            if (!parseMode(value, &o.modeWidth, &o.modeHeight))
                return badOption("bad mode '%s' (expected WxH, e.g. 1280x720)", value);
            i++;
        } else if (!strcmp(a, "--aspect")) {
            if (!parseAspect(value, &o.aspect))
                return badOption("bad aspect '%s' (4:3, 16:10 or 16:9)", value);
            i++;
        } else if (!strcmp(a, "--frames")) {
            if (!parseLong(value, &o.frames) || o.frames == 0)
                return badOption("bad frame count '%s'", value);
            i++;
        } else if (!strcmp(a, "--fixed-fps")) {
            if (!parseFps(value, &o.fixedFps))
                return badOption("bad frame rate '%s' (e.g. 60 or 30000/1001)", value);
            i++;
        } else if (!strcmp(a, "--loop")) {
            o.loop = true;
        } else if (!strcmp(a, "--fsaa")) {
            o.fsaa = 1;
        } else if (!strcmp(a, "--no-fsaa")) {
            o.fsaa = 0;
        } else if (!strcmp(a, "--compo")) {
            o.compo = true;
        } else if (!strcmp(a, "--no-dialog")) {
            o.showDialog = false;
        } else if (!strcmp(a, "--no-message-boxes")) {
            messageBoxesEnabled = 0;
        } else if (!strcmp(a, "--data")) {
            if (!value || !*value) return badOption("option %s needs a folder", a);
            o.dataFolder = value;
            i++;
        } else if (!strcmp(a, "--no-sound")) {
            o.noSound = true;
        } else if (!strcmp(a, "--reference-passes")) {
            o.referencePasses = true;
        } else {
            return badOption("unknown option '%s'", a);
        }
    }
    int code = checkStillOptions(&o, stillGiven);
    if (code >= 0) return code;
    runOptions = o;
    return -1;
}

// Index of the display mode of the given size, the highest refresh first
// (SDL lists modes from largest to smallest); -1 when there is none.
static int findMode(int width, int height) {
    int n = platModeCount();
    for (int i = 0; i < n; i++) {
        PlatMode m;
        if (platGetMode(i, &m) && m.width == width && m.height == height) return i;
    }
    return -1;
}

void moskApplyOptions() {
    const RunOptions &o = runOptions;
    ScreenInfo &s = screenInfo;
    s.fullscreen = o.fullscreen ? 1 : 0;
    s.loop = o.loop ? 1 : 0;
    s.fsaa = o.fsaa == 1 ? 1 : 0;
    s.finalVersion = o.compo ? 0 : 1;
    moskSetAspect(o.aspect > 0 ? o.aspect : 16.0f / 9.0f);
    if (o.modeWidth > 0) {
        s.modeIndex = findMode(o.modeWidth, o.modeHeight);
        s.width = o.modeWidth;
        s.height = o.modeHeight;
    } else if (s.fullscreen) {
        s.modeIndex = 0;  // the display's first (largest) mode
    } else {
        s.modeIndex = -1;  // a window of the default size
        s.width = 640;
        s.height = 480;
    }
    if (moskStillMode()) moskApplyStillOptions();
}
