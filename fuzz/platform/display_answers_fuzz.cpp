// Arbitrary answers of the display server to the game's questions at start-up: up to four
// displays with any bounds (far apart, overlapping, empty, negative), each listing any modes (sizes
// of zero or past the screen, any depth and refresh rate) and any desktop mode; with any display
// choice stored in the preferences, any window size asked for, and a player who picks any entry
// of the dialog (or cancels, or has no dialog). Whatever they say, the modes the game lists are at
// least 800 x 600 at 16 bits or more, each once; the display chosen is one of the list; a window
// of the game never measures less than 800 x 600; and the dialog's map keeps every display inside
// its rectangle, its highlight on one of them whatever is clicked.
#include <stddef.h>
#include <stdint.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/fuzz_byte_reader.h"
#include "common/fuzz_scratch_folder.h"
#include "gdriver/gl/display_map.h"
#include "gdriver/gl/display_picker.h"
#include "gdriver/gl/mac_display.h"
#include "gdriver/gl/screen_backend.h"
#include "os/preferences_store.h"
#include "platform/desktop/gl_window.h"

namespace {

// The displays as the bytes describe them; windows and contexts exist only as flags.
class AnsweringScreen final : public cIScreenBackend {
public:
    struct Display {
        platform::DisplayBounds bounds;
        std::vector<platform::DisplayMode> modes;
        bool hasDesktop = false;
        platform::DisplayMode desktop;
    };
    std::vector<Display> displays;
    bool window = false;
    bool shown = false;
    int32 width = 0;
    int32 height = 0;

