#include "platform/desktop/choice_box.h"

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "os/alerts.h"

namespace platform {
namespace {

// A video driver that can put a box on a screen: none for the drivers that draw nowhere.
bool CanShowBox() {
    const char* driver =
        SDL_WasInit(SDL_INIT_VIDEO) != 0 ? SDL_GetCurrentVideoDriver() : SDL_getenv("SDL_VIDEODRIVER");
    if (!driver)
        return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    return std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0 &&
           std::strcmp(driver, "evdev") != 0;
}

int32 ShowSdlChoiceBox(const ChoiceBox& box) {
    if (box.buttons.empty() || !IsMainThread() || !CanShowBox())
        return kChoiceBoxNotShown;
    // Laid out left to right in array order (said outright: SDL's default order differs between
    // its back ends); ids are the buttons' indices.
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (size_t i = 0; i < box.buttons.size(); ++i) {
        Uint32 flags = 0;
        if (int32(i) == box.returnButton)
            flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (int32(i) == box.escapeButton)
            flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons.push_back({flags, int(i), box.buttons[i].c_str()});
    }
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.title = box.title.c_str();
    const std::string message = AlertBoxText(box.text);
    data.message = message.c_str();
    data.numbuttons = int(buttons.size());
    data.buttons = buttons.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0)
        return kChoiceBoxNotShown;
    return pressed >= 0 && size_t(pressed) < box.buttons.size() ? int32(pressed) : kChoiceBoxClosed;
}

std::atomic<ChoiceBoxPresenter> gChoiceBoxPresenter{&ShowSdlChoiceBox};

} // namespace

int32 ShowChoiceBox(const ChoiceBox& box) {
    return gChoiceBoxPresenter.load()(box);
}

void SetChoiceBoxPresenter(ChoiceBoxPresenter presenter) {
    gChoiceBoxPresenter = presenter ? presenter : &ShowSdlChoiceBox;
}

} // namespace platform
