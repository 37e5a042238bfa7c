#include "os/key_state.h"

#include <atomic>

namespace platform {
namespace {

constexpr int32 kKeyHeld = static_cast<int32>(0xFFFF8000u);

InputState gEventInput;

// Until the platform installs its reader of the keyboard and mouse, nothing is held.
InputState NothingHeld() {
    return {};
}
std::atomic<LiveInputSource> gLiveSource{&NothingHeld};

} // namespace

int32 KeyStateFromInput(int key, const InputState& input) {
    bool held = false;
    switch (key) {
    case 1:
        held = input.leftButton;
        break;
    case 2:
        held = input.rightButton;
        break;
    case 4:
        held = input.middleButton;
        break;
    case 16:
        held = input.shift;
        break;
    case 17:
        held = input.control;
        break;
    case 18:
        held = input.alt;
        break;
    case 20:
        return input.capsLock ? 1 : 0;
    case 144:
        return input.numLock ? 1 : 0;
    default:
        return 0;
    }
    return held ? kKeyHeld : 0;
}

InputState LiveInputState() {
    return gLiveSource.load()();
}

void SetLiveInputSource(LiveInputSource source) {
    gLiveSource.store(source ? source : &NothingHeld);
}

InputState EventInputState() {
    return gEventInput;
}

void SetEventInputState(const InputState& input) {
    gEventInput = input;
}

} // namespace platform

int32 GetAsyncKeyState(int key) {
    return platform::KeyStateFromInput(key, platform::LiveInputState());
}

int32 GetKeyState(int key) {
    return platform::KeyStateFromInput(key, platform::EventInputState());
}
