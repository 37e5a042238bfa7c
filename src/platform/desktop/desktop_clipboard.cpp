#include "platform/desktop/desktop_clipboard.h"

#include <SDL.h>

#include <cstring>

#include "platform/desktop/x11_request_size.h"

namespace platform {

bool DesktopClipboardAvailable() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr)
        return false;
    // These drivers keep a clipboard of their own inside SDL, shared with nobody.
    return std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

bool DesktopClipboardHasText() {
    return DesktopClipboardAvailable() && SDL_HasClipboardText() == SDL_TRUE;
}

bool SetDesktopClipboardText(const std::string& text) {
    if (!DesktopClipboardAvailable() || text.find('\0') != std::string::npos)
        return false;
    // On X11, SDL hands the whole text to the server in one request, as it is set and again for each
    // program that pastes it: a text longer than the server takes would end the game with an X error.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0 && text.size() > X11LargestPropertyBytes())
        return false;
    return SDL_SetClipboardText(text.c_str()) == 0;
}

bool GetDesktopClipboardText(std::string& out, std::size_t maxBytes) {
    if (!DesktopClipboardHasText())
        return false;
    char* text = SDL_GetClipboardText();
    if (text == nullptr)
        return false;
    const std::size_t length = std::strlen(text);
    const bool ok = length > 0 && length <= maxBytes;
    if (ok)
        out.assign(text, length);
    SDL_free(text);
    return ok;
}

} // namespace platform
