#include "platform/desktop/gl_debug_output.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <tuple>

#include "os/alerts.h"

namespace platform {
namespace {

constexpr unsigned kGLNoError = 0;
constexpr unsigned kGLDebugOutputSynchronous = 0x8242;
constexpr unsigned kGLDebugOutput = 0x92E0;
constexpr unsigned kGLDebugTypeError = 0x824C;
constexpr unsigned kGLDontCare = 0x1100;

using DebugProc = void (*)(unsigned source, unsigned type, unsigned id, unsigned severity, int length,
                           const char* message, const void* user);
using DebugMessageCallback = void (*)(DebugProc callback, const void* user);
using DebugMessageControl = void (*)(unsigned source, unsigned type, unsigned severity, int count,
                                     const unsigned* ids, unsigned char enabled);
using Enable = void (*)(unsigned);
using GetError = unsigned (*)();

// On while the callback is installed on the current context: the only test a frame makes when off.
bool gActive = false;
bool gCallbackInstalled = false;
GetError gGetError = nullptr;
std::atomic<int32> gErrors{0};
std::mutex gSeenLock;
// Each message printed, by its source, type, id and text: a driver may give one id to every API
// error, so the text tells them apart.
std::set<std::tuple<unsigned, unsigned, unsigned, std::string>>& Seen() {
    static auto* seen = new std::set<std::tuple<unsigned, unsigned, unsigned, std::string>>;
    return *seen;
}

const char* SourceName(unsigned source) {
    switch (source) {
    case 0x8246:
        return "api";
    case 0x8247:
        return "window-system";
    case 0x8248:
        return "shader-compiler";
    case 0x8249:
        return "third-party";
    case 0x824A:
        return "application";
    case 0x824B:
        return "other";
    default:
        return "unknown";
    }
}

const char* TypeName(unsigned type) {
    switch (type) {
    case 0x824C:
        return "error";
    case 0x824D:
        return "deprecated";
    case 0x824E:
        return "undefined";
    case 0x824F:
        return "portability";
    case 0x8250:
        return "performance";
    case 0x8251:
        return "other";
    case 0x8268:
        return "marker";
    case 0x8269:
        return "push-group";
    case 0x826A:
        return "pop-group";
    default:
        return "unknown";
    }
}

const char* SeverityName(unsigned severity) {
    switch (severity) {
    case 0x9146:
        return "high";
    case 0x9147:
        return "medium";
    case 0x9148:
        return "low";
    case 0x826B:
        return "notification";
    default:
        return "unknown";
    }
}

void OnMessage(unsigned source, unsigned type, unsigned id, unsigned severity, int length,
               const char* message, const void*) {
    if (type == kGLDebugTypeError)
        ++gErrors;
    std::string text =
        message ? (length >= 0 ? std::string(message, size_t(length)) : std::string(message)) : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0'))
        text.pop_back();
    {
        const std::lock_guard<std::mutex> lock(gSeenLock);
        if (!Seen().emplace(source, type, id, text).second)
            return;
    }
    // On the console, so that a console log file has it too.
    char head[96];
    std::snprintf(head, sizeof head, "gl-debug %s %s %u %s: ", SourceName(source), TypeName(type), id,
                  SeverityName(severity));
    WriteConsoleLine(head + text);
}

} // namespace

bool GLDebugOutputWanted() {
    const char* value = std::getenv("VELDRANE_GL_DEBUG");
    return value && *value && std::strcmp(value, "0") != 0;
}

bool StartGLDebugOutput() {
    gActive = false;
    gCallbackInstalled = false;
    gGetError = nullptr;
    if (!GLDebugOutputWanted() || !SDL_GL_GetCurrentContext())
        return false;
    gGetError = reinterpret_cast<GetError>(SDL_GL_GetProcAddress("glGetError"));
    auto enable = reinterpret_cast<Enable>(SDL_GL_GetProcAddress("glEnable"));
    auto callback = reinterpret_cast<DebugMessageCallback>(SDL_GL_GetProcAddress("glDebugMessageCallback"));
    auto control = reinterpret_cast<DebugMessageControl>(SDL_GL_GetProcAddress("glDebugMessageControl"));
    // The entry point can be found on a context that does not offer the extension: ask the context.
    if (!SDL_GL_ExtensionSupported("GL_KHR_debug") || !gGetError || !enable || !callback || !control) {
        WriteConsoleLine("gl-debug: the OpenGL context offers no debug output (GL_KHR_debug)");
        // glGetError after each frame still works.
        gActive = gGetError != nullptr;
        return false;
    }
    enable(kGLDebugOutput);
    // Messages come while the call that caused them runs, so that a debugger stops in it.
    enable(kGLDebugOutputSynchronous);
    callback(OnMessage, nullptr);
    control(kGLDontCare, kGLDontCare, kGLDontCare, 0, nullptr, 1);
    gActive = true;
    gCallbackInstalled = true;
    return true;
}

void StopGLDebugOutput() {
    gActive = false;
    gCallbackInstalled = false;
    gGetError = nullptr;
}

bool GLDebugOutputActive() {
    return gCallbackInstalled;
}

void CheckGLErrorsAfterFrame() {
    if (!gActive || !gGetError)
        return;
    // A context that was lost answers errors without end; a frame reports a few at most.
    for (int i = 0; i < 8; ++i) {
        const unsigned error = gGetError();
        if (error == kGLNoError)
            break;
        char text[64];
        std::snprintf(text, sizeof text, "glGetError after a frame: 0x%04X", error);
        OnMessage(0x824A, kGLDebugTypeError, error, 0x9146, -1, text, nullptr);
    }
}

int32 GLDebugErrorCount() {
    return gErrors.load();
}

} // namespace platform
