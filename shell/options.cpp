/*
 * Turns the command line into one RunOptions record and that record into screen settings.
 * moskParseOptions looks each argument up in optionTable, lets the row's take function write into
 * a local record, and then checks how the options fit together; runOptions is replaced only when
 * all of that succeeds. moskApplyOptions comes after it and copies the choices into screenInfo,
 * with the offscreen settings of a still run or capture laid over them last. Throughout the
 * parsing, -1 means go on and any other result is the exit code to end with.
 */
#include "shell/options.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/datafolder.h"
#include "base/report.h"
#include "base/screen.h"
#include "platform/platform.h"

RunOptions runOptions;

// Only runOptions goes back to its defaults; messageBoxesEnabled, which parsing can clear as well,
// keeps its value.
void moskTestResetOptions() { runOptions = RunOptions(); }

// Ignores case, so "CLIP.MP4" counts as a video too.
static bool endsWith(const std::string &s, const char *suffix) {
    const size_t n = strlen(suffix);
    return s.size() >= n && !strcasecmp(s.c_str() + s.size() - n, suffix);
}

// The order of the tests decides. A video suffix wins even over a folder of that name, and a name
// that moskIsFolder accepts may contain dots. Of the other names, a dot in the last part marks a
// file type that cannot be made, so "out/clip.avi" is bad while "out.d/clip" is a folder.
CaptureKind moskCaptureKind(const std::string &out) {
    if (out.empty()) return CaptureBad;
    if (endsWith(out, ".mp4") || endsWith(out, ".mkv")) return CaptureVideo;
    if (moskIsFolder(out)) return CaptureFolder;
    const size_t slash = out.find_last_of('/');
    const std::string last = slash == std::string::npos ? out : out.substr(slash + 1);
    // The search starts at the second character, so a leading dot as in ".frames" is allowed.
    // After a trailing slash the last part is empty, nothing is found, and the name counts as a
    // folder.
    return last.find('.', 1) == std::string::npos ? CaptureFolder : CaptureBad;
}

bool moskCaptureMode() { return !runOptions.captureOut.empty(); }

// A frame time of 0 is a valid request for the very start, so "not given" has to be a negative
// value there. For the walk step 0 means "not given", which is why --walk refuses 0.
bool moskStillMode() {
    return runOptions.frameTime >= 0 || runOptions.walkStep > 0 || moskCaptureMode();
}

// Every option of optionTable below, in its order.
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
    "  --capture-plan N [OUT] with --capture OUT, or OUT given here: print N segment\n"
    "                         jobs of about equal cost and the command that joins\n"
    "                         them into OUT\n"
    "  --segment A-B          with a folder --capture: only frames A to B-1 of the\n"
    "                         span (after a pre-roll that brings the state there)\n"
    "  --capture-join         with --capture OUT: join the segments of the plan\n"
    "  --data DIR             read the data files from DIR\n"
    "  --reference-passes     draw the director's passes the fixed-function way\n"
    "                         (the reference the fused passes are compared with)\n";

// fmt is a printf format that may hold one %s, filled with what. Messages without a value are
// passed as what, with "%s" as the format. The result 2 is the exit code, so callers can return it
// directly.
static int badOption(const char *fmt, const char *what) {
    fprintf(stderr, "vessels: ");
    fprintf(stderr, fmt, what);
    fprintf(stderr, "\n%s", usageText);
    return 2;
}

static bool parseLong(const char *s, long *out) {
    char *end;
    // Takes the whole string or nothing: end == s means no digits were found, and a remaining
    // character means trailing text as in "12x". *out is written only on success.
    long v = strtol(s, &end, 10);
    if (end == s || *end || v < 0) return false;
    *out = v;
    return true;
}

// Accepts "60" or a fraction: "30000/1001" gives about 29.97. The quotient has to lie between
// 0.001 and 10000.
static bool parseFps(const char *s, double *out) {
    char *end;
    double num = strtod(s, &end), den = 1;
    if (end == s) return false;
    if (*end == '/') {
        const char *d = end + 1;
        den = strtod(d, &end);
        if (end == d) return false;
    }
    // strtod also reads "nan" and "inf". The comparisons are written in the positive and then
    // negated, so that NaN, for which every comparison is false, is refused; isfinite refuses the
    // infinities.
    if (*end || !(num > 0 && den > 0 && std::isfinite(num) && std::isfinite(den))) return false;
    // A rate too small to tell from none (1/1e300 is 0) is no rate.
    const double rate = num / den;
    if (!(rate >= 0.001 && rate <= 10000)) return false;
    *out = rate;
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
    // sscanf stops after the second number and would let "1280x720abc" pass. Writing the numbers
    // out again and comparing refuses that, and also "+640x480" and "0640x480". w and h may have
    // been written even when the result is false.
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
    // One pixel of height is worth 16 in this comparison. 640x360 passes with 5760 > 5744, while
    // 640x359 gives 5744 > 5744 and is refused as too wide. The factors are long, as is the whole
    // comparison.
    return parseMode(s, w, h) && *w >= 16 && *w <= 4096 && *h <= 4096 && *h * 16L > *w * 9L - 16;
}

