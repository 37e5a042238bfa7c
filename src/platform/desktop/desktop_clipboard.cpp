#include "platform/desktop/desktop_clipboard.h"

#include <SDL.h>

#include <atomic>
#include <cstring>
#include <optional>

#include "platform/desktop/x11_clipboard_reader.h"
#include "platform/desktop/x11_request_size.h"

namespace platform {
namespace {

// The window through which SDL holds the text last copied here on X11 (0 before any copy).
std::atomic<unsigned long> gOwnX11Window{0};

bool OnX11() {
    return std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
}

// On X11, the text another program holds, read by the game's own reader; none where SDL's own read
// answers (no other owner, or X not reached). `out` is changed only for kText.
std::optional<DesktopClipboardRead> ReadForeignX11Text(std::string& out, std::size_t maxBytes) {
    if (!OnX11())
        return std::nullopt;
    std::string text;
    switch (ReadX11Clipboard(text, maxBytes, gOwnX11Window)) {
    case X11ClipboardAnswer::kText:
        if (text.empty())
            return DesktopClipboardRead::kNoText;
        out = std::move(text);
        return DesktopClipboardRead::kText;
    case X11ClipboardAnswer::kNoText:
        return DesktopClipboardRead::kNoText;
    case X11ClipboardAnswer::kAskSdl:
        break;
    }
    return std::nullopt;
}

} // namespace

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
    if (!DesktopClipboardAvailable())
        return false;
    // SDL asks whether there is text by reading it, in the way that can empty another program's
    // clipboard (see x11_clipboard_reader.h).
    std::string text;
    if (const std::optional<DesktopClipboardRead> read = ReadForeignX11Text(text, kX11ClipboardMostBytes))
        return *read == DesktopClipboardRead::kText;
    return SDL_HasClipboardText() == SDL_TRUE;
}

bool SetDesktopClipboardText(const std::string& text) {
    if (!DesktopClipboardAvailable() || text.find('\0') != std::string::npos)
        return false;
    // On X11, SDL hands the whole text to the server in one request, as it is set and again for each
    // program that pastes it: a text longer than the server takes would end the game with an X error.
    if (OnX11() && text.size() > X11LargestPropertyBytes())
        return false;
    if (SDL_SetClipboardText(text.c_str()) != 0)
        return false;
    // The window SDL holds the text through, once the server has it: SDL's question whether there
    // is text waits for the server's answer, which comes after SDL's request to be the owner.
    if (OnX11()) {
        SDL_HasClipboardText();
        gOwnX11Window = X11ClipboardOwner();
    }
    return true;
}

bool GetDesktopClipboardText(std::string& out, std::size_t maxBytes) {
    return ReadDesktopClipboardText(out, maxBytes) == DesktopClipboardRead::kText;
}

DesktopClipboardRead ReadDesktopClipboardText(std::string& out, std::size_t maxBytes) {
    if (!DesktopClipboardAvailable())
        return DesktopClipboardRead::kUnavailable;
    if (const std::optional<DesktopClipboardRead> read = ReadForeignX11Text(out, maxBytes))
        return *read;
    if (SDL_HasClipboardText() != SDL_TRUE)
        return DesktopClipboardRead::kNoText;
    char* text = SDL_GetClipboardText();
    if (text == nullptr)
        return DesktopClipboardRead::kNoText;
    const std::size_t length = std::strlen(text);
    const bool ok = length > 0 && length <= maxBytes;
    if (ok)
        out.assign(text, length);
    SDL_free(text);
    return ok ? DesktopClipboardRead::kText : DesktopClipboardRead::kNoText;
}

void ForgetOwnDesktopClipboard() {
    gOwnX11Window = 0;
}

} // namespace platform
