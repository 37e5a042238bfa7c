#include "platform/input/key_state.h"

#include <SDL.h>

#include "platform/loop/frame_loop.h"

namespace platform {
namespace {

constexpr int32 kKeyHeld = static_cast<int32>(0xFFFF8000u);

InputState gEventInput;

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
    const SDL_Keymod mods = SDL_GetModState();
    // SDL still counts the buttons let go while the window was away until it sees them go up.
    const uint32 buttons = SDL_GetMouseState(nullptr, nullptr) & ~MouseButtonsReleasedUnseen();
    InputState s;
    s.shift = (mods & KMOD_SHIFT) != 0;
    s.control = (mods & KMOD_CTRL) != 0;
    s.alt = (mods & KMOD_ALT) != 0;
    s.capsLock = (mods & KMOD_CAPS) != 0;
    s.numLock = (mods & KMOD_NUM) != 0;
    s.command = (mods & KMOD_GUI) != 0;
    s.leftButton = (buttons & SDL_BUTTON_LMASK) != 0;
    s.rightButton = (buttons & SDL_BUTTON_RMASK) != 0;
    s.middleButton = (buttons & SDL_BUTTON_MMASK) != 0;
    return s;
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