// A time of a capture's span: a DemoTime, or seconds with an "s" suffix.
static bool parseSpanTime(const char *s, SpanTime *out) {
    size_t n = strlen(s);
    // "12.5s" is read as 12.5 with the seconds mark set. A lone "s" is not treated as a suffix; it
    // goes on to parseTime, which finds no number in it and refuses it.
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
    // parseLong has already refused negative numbers, so only the upper end needs a test.
    if (!parseLong(s, &v) || v > 51) return false;
    *out = (int)v;
    return true;
}

// Sets a field of an option that is always taken (a flag, a name); true.
template <typename T, typename U> static bool assign(T *field, U value) {
    *field = value;
    // Returning true lets a take function set several fields in one && chain, or set one only
    // after a value has been accepted.
    return true;
}

// Runs when the parser reaches the option, and the row's exit code 0 then ends the parsing. An
// error further left on the command line is therefore reported first, and options further right
// are not looked at.
static bool showUsage(const char *, RunOptions *) {
    printf("vessels " VESSELS_VERSION "\n%s", usageText);
    return true;
}

// "A-B" with A < B.
static bool parseSegment(const char *s, long *first, long *end) {
    // Splits at the first dash. In "-5-10" the first part is then empty and parseLong refuses it,
    // as it does the missing end in "3-". "0-100" stands for the frames 0 to 99.
    const char *dash = strchr(s, '-');
    if (!dash) return false;
    std::string a(s, dash - s);
    return parseLong(a.c_str(), first) && parseLong(dash + 1, end) && *first < *end;
}

static bool showVersion(const char *, RunOptions *) {
    printf("vessels " VESSELS_VERSION "\n");
    return true;
}

// One command-line option. Its help is in usageText, whose lines group
// options together.
struct OptionRow {
    const char *name;
    // The message when the command line ends before the option's value
    // ('%s' is the option); nullptr for a flag, which takes no value.
    const char *missing;
    // The message when take refuses the value ('%s' is the value).
    const char *bad;
    // Reads the value (nullptr for a flag) into the options; false when it
    // is bad.
    bool (*take)(const char *value, RunOptions *o);
    // The exit code to end with once the option is taken; -1: go on.
    int exitCode = -1;
};

// The null pointer in the missing column is what makes a row a flag: moskParseOptions fetches a
// value only for rows where it is set.
static const char *const flag = nullptr;
static const char *const needsValue = "option %s needs a value";

