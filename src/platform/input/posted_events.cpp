#include "platform/input/posted_events.h"

#include <SDL.h>

#include <atomic>
#include <cstdint>

#include "platform/loop/frame_loop.h"

namespace {

// The user event type of posted messages, registered with SDL on first use.
uint32 PostedEventType() {
    static const uint32 type = SDL_RegisterEvents(1);
    return type;
}

bool PushPosted(uint32 message, uintptr_t word1, uintptr_t word2) {
    const uint32 type = PostedEventType();
    if (type == static_cast<uint32>(-1) || SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return false;
    SDL_Event e{};
    e.type = type;
    e.user.code = static_cast<Sint32>(message);
    e.user.data1 = reinterpret_cast<void*>(word1);
    e.user.data2 = reinterpret_cast<void*>(word2);
    if (SDL_PushEvent(&e) != 1)
        return false;
    // A loop asleep on its own (with no window SDL cannot wake it) takes the event at once.
    platform::WakeFrameLoop();
    return true;
}

} // namespace

namespace MacTools {

bool IsPlatformInputMessage(uint32 message) {
    switch (message) {
    case 0x1c:
    case 0x100:
    case 0x101:
    case 0x200:
    case 0x201:
    case 0x202:
    case 0x204:
    case 0x205:
    case 0x20a:
        return true;
    default:
        return false;
    }
}

bool PostWindowsEvent(uint32 message, uint32 wParam, uint32 lParam) {
    return !IsPlatformInputMessage(message) && PushPosted(message, wParam, lParam);
}

bool PostPrivateEvent(uint32 message, uint32 wParam, uint32 lParam) {
    return PushPosted(message, wParam, lParam);
}

bool PostWindowsEventWide(uint32 message, uintptr_t word1, uintptr_t word2) {
    return !IsPlatformInputMessage(message) && PushPosted(message, word1, word2);
}

} // namespace MacTools

namespace platform {

bool TakePostedWindowsMessage(const SDL_Event& e, uint32& message, uint32& wParam, uint32& lParam) {
    uintptr_t word1 = 0;
    uintptr_t word2 = 0;
    if (!TakePostedWindowsMessageWide(e, message, word1, word2))
        return false;
    wParam = static_cast<uint32>(word1);
    lParam = static_cast<uint32>(word2);
    return true;
}

bool TakePostedWindowsMessageWide(const SDL_Event& e, uint32& message, uintptr_t& word1, uintptr_t& word2) {
    const uint32 type = PostedEventType();
    if (type == static_cast<uint32>(-1) || e.type != type)
        return false;
    message = static_cast<uint32>(e.user.code);
    word1 = reinterpret_cast<uintptr_t>(e.user.data1);
    word2 = reinterpret_cast<uintptr_t>(e.user.data2);
    return true;
}

} // namespace platform
