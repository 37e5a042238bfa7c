#include "platform/desktop/desktop_hooks.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "os/alerts.h"
#include "os/key_state.h"
#include "platform/loop/frame_loop.h"

namespace platform {
namespace {

// A video driver that can put a box on a screen: none for the drivers that draw nowhere.
bool HaveDisplayableVideoDriver() {
    const char* driver =
        SDL_WasInit(SDL_INIT_VIDEO) != 0 ? SDL_GetCurrentVideoDriver() : SDL_getenv("SDL_VIDEODRIVER");
    if (!driver)
        return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    return std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0 &&
           std::strcmp(driver, "evdev") != 0;
}

AlertChoice ShowSdlAlertBox(const char* text) {
    if (!HaveDisplayableVideoDriver())
        return AlertChoice::kNotShown;
    enum { kContinueId = 1, kIgnoreId = 2, kQuitId = 3 };
    // SDL lays the buttons out in reverse order of this array.
    const SDL_MessageBoxButtonData buttons[] = {
        {0, kQuitId, "Quit"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIgnoreId, "Ignore"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kContinueId, "Continue"},
    };
    SDL_MessageBoxData data{};
    const std::string message = AlertBoxText(text);
    data.flags = SDL_MESSAGEBOX_WARNING;
    data.title = "Veldrane 4";
    data.message = message.c_str();
    data.numbuttons = 3;
    data.buttons = buttons;
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0)
        return AlertChoice::kNotShown;
    switch (pressed) {
    case kIgnoreId:
        return AlertChoice::kIgnore;
    case kQuitId:
        return AlertChoice::kQuit;
    default:
        return AlertChoice::kContinue; // Continue, or the box was closed
    }
}

} // namespace

InputState SdlLiveInputState() {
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

void InstallDesktopHooks() {
    SetStandardAlertBox(&ShowSdlAlertBox);
    SetLiveInputSource(&SdlLiveInputState);
}

} // namespace platform