// Every option, in the order of the usage text.
static const OptionRow optionTable[] = {
    {"--help", flag, nullptr, showUsage, 0},
    {"--version", flag, nullptr, showVersion, 0},
    {"--windowed", flag, nullptr,
     [](const char *, RunOptions *o) {
         // The two display options clear each other's field, so the later one on the command line
         // wins and both are never set together.
         return assign(&o->windowed, true) && assign(&o->fullscreen, false);
     }},
    {"--fullscreen", flag, nullptr,
     [](const char *, RunOptions *o) {
         return assign(&o->fullscreen, true) && assign(&o->windowed, false);
     }},
    {"--mode", needsValue, "bad mode '%s' (expected WxH, e.g. 1280x720)",
     [](const char *v, RunOptions *o) { return parseMode(v, &o->modeWidth, &o->modeHeight); }},
    {"--aspect", needsValue, "bad aspect '%s' (4:3, 16:10 or 16:9)",
     [](const char *v, RunOptions *o) { return parseAspect(v, &o->aspect); }},
    {"--loop", flag, nullptr, [](const char *, RunOptions *o) { return assign(&o->loop, true); }},
    {"--fsaa", flag, nullptr, [](const char *, RunOptions *o) { return assign(&o->fsaa, 1); }},
    {"--no-fsaa", flag, nullptr, [](const char *, RunOptions *o) { return assign(&o->fsaa, 0); }},
    {"--compo", flag, nullptr, [](const char *, RunOptions *o) { return assign(&o->compo, true); }},
    {"--no-dialog", flag, nullptr,
     [](const char *, RunOptions *o) { return assign(&o->showDialog, false); }},
    {"--no-message-boxes", flag, nullptr,
     [](const char *, RunOptions *) { return assign(&messageBoxesEnabled, 0); }},
    {"--frames", needsValue, "bad frame count '%s'",
     [](const char *v, RunOptions *o) { return parseLong(v, &o->frames) && o->frames != 0; }},
    {"--no-sound", flag, nullptr,
     [](const char *, RunOptions *o) { return assign(&o->noSound, true); }},
    {"--reference-passes", flag, nullptr,
     [](const char *, RunOptions *o) { return assign(&o->referencePasses, true); }},
    {"--fixed-fps", needsValue, "bad frame rate '%s' (e.g. 60 or 30000/1001)",
     [](const char *v, RunOptions *o) { return parseFps(v, &o->fixedFps); }},
    {"--frame", needsValue, "bad time '%s' for --frame (a DemoTime in patterns, e.g. 16.25)",
     [](const char *v, RunOptions *o) { return parseTime(v, &o->frameTime); }},
    {"--out", needsValue, nullptr,
     [](const char *v, RunOptions *o) { return assign(&o->frameOut, v); }},
    {"--from", needsValue, "bad time '%s' for --from (a DemoTime in patterns, e.g. 15.7)",
     [](const char *v, RunOptions *o) { return parseTime(v, &o->frameFrom); }},
    {"--fps", needsValue, "bad frame rate '%s' (e.g. 30 or 30000/1001)",
     [](const char *v, RunOptions *o) {
         // The text as typed is kept beside the number, because a double cannot hold a ratio such
         // as 30000/1001 exactly. It is stored only once parseFps has accepted it.
         return parseFps(v, &o->frameFps) && assign(&o->frameFpsText, v);
     }},
    {"--size", needsValue,
     "bad size '%s' (WxH from 16x9 to 4096x4096, no wider than 16:9, e.g. 640x360 or 1280x720)",
     [](const char *v, RunOptions *o) { return parseSize(v, &o->frameWidth, &o->frameHeight); }},
    {"--walk", needsValue, "bad step '%s' for --walk (patterns, e.g. 0.125)",
     [](const char *v, RunOptions *o) { return parseTime(v, &o->walkStep) && o->walkStep > 0; }},
    {"--walk-from", needsValue, "bad time '%s' for --walk-from (a DemoTime in patterns)",
     [](const char *v, RunOptions *o) { return parseTime(v, &o->walkFrom); }},
    {"--walk-to", needsValue, "bad time '%s' for --walk-to (a DemoTime in patterns)",
     [](const char *v, RunOptions *o) { return parseTime(v, &o->walkTo); }},
    {"--capture", needsValue, "--capture needs a file or folder name",
     [](const char *v, RunOptions *o) { return *v && assign(&o->captureOut, v); }},
    {"--start", needsValue,
     "bad time '%s' for --start (patterns, e.g. 16.25, or seconds, e.g. 12.5s)",
     [](const char *v, RunOptions *o) { return parseSpanTime(v, &o->captureStart); }},
    {"--end", needsValue, "bad time '%s' for --end (patterns, e.g. 16.25, or seconds, e.g. 12.5s)",
     [](const char *v, RunOptions *o) { return parseSpanTime(v, &o->captureEnd); }},
    {"--crf", needsValue, "bad quality '%s' for --crf (a whole number from 0 to 51)",
     [](const char *v, RunOptions *o) { return parseCrf(v, &o->captureCrf); }},
    {"--capture-plan", needsValue, "bad segment count '%s' for --capture-plan (1 to 999)",
     [](const char *v, RunOptions *o) {
         long n;
         // The range test comes before the conversion to int, so the narrowing cannot lose
         // anything.
         return parseLong(v, &n) && n >= 1 && n <= 999 && assign(&o->capturePlan, (int)n);
     }},
    {"--segment", needsValue, "bad frames '%s' for --segment (A-B, first frame and end)",
     [](const char *v, RunOptions *o) {
         return parseSegment(v, &o->segmentFirst, &o->segmentEnd);
     }},
    {"--capture-join", flag, nullptr,
     [](const char *, RunOptions *o) { return assign(&o->captureJoin, true); }},
    {"--data", "option %s needs a folder", "option --data needs a folder",
     [](const char *v, RunOptions *o) { return *v && assign(&o->dataFolder, v); }},
};
// Follows from the table, so a new row also enlarges the record of given options.
enum { optionCount = sizeof optionTable / sizeof *optionTable };

// Matches the whole name, without abbreviations or the form "--size=640x360". The result points
// into optionTable, and callers subtract the table's start from it to get the row's index.
static const OptionRow *findOption(const char *name) {
    for (const OptionRow &row : optionTable)
        if (!strcmp(name, row.name)) return &row;
    return nullptr;
}

