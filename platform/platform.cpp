/*
 * Drives SDL's video, event and timer calls through one window and one GL context held in file
 * statics. The video subsystem comes up on first need, when a mode query or platOpenWindow calls
 * initVideo, so platInitProcess starts events only. Opening closes the previous window first, and
 * its later failures go through platCloseWindow, so a half-built window never stays behind.
 * Failures leave their reason in lastError for platLastError. Input is translated from SDL events
 * into PlatEvent, and platPushEvent translates the other way, so synthetic events take the same
 * queue and mapping as real ones.
 */
#include "platform/platform.h"

#include <SDL2/SDL.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>

// Null while closed; platCloseWindow tests this and the context separately, so it can clean up
// after any step of a failed open.
static SDL_Window *window;
static SDL_GLContext context;
static bool switchedMode;
static char lastError[512];

// Call before any clean-up, since further SDL calls may replace the text SDL_GetError returns.
static void setError(const char *what) {
    snprintf(lastError, sizeof lastError, "%s: %s", what, SDL_GetError());
}

// The pointer is to the static buffer: the next failure overwrites the text, and a success does
// not clear it.
const char *platLastError() { return lastError; }

void platInitProcess() {
    // glibc gives freed top-of-heap pages back to the kernel by default; the
    // software rasteriser then page-faults its buffers back in every frame.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    // Each growth of the heap asks for 64 MiB more than needed, so growing takes fewer kernel
    // calls.
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
    // SIGINT/SIGTERM become SDL_QUIT, which the loop honours like a close.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");
    // The signal hint must be set by now, as SDL reads it while starting its event handling.
    SDL_Init(SDL_INIT_EVENTS);
}

// SDL_Quit ends all subsystems whatever their init counts, while the window and context pointers
// here would keep their old values; hence platCloseWindow comes first.
void platShutdown() { SDL_Quit(); }

// `hidden`: the window is never shown, so SDL's offscreen driver (GL through
// EGL, no display) serves as well as a real one.
static bool initVideo(bool hidden = false) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        setError("SDL video");
        return false;
    }
    // With no display SDL falls back to its invisible offscreen driver; a
    // demo nobody can see is a failure unless that driver was asked for.
    const char *driver = SDL_GetCurrentVideoDriver();
    const char *asked = SDL_getenv("SDL_VIDEODRIVER");
    const bool offscreen = driver && !strcmp(driver, "offscreen");
    // A hidden request excuses "offscreen" but not "dummy", which has to be named in
    // SDL_VIDEODRIVER. With that variable unset, "offscreen" passes for a hidden window and fails
    // for a visible one.
    if (driver && (offscreen || !strcmp(driver, "dummy")) && !(asked && !strcmp(asked, driver)) &&
        !(hidden && offscreen)) {
        // Without this the SDL_WasInit test above would let the next call succeed on the rejected
        // driver.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        snprintf(lastError, sizeof lastError, "no display found (is DISPLAY set?)");
        return false;
    }
    return true;
}

int platModeCount() {
    if (!initVideo()) return 0;
    int n = SDL_GetNumDisplayModes(0);
    return n < 0 ? 0 : n;
}

bool platGetMode(int index, PlatMode *out) {
    if (!initVideo()) return false;
    SDL_DisplayMode m;
    if (index < 0 || SDL_GetDisplayMode(0, index, &m) != 0) {
        setError("display mode");
        return false;
    }
    out->width = m.w;
    out->height = m.h;
    out->refreshRate = m.refresh_rate;
    out->bitsPerPixel = (int)SDL_BITSPERPIXEL(m.format);
    return true;
}

const char *platDisplayName() {
    const char *name = initVideo() ? SDL_GetDisplayName(0) : nullptr;
    return name ? name : "";
}

bool platOpenWindow(const PlatWindowRequest &req) {
    // Full screen is shown even when hidden is set, so it does not qualify for the offscreen
    // driver. A failure here leaves an already open window untouched.
    if (!initVideo(req.hidden && !req.fullscreen)) return false;
    platCloseWindow();

    // SDL applies these attributes when it creates the window and context, so they must be set
    // before both; the reset drops values from an earlier open.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, req.depthBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, req.samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, req.samples);

    Uint32 flags = SDL_WINDOW_OPENGL;
    if (req.hidden) flags |= SDL_WINDOW_HIDDEN;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (req.fullscreen) {
        // Created hidden so that the display mode can be chosen before the window first appears.
        flags |= SDL_WINDOW_FULLSCREEN | SDL_WINDOW_HIDDEN;
    } else {
        // Each axis is decided alone: x = -1, y = 40 centres horizontally and puts the top at 40.
        x = req.x < 0 ? SDL_WINDOWPOS_CENTERED : req.x;
        y = req.y < 0 ? SDL_WINDOWPOS_CENTERED : req.y;
    }
    window = SDL_CreateWindow(req.title, x, y, req.width, req.height, flags);
    if (!window) {
        setError("SDL_CreateWindow");
        return false;
    }
    if (req.fullscreen) {
        // A size the display does not list gets the closest mode it has.
        SDL_DisplayMode mode, wanted = {0, req.width, req.height, 0, nullptr};
        // A modeIndex of 0 or more decides alone, without regard to width and height. The
        // closest-mode search fails when the size exceeds all the display's modes.
        bool found = req.modeIndex >= 0 ? SDL_GetDisplayMode(0, req.modeIndex, &mode) == 0
                                        : SDL_GetClosestDisplayMode(0, &wanted, &mode) != nullptr;
        if (!found || SDL_SetWindowDisplayMode(window, &mode) != 0) {
            setError("display mode switch");
            platCloseWindow();
            return false;
        }
        switchedMode = true;
        SDL_ShowWindow(window);
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
        setError("SDL_GL_CreateContext");
        platCloseWindow();
        return false;
    }
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        setError("SDL_GL_MakeCurrent");
        platCloseWindow();
        return false;
    }
    // Presentation paces itself; no vsync wait (the swap is the only pacing).
    SDL_GL_SetSwapInterval(0);
    return true;
}

