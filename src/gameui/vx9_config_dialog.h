// The start-up configuration dialog, drawn with the game's own toolkit from its UI script: windowed
// or full screen, a custom resolution from the display's modes at the current depth, the 32-bit depth
// buffer, vertex arrays and the refresh rate. It fills its controls from the platform preferences
// ("Play in a window" from the command line's screen-mode switch when the game was given one),
// runs modally, and on OK writes them back (and synchronises the preferences file); Quit writes
// nothing. A control the script lacks is skipped both ways. The music-player controls of other
// platforms are not part of it. The keyboard starts in the refresh-rate field, its text selected.
// The dialog shows once the game's window is up, so its choices take effect at the next start, as
// a note on the panel tells the player. The game opens it with the "configure" switch, and when the
// display could not show the mode the preferences ask for; its heading then names that mode.
#pragma once

#include <string>
#include <vector>

#include "ui/base/win/kw_win.h"

namespace platform {
enum class PreferencesSave;
}

// Control ids of the dialog's script.
namespace nVX9ConfigIDs {
// The line over the controls: what the dialog is for.
inline constexpr uint32 kHeading = 0x4a7d2140;
inline constexpr uint32 kCustomResolution = 0x4a7d2102;
inline constexpr uint32 kDepthBuffer32 = 0x4a7d2103;
inline constexpr uint32 kWindowMode = 0x4a7d2104;
inline constexpr uint32 kVertexArrays = 0x4a7d2106;
inline constexpr uint32 kRefreshRate = 0x4a7d2110;
inline constexpr uint32 kResolutions = 0x4a7d2120;
// The note that the choices take effect at the next start (the game's window is up by now).
inline constexpr uint32 kNextStartNote = 0x4a7d2142;
inline constexpr uint32 kOK = 0x4a7d2130;
inline constexpr uint32 kQuit = 0x4a7d2131;
} // namespace nVX9ConfigIDs

// The dialog's end codes.
inline constexpr uint32 kVX9ConfigOK = 0x6f6b2020;   // 'ok  '
inline constexpr uint32 kVX9ConfigQuit = 0x6e6f7421; // 'not!'

struct tVX9DisplayMode {
    int32 width, height, depth;
};

// The resolution texts ("%d x %d") of the modes at `depth`, from the smallest width (then height)
// to the largest, and the index of the last one of the wanted size (-1 when none).
std::vector<std::string> VX9ConfigResolutions(const std::vector<tVX9DisplayMode>& modes, int32 depth,
                                              int32 wantedWidth, int32 wantedHeight, int32& selected);
// "W x H" read back; false for anything else.
bool VX9ParseResolution(const std::string& text, int32& width, int32& height);

class cVX9ConfigDialog : public cKWWin {
public:
    cVX9ConfigDialog();

    // Builds the dialog under `parent` (centred), fills it from the preferences; false when its
    // script cannot be run.
    bool Build(cIKWWin* parent);
    // Puts `text` in place of the heading's own (why the dialog opened); nothing for an empty text.
    void SetHeading(const std::string& text);
    // Another size (the window kept one given from outside) keeps the panel centred in it.
    using cKWWin::SetArea;
    bool SetArea(int32 left, int32 top, int32 right, int32 bottom) override;
    // Writes the controls back into the preferences and synchronises them; says how the write of
    // the preferences file ended.
    platform::PreferencesSave WritePreferences();

    bool KWOnCommand(uint32 code, uintptr_t data) override;
    // The panel closing itself (Escape, Alt+F4, its close box) quits the dialog, as Quit does.
    bool DoMessage(cKWMessage& message) override;
    bool KWOnSetFocus(cIKWWin* previous) override;
    // The control of an id, or null.
    cIKWWin* Control(uint32 id);

private:
    void Fill();
    void EnableResolutions();
};

// Shows the dialog modally over the main window: true when the player confirmed (the preferences are
// written; a preferences file that cannot be saved keeps them for this run), false when the player
// quit or the dialog could not be made. `shown`, when given, tells which: false when it could not.
// `heading`, when not empty, takes the place of the heading's text.
bool VX9DoConfiguration(bool* shown = nullptr, const std::string& heading = std::string());