// Which options the command line named, by row of the table.
struct GivenOptions {
    // Needed beside RunOptions because a field holding its default does not tell whether the user
    // typed that value. "--fps 30" with a capture has to stay 30, while a capture without --fps
    // gets 60.
    bool row[optionCount] = {};
    bool operator[](const char *name) const {
        const OptionRow *r = findOption(name);
        // A misspelt name in one of the checks below ends the program here instead of silently
        // reading as "not given".
        if (!r) moskFatalf("no option %s in the table", name);
        return row[r - optionTable];
    }
};

// The capture options fit together and with the still options.
static int checkCaptureOptions(RunOptions *o, const GivenOptions &given) {
    const bool capture = given["--capture"];
    if (capture && (o->frameTime >= 0 || o->walkStep > 0))
        return badOption("%s", "--capture cannot be combined with --frame or --walk");
    if (!capture && (given["--start"] || given["--end"] || given["--crf"]))
        return badOption("%s", "--start, --end and --crf need --capture");
    if (!capture && (given["--capture-plan"] || given["--segment"] || given["--capture-join"]))
        return badOption("%s", "--capture-plan, --segment and --capture-join need --capture");
    // From here on a capture name is present, so the remaining checks may work out its kind.
    if (!capture) return -1;
    const CaptureKind kind = moskCaptureKind(o->captureOut);
    if (kind == CaptureBad)
        return badOption("--capture %s: OUT must end in .mp4 or .mkv, or name a folder",
                         o->captureOut.c_str());
    if (kind == CaptureFolder && given["--crf"])
        return badOption("%s", "--crf needs a .mp4 or .mkv OUT");
    // For example, 853x480 passes parseSize and is accepted for a folder of pictures, but not for
    // a video.
    if (kind == CaptureVideo && (o->frameWidth % 2 || o->frameHeight % 2))
        return badOption("%s", "a video needs an even width and height (--size)");
    // Each bool counts as 0 or 1, so the sum is the number of these options given.
    const int farm = given["--capture-plan"] + given["--segment"] + given["--capture-join"];
    if (farm > 1)
        return badOption("%s", "--capture-plan, --segment and --capture-join exclude each other");
    // A plan or a join may name a video; a single segment writes its frames into a folder.
    if (given["--segment"] && kind != CaptureFolder)
        return badOption("%s", "--segment needs a folder OUT");
    // Replaces the default rate of the other still runs. Number and text are changed together so
    // that they keep describing the same rate.
    if (!given["--fps"]) {
        o->frameFps = 60;
        o->frameFpsText = "60";
    }
    return -1;
}

// The still options fit together; a still run or a capture plays silently
// on the fixed-rate clock and never shows a dialog.
static int checkStillOptions(RunOptions *o, const GivenOptions &given) {
    const bool frame = o->frameTime >= 0, walk = o->walkStep > 0;
    const bool capture = given["--capture"];
    // Has to come before fixedFps is set below, since it may still raise frameFps to 60 for a
    // capture.
    int code = checkCaptureOptions(o, given);
    if (code >= 0) return code;
    if (frame && walk) return badOption("%s", "--frame and --walk cannot be combined");
    if (frame && o->frameOut.empty()) return badOption("%s", "--frame needs --out FILE.png");
    if (!frame && (given["--out"] || given["--from"]))
        return badOption("%s", "--out and --from need --frame");
    if (!frame && !walk && !capture && (given["--fps"] || given["--size"]))
        return badOption("%s", "--fps and --size need --frame, --walk or --capture");
    // Offscreen runs take their rate from --fps; a --fixed-fps there would
    // be overridden without a word.
    if ((frame || walk || capture) && given["--fixed-fps"])
        return badOption("%s", "--fixed-fps is for a run on screen; with --frame, --walk or "
                               "--capture the frame rate is --fps");
    // Equal times are allowed.
    if (frame && o->frameFrom > o->frameTime)
        return badOption("%s", "--from T0 must not be after --frame T");
    if (!walk && (given["--walk-from"] || given["--walk-to"]))
        return badOption("%s", "--walk-from and --walk-to need --walk");
    if (frame || walk || capture) {
        // Nobody may be there to close a box: reports go to stderr.
        messageBoxesEnabled = 0;
        // Done after all the checks. The rest of the program then finds an ordinary fixed-rate,
        // silent run without a dialog, whatever was asked for on those points.
        o->fixedFps = o->frameFps;
        o->noSound = true;
        o->showDialog = false;
    }
    return -1;
}