// The context is released before the window it is bound to. Repeated calls do nothing.
void platCloseWindow() {
    if (context) {
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    if (window) {
        // Destroying a full-screen window gives the display its mode back.
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    switchedMode = false;
}

void platDrawableSize(int *width, int *height) {
    *width = *height = 0;
    if (window) SDL_GL_GetDrawableSize(window, width, height);
}

void platShowCursor(bool show) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void platSwapBuffers() {
    if (window) SDL_GL_SwapWindow(window);
}

void *platGetProcAddress(const char *name) { return SDL_GL_GetProcAddress(name); }

static PlatKey mapKey(SDL_Keycode k) {
    switch (k) {
    case SDLK_PAUSE:
        return PlatKeyPause;
    case SDLK_ESCAPE:
        return PlatKeyEscape;
    case SDLK_SPACE:
        return PlatKeySpace;
    case SDLK_PAGEUP:
        return PlatKeyPageUp;
    case SDLK_PAGEDOWN:
        return PlatKeyPageDown;
    case SDLK_HOME:
        return PlatKeyHome;
    default:
        return PlatKeyOther;
    }
}

// True means an event was taken, not that it is useful: callers must skip PlatEventNone and keep
// polling until false.
bool platPollEvent(PlatEvent *ev) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        memset(ev, 0, sizeof *ev);
        switch (e.type) {
        case SDL_QUIT:
            ev->type = PlatEventQuit;
            return true;
        case SDL_KEYDOWN:
            ev->type = PlatEventKeyDown;
            ev->key = mapKey(e.key.keysym.sym);
            return true;
        case SDL_TEXTINPUT:
            ev->type = PlatEventText;
            snprintf(ev->text, sizeof ev->text, "%s", e.text.text);
            return true;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                ev->type = PlatEventWindowGone;
                return true;
            }
            break;
        default:
            break;
        }
        // Events nobody handles are dropped; one handled event per call.
        ev->type = PlatEventNone;
        return true;
    }
    return false;
}

void platPushEvent(const PlatEvent &ev) {
    SDL_Event e;
    memset(&e, 0, sizeof e);
    switch (ev.type) {
    case PlatEventQuit:
        e.type = SDL_QUIT;
        break;
    case PlatEventKeyDown: {
        // Indexed by PlatKey, so the order must follow that enum. PlatKeyOther (0) gives
        // SDLK_UNKNOWN, which mapKey turns back into PlatKeyOther.
        static const SDL_Keycode codes[] = {SDLK_UNKNOWN, SDLK_PAUSE,    SDLK_ESCAPE, SDLK_SPACE,
                                            SDLK_PAGEUP,  SDLK_PAGEDOWN, SDLK_HOME};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = codes[ev.key];
        break;
    }
    case PlatEventText:
        e.type = SDL_TEXTINPUT;
        snprintf(e.text.text, sizeof e.text.text, "%s", ev.text);
        break;
    case PlatEventWindowGone:
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        e.window.windowID = window ? SDL_GetWindowID(window) : 0;
        break;
    default:
        return;
    }
    SDL_PushEvent(&e);
}

bool platMessageBox(const char *caption, const char *text, bool isError) {
    Uint32 flags = isError ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_WARNING;
    return SDL_ShowSimpleMessageBox(flags, caption, text, nullptr) == 0;
}

// The audio callback also calls this on its own thread; C++ makes the one-time initialisation of
// freq thread-safe. Working in double keeps fractions: 1,500,000 ticks at 1 GHz give 1.5 ms.
double platNowMs() {
    static const Uint64 freq = SDL_GetPerformanceFrequency();
    return (double)SDL_GetPerformanceCounter() * 1000.0 / (double)freq;
}

// ms must not be negative: the cast would turn -1 into 4294967295 ms, about 49 days.
void platSleepMs(int ms) { SDL_Delay((Uint32)ms); }
