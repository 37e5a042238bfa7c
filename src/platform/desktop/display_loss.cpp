#include "platform/desktop/display_loss.h"

#include <SDL.h>
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <utility>

#include "os/alerts.h"
#include "os/preferences_store.h"

namespace platform {
namespace {

// The X library's own types, as far as this file needs them: its handlers take the display, and the
// handler of a refused request its error record (the X library's XErrorEvent, field for field).
struct XDisplay;
struct XErrorRecord {
    int type;
    XDisplay* display;
    unsigned long resourceId;
    unsigned long serial;
    unsigned char errorCode;
    unsigned char requestCode;
    unsigned char minorCode;
};
using IOErrorHandler = int (*)(XDisplay*);
using SetIOErrorHandler = IOErrorHandler (*)(IOErrorHandler);
using ErrorHandler = int (*)(XDisplay*, XErrorRecord*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);

std::function<void()> gLossHandler;
void* gLossXLibrary = nullptr;
SetIOErrorHandler gLossSetHandler = nullptr;
IOErrorHandler gLossPreviousHandler = nullptr;
SetErrorHandler gRefusalSetHandler = nullptr;
ErrorHandler gRefusalPreviousHandler = nullptr;
// Refused requests reported so far; after kRefusalsReported the rest go unsaid.
std::atomic<unsigned> gRefusals{0};
constexpr unsigned kRefusalsReported = 10;
pthread_t gLossMainThread{};
bool gLossWatching = false;
bool gLossHappened = false;

void SayOnLoss(const char* line) {
    std::fputs(line, stderr);
    std::fflush(stderr);
}

// The X library calls this with the connection marked dead: its calls on it return at once from
// now on. Returning would have the library end the process with exit(), running exit handlers that
// talk to the display; the process ends here instead.
int OnDisplayLost(XDisplay*) {
    if (gLossHappened || !pthread_equal(pthread_self(), gLossMainThread)) {
        // A second loss while the first is handled, or a loss on another thread, which must not
        // touch the game: the first handling (or nobody) keeps what can be kept.
        if (!gLossHappened)
            SayOnLoss("Veldrane 4: the connection to the display was lost; the game ends.\n");
        std::fflush(stdout);
        ::_exit(1);
    }
    gLossHappened = true;
    SayOnLoss("Veldrane 4: the connection to the display was lost; the game keeps what it can and ends.\n");
    // Nothing may leave this call but the end of the process: an exception (a save out of memory)
    // would unwind through the X library into the frame loop, which drops a failed pass and goes
    // on, with a dead display and no way to quit.
    try {
        if (const auto handler = gLossHandler)
            handler();
    } catch (...) {
        SayOnLoss("Veldrane 4: what the game keeps at the loss of the display could not all be kept.\n");
    }
    try {
        SynchronizePreferences();
    } catch (...) {
    }
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(1);
}

// The X library calls this for a request the server refused; its own handler (which SDL's passes
// on to) would end the process. One request failed and the connection is whole: the refusal is
// reported and the program goes on. Whatever thread made the request; no X calls here.
int OnRequestRefused(XDisplay*, XErrorRecord* error) {
    const unsigned seen = gRefusals.fetch_add(1) + 1;
    if (seen > kRefusalsReported || error == nullptr)
        return 0;
    char line[256];
    std::snprintf(
        line, sizeof line,
        "Veldrane 4: the display refused a request (error %u, request %u.%u, resource 0x%lx); the game "
        "goes on.%s",
        unsigned(error->errorCode), unsigned(error->requestCode), unsigned(error->minorCode),
        error->resourceId, seen == kRefusalsReported ? " Further refusals are not reported." : "");
    // A console line as any other: it reaches the console's log file too, and a standard error that
    // takes nothing is counted as the console's other lines are. Nothing may be thrown back into the
    // X library: out of memory the line is lost.
    try {
        WriteConsoleLine(line);
    } catch (...) {
    }
    return 0;
}

} // namespace

void SetDisplayLostHandler(std::function<void()> handler) {
    gLossHandler = std::move(handler);
}

void WatchForDisplayLoss() {
    if (gLossWatching || SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || SDL_strcmp(driver, "x11") != 0)
        return;
    // The library the video driver loaded; none is loaded here on its behalf.
    gLossXLibrary = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (gLossXLibrary == nullptr)
        return;
    gLossSetHandler = reinterpret_cast<SetIOErrorHandler>(::dlsym(gLossXLibrary, "XSetIOErrorHandler"));
    if (gLossSetHandler == nullptr) {
        ::dlclose(gLossXLibrary);
        gLossXLibrary = nullptr;
        return;
    }
    gLossMainThread = pthread_self();
    gLossPreviousHandler = gLossSetHandler(&OnDisplayLost);
    // SDL's handler of refused requests is in force by now; its own brief handlers put this one back.
    gRefusalSetHandler = reinterpret_cast<SetErrorHandler>(::dlsym(gLossXLibrary, "XSetErrorHandler"));
    if (gRefusalSetHandler != nullptr)
        gRefusalPreviousHandler = gRefusalSetHandler(&OnRequestRefused);
    gLossWatching = true;
}

void StopWatchingForDisplayLoss() {
    if (!gLossWatching)
        return;
    gLossSetHandler(gLossPreviousHandler);
    gLossSetHandler = nullptr;
    if (gRefusalSetHandler != nullptr)
        gRefusalSetHandler(gRefusalPreviousHandler);
    gRefusalSetHandler = nullptr;
    gRefusalPreviousHandler = nullptr;
    gLossPreviousHandler = nullptr;
    gLossWatching = false;
    ::dlclose(gLossXLibrary);
    gLossXLibrary = nullptr;
}

} // namespace platform