// Returns -1 when the program should go on, otherwise the exit code: 0 after --help or --version,
// 2 after an error. When an option is repeated, the later value replaces the earlier one, except
// that a capture may be named only once.
int moskParseOptions(int argc, char **argv) {
    RunOptions o;
    GivenOptions given;
    const OptionRow *capture = findOption("--capture");
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        const OptionRow *row = findOption(a);
        if (!row) return badOption("unknown option '%s'", a);
        const char *value = nullptr;
        if (row->missing) {
            if (i + 1 == argc) return badOption(row->missing, a);
            // The next argument is taken as the value whatever it looks like, even when it begins
            // with a dash; it is up to the row's take function to refuse it.
            value = argv[++i];
        }
        // "--capture-plan N OUT" names the capture right after the count,
        // as "--capture OUT --capture-plan N" does.
        const bool planNamesOut =
            row == findOption("--capture-plan") && i + 1 < argc && argv[i + 1][0] != '-';
        // In "--capture-plan 8 out.mp4", i stands on "8" by now and the next argument has no
        // leading dash, so it names the capture. In "--capture-plan 8 --capture out.mp4" the dash
        // leaves that to the next turn of the loop. The test has to come before the option is
        // marked as given, or a first --capture would count as its own repetition.
        if ((row == capture || planNamesOut) && given.row[capture - optionTable])
            return badOption("%s",
                             "the capture is named twice (--capture OUT, --capture-plan N OUT)");
        given.row[row - optionTable] = true;
        // A row without a bad message needs a take function that always succeeds, because
        // badOption uses the message as its format.
        if (!row->take(value, &o)) return badOption(row->bad, value);
        if (row->exitCode >= 0) return row->exitCode;
        // The name goes through the row of --capture itself, so the checks that follow see no
        // difference between the two spellings. Advancing i keeps the loop from reading the name
        // as an option.
        if (planNamesOut) {
            given.row[capture - optionTable] = true;
            if (!capture->take(argv[++i], &o)) return badOption(capture->bad, argv[i]);
        }
    }
    int code = checkStillOptions(&o, given);
    if (code >= 0) return code;
    // The record is replaced as a whole, so nothing from an earlier parse remains, and a refused
    // command line leaves runOptions as it was.
    runOptions = o;
    return -1;
}

// Index of the display mode of the given size, the highest refresh first
// (SDL lists modes from largest to smallest); -1 when there is none.
static int findMode(int width, int height) {
    int n = platModeCount();
    for (int i = 0; i < n; i++) {
        PlatMode m;
        // A mode that platGetMode cannot deliver is passed over. The first match ends the search,
        // which is what selects the highest refresh rate.
        if (platGetMode(i, &m) && m.width == width && m.height == height) return i;
    }
    return -1;
}

// The screen choices of a still run: an offscreen picture of the requested
// size, letterboxed like a screen of that shape.
static void applyStillOptions() {
    const RunOptions &o = runOptions;
    ScreenInfo &s = screenInfo;
    s.fullscreen = 0;
    s.modeIndex = -1;
    s.fsaa = 0;
    s.loop = 0;
    s.width = o.frameWidth;
    s.height = o.frameHeight;
    // 16:9 to within a pixel is the picture's own size; taller sizes are
    // letterboxed like a screen of that shape.
    bool wide = std::labs(o.frameWidth * 9L - o.frameHeight * 16L) < 16;
    // A difference below 16 is less than one pixel of height. 854x480 gives 7686 against 7680 and
    // counts as exactly 16:9; 640x480 gives 5760 against 7680 and keeps its own shape, 1.333.
    moskSetAspect(wide ? 16.0f / 9.0f : (float)o.frameWidth / o.frameHeight);
    messageBoxesEnabled = 0;
}

// Call it after moskParseOptions has filled runOptions. An unset aspect becomes 16:9, and
// anti-aliasing is on only when fsaa is exactly 1.
void moskApplyOptions() {
    const RunOptions &o = runOptions;
    ScreenInfo &s = screenInfo;
    s.fullscreen = o.fullscreen ? 1 : 0;
    s.loop = o.loop ? 1 : 0;
    s.fsaa = o.fsaa == 1 ? 1 : 0;
    s.finalVersion = o.compo ? 0 : 1;
    moskSetAspect(o.aspect > 0 ? o.aspect : 16.0f / 9.0f);
    if (o.modeWidth > 0) {
        // The index is -1 when the display has no mode of this size. Width and height are set all
        // the same, since the option also gives the size of a window.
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
    // Has to stay last: it overrides the full screen, mode, loop, anti-aliasing, size and aspect
    // chosen above.
    if (moskStillMode()) applyStillOptions();
}
