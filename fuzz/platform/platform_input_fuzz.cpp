// Outside input of the platform side: the platform preference file as the player's configuration
// folder holds it, and the text, key and wheel events the desktop sends, through the game's event handler.
#include <SDL.h>
#include <stddef.h>
#include <stdint.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/platform/platform_input.h"
#include "gfx2d/canvas_platform_input.h"
#include "os/preferences_store.h"
#include "platform/input/input_events.h"

namespace {

struct NullCanvas : cIKWCanvasPlatformInput {
    void OnLButtonDown(void*, uint32, int32, int32, uint32) override {}
    void OnRButtonDown(void*, uint32, int32, int32, uint32) override {}
    void OnLButtonUp(void*, int32, int32, uint32) override {}
    void OnRButtonUp(void*, int32, int32, uint32) override {}
    void OnMouseMove(void*, int32, int32, uint32) override {}
    void OnMouseWheel(void*, int32, int32, uint32) override {}
    void OnKeyDown(void*, uint32, uint32, uint32) override {}
    void OnKeyUp(void*, uint32, uint32, uint32) override {}
    void OnUnicodeChar(void*, uint32 c, uint32, uint32) override {
        if (c > 0xFFFF)
            __builtin_trap(); // only UTF-16 units may reach the canvas
    }
    void OnActivate(void*, uint32, void*, uint32) override {}
    void OnPaint(void*, void*) override {}
    void SetLastCursorPosition(int32, int32) override {}
    bool IsHardwareCursorSet() const override { return false; }
};

std::string TempFile() {
    static std::string path = [] {
        std::string p = "/tmp/vd_prefs_fuzz_" + std::to_string(::getpid());
        return p;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The preference file.
    {
        FILE* f = std::fopen(TempFile().c_str(), "wb");
        if (!f)
            return 0;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        platform::SetPreferencesFilePath(TempFile());
        char buffer[64];
        MacPreferences::GetString("first-time", buffer, sizeof buffer, "x");
        (void)MacPreferences::GetInteger("custom-width", 1024);
        (void)MacPreferences::GetFloat("display.frequency", 0);
        MacPreferences::Rect rect;
        MacPreferences::GetRect("display.rect", rect);
        MacPreferences::PutBoolean("first-time", false);
        MacPreferences::Synchronize();
        platform::SetPreferencesFilePath("");
        // Nothing is left behind: the file, and the one the store kept beside it when it could not
        // read it whole.
        std::remove(TempFile().c_str());
        std::remove((TempFile() + ".unreadable").c_str());
    }
    // The same bytes as one text event, one key event and one wheel turn.
    static NullCanvas canvas;
    gfx2d::SetCanvasPlatformInput(&canvas);
    cVX9PlatformInput input([] { return true; });
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::memcpy(e.text.text, data, size < sizeof e.text.text ? size : sizeof e.text.text);
    input.HandleEvent(platform::TranslateEvent(e));
    if (size >= 8) {
        SDL_Event k{};
        k.type = (data[0] & 1) ? SDL_KEYDOWN : SDL_KEYUP;
        uint32 scan = 0;
        std::memcpy(&scan, data + 1, 4);
        k.key.keysym.scancode = static_cast<SDL_Scancode>(scan % 600); // SDL's codes, and some past its table
        k.key.keysym.mod = static_cast<Uint16>(data[5] | (data[6] << 8));
        k.key.repeat = data[7] & 1;
        input.HandleEvent(platform::TranslateEvent(k));
    }
    if (size >= 17) {
        // A wheel turn of any size either way, as a driver or another program may hand it over.
        SDL_Event w{};
        w.type = SDL_MOUSEWHEEL;
        std::memcpy(&w.wheel.x, data + 8, 4);
        std::memcpy(&w.wheel.y, data + 12, 4);
        w.wheel.direction = (data[16] & 1) ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        w.wheel.mouseX = data[16] >> 1;
        input.HandleEvent(platform::TranslateEvent(w));
    }
    gfx2d::SetCanvasPlatformInput(nullptr);
    return 0;
}
