#include "platform/desktop/desktop_clipboard.h"

#include <SDL.h>

#include <cstring>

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