    int32 DisplayCount() override { return int32(displays.size()); }
    bool GetDisplayBounds(int32 display, platform::DisplayBounds& bounds) override {
        if (display < 0 || display >= DisplayCount())
            return false;
        bounds = displays[size_t(display)].bounds;
        return true;
    }
    std::vector<platform::DisplayMode> GetDisplayModes(int32 display) override {
        if (display < 0 || display >= DisplayCount())
            return {};
        return displays[size_t(display)].modes;
    }
    bool GetDesktopMode(int32 display, platform::DisplayMode& mode) override {
        if (display < 0 || display >= DisplayCount() || !displays[size_t(display)].hasDesktop)
            return false;
        mode = displays[size_t(display)].desktop;
        return true;
    }
    bool CreateMainWindow(const std::string&, int32 display, int32 w, int32 h, bool, int32,
                          std::string& error) override {
        if (display < 0 || display >= DisplayCount() || w <= 0 || h <= 0) {
            error = "no window";
            return false;
        }
        window = true;
        width = w;
        height = h;
        return true;
    }
    void DestroyMainWindow() override { window = shown = false; }
    bool HasMainWindow() override { return window; }
    void SetMainWindowSize(int32 w, int32 h) override {
        width = w;
        height = h;
    }
    bool GetMainWindowRect(platform::DisplayBounds& rect) override {
        if (!window)
            return false;
        rect = {0, 0, width, height};
        return true;
    }
    void ShowMainWindow() override { shown = window; }
    bool IsMainWindowShown() override { return shown; }
    bool CreateGLContext(int32, platform::GLContextInfo&, std::string& error) override {
        error = "no GL here";
        return false;
    }
    void DestroyGLContext() override {}
    void SwapGLBuffers() override {}
    void* GLProcAddress(const char*) override { return nullptr; }
    bool ProbeGLStrings(std::string&, std::string&, std::string&) override { return false; }
};

// The player's answer in the dialog: a status, an entry (perhaps none of the list) and the check box.
class AnsweringDialog final : public DisplayPicker::cIDisplayPickerDialog {
public:
    int32 status = 0;
    int32 pick = 0;
    bool toggleRemember = false;
    int32 Show(const std::vector<DisplayPicker::DisplayInfo>& displays, int32 highlighted, bool& remember,
               int32& chosen) override {
        if (displays.empty() || highlighted < 0 || size_t(highlighted) >= displays.size())
            __builtin_trap(); // the dialog is shown a highlight among what it shows
        if (toggleRemember)
            remember = !remember;
        chosen = pick;
        return status;
    }
};

constexpr int32 kStatuses[] = {0, DisplayPicker::kStatusCancelled, DisplayPicker::kStatusNoDialog, -1};

void CheckModes() {
    std::set<std::tuple<int32, int32, int32>> seen;
    const int32 count = MacDisplay::GetNumModes();
    for (int32 n = 0; n < count; ++n) {
        int32 w = 0, h = 0, depth = 0;
        if (!MacDisplay::GetNthMode(n, w, h, depth) || w < MacDisplay::kSmallestModeWidth ||
            h < MacDisplay::kSmallestModeHeight || depth < 16 || !seen.emplace(w, h, depth).second)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 2048)
        return 0;
    static const std::string preferences = fuzzfile::ScratchFolder("display_answers_fuzz") + "/platform.conf";
    static AnsweringScreen screen;
    static AnsweringDialog dialog;
    fuzzbytes::Reader in{data, size};

    screen = AnsweringScreen{};
    const uint8 count = in.Get<uint8>() % 5;
    for (uint8 i = 0; i < count; ++i) {
        AnsweringScreen::Display d;
        d.bounds = {in.Get<int32>(), in.Get<int32>(), in.Get<int32>(), in.Get<int32>()};
        const uint8 modes = in.Get<uint8>() % 6;
        for (uint8 m = 0; m < modes; ++m)
            d.modes.push_back({in.Get<int32>(), in.Get<int32>(), in.Get<int32>(), in.Get<int32>()});
        d.hasDesktop = (in.Get<uint8>() & 1) != 0;
        d.desktop = {in.Get<int32>(), in.Get<int32>(), in.Get<int32>(), in.Get<int32>()};
        screen.displays.push_back(d);
    }
    const int32 wantedWidth = in.Get<int32>();
    const int32 wantedHeight = in.Get<int32>();
    const int32 storedIndex = in.Get<int32>();
    const MacPreferences::Rect storedRect{in.Get<float>(), in.Get<float>(), in.Get<float>(), in.Get<float>()};
    const uint8 flags = in.Get<uint8>();
    dialog.status = kStatuses[(flags >> 1) % 4];
    dialog.pick = in.Get<int32>();
    dialog.toggleRemember = (flags & 8) != 0;

    platform::SetPreferencesFilePath(preferences);
    platform::ResetPreferencesStore();
    MacPreferences::PutInteger("display.index", storedIndex);
    MacPreferences::PutRect("display.rect", storedRect);
    MacPreferences::PutBoolean("display.remember", (flags & 1) != 0);
    MacPreferences::PutInteger("display.frequency", in.Get<int32>());

    SetScreenBackend(&screen);
    MacDisplay::Reset();
    DisplayPicker::SetDialog((flags & 16) != 0 ? &dialog : nullptr);
    DisplayPicker::SetLateDialog((flags & 32) != 0 ? &dialog : nullptr);
    MacDisplay::SetRequestedWindowSize(wantedWidth, wantedHeight);

    const int32 status = MacDisplay::Initialize();
    const std::vector<DisplayPicker::DisplayInfo>& list = DisplayPicker::BuildDisplayList();
    if (status == 0) {
        CheckModes();
        if (MacDisplay::GetNumModes() == 0)
            __builtin_trap();
        const int32 index = MacDisplay::GetDisplayIndex();
        if (!list.empty() && (index < 0 || size_t(index) >= list.size()))
            __builtin_trap();
        if (MacDisplay::IsDisplayChoicePending()) {
            MacDisplay::RunPendingDisplayChoice();
            CheckModes();
            const int32 now = MacDisplay::GetDisplayIndex();
            if (!list.empty() && (now < 0 || size_t(now) >= list.size()))
                __builtin_trap();
        }
        // A window of the first mode listed, and of the size asked for.
        int32 w = 0, h = 0, depth = 0;
        if (MacDisplay::GetNthMode(0, w, h, depth) &&
            MacDisplay::SetupDisplay((flags & 64) != 0, w, h) == 0) {
            MacDisplay::SetMode(w, h, depth);
            MacDisplay::GetCurrentMode(w, h, depth);
            if (w < MacDisplay::kSmallestModeWidth || h < MacDisplay::kSmallestModeHeight)
                __builtin_trap();
            MacDisplay::FollowWindowSize(wantedWidth, wantedHeight);
            MacDisplay::ReleaseDisplay();
        }
    }

    // The dialog's map of the displays, in an item of a dialog's size, clicked and tabbed through.
    const DisplayPicker::MapRect item{in.Get<int16>(), in.Get<int16>(), in.Get<int16>(), in.Get<int16>()};
    std::vector<DisplayPicker::DisplayInfo> all;
    for (size_t i = 0; i < screen.displays.size(); ++i)
        all.push_back({int32(i), screen.displays[i].bounds});
    DisplayPicker::cDisplayMap map(all, in.Get<int32>(), item);
    if (map.Rects().size() != all.size())
        __builtin_trap();
    for (const DisplayPicker::MapRect& r : map.Rects())
        if (r.left > r.right || r.top > r.bottom ||
            (r.left != r.right &&
             (r.left < item.left || r.right > item.right || r.top < item.top || r.bottom > item.bottom)))
            __builtin_trap();
    uint64 time = 0;
    while (in.size > 0) {
        const uint8 what = in.Get<uint8>();
        if (what & 1)
            map.Tab((what & 2) != 0);
        else
            map.Click(in.Get<int16>(), in.Get<int16>(), time += in.Get<uint8>(), 500);
        if (!all.empty() && (map.Highlighted() < 0 || size_t(map.Highlighted()) >= all.size()))
            __builtin_trap();
    }

    MacDisplay::Reset();
    DisplayPicker::SetDialog(nullptr);
    DisplayPicker::SetLateDialog(nullptr);
    SetScreenBackend(nullptr);
    platform::SetPreferencesFilePath("");
    return 0;
}
