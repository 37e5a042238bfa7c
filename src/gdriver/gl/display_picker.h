// The choice of the display the game runs on, when the machine has more than one: which displays
// are usable, whether a stored choice still names one, and the modal map of the displays in which
// the player picks one (with a "remember" check box).
//
// The dialog is reached through one seam, cIDisplayPickerDialog, with two dialogs behind it. The
// map dialog of the game's toolkit (display_map_dialog.h) draws into the game's window, so it is
// asked once that window is up; where the toolkit is not part of the program, the platform's choice
// box (display_choice_dialog.h) is asked before the window opens. Either answers "no dialog"
// (kStatusNoDialog) where it cannot be shown, so that start-up keeps the stored choice, or takes the
// first display.
// The map's arithmetic and its clicks are cDisplayMap's (display_map.h), for the window to use.
//
// Display ids are the platform's display indices. A display is usable when it lists a mode of at
// least 800 x 600 with 16 bits per pixel or more; whether its renderer draws with a 16-bit depth
// buffer is known only once a window on it has a GL context, so it is not asked here.
#pragma once

#include <vector>

#include "ground/types.h"
#include "os/preferences_store.h"
#include "platform/desktop/gl_window.h"

namespace DisplayPicker {

inline constexpr int32 kStatusParameterError = -50;
inline constexpr int32 kStatusCancelled = -128;
inline constexpr int32 kStatusNoDialog = -192;
inline constexpr int32 kStatusDisplayNotFound = -6229;

struct DisplayInfo {
    int32 id = -1;
    platform::DisplayBounds bounds;
};

// The modal map of the displays. Show highlights `highlighted` (an index into `displays`) first;
// it answers 0 with the chosen index, kStatusCancelled, or kStatusNoDialog when it cannot be shown.
// `remember` is the check box: it goes in with the stored flag and comes back as the player left it,
// cancelled or not.
class cIDisplayPickerDialog {
public:
    virtual ~cIDisplayPickerDialog() = default;
    virtual int32 Show(const std::vector<DisplayInfo>& displays, int32 highlighted, bool& remember,
                       int32& chosen) = 0;
    // Whether the dialog exists in this program at all (a dialog of a library above the driver may
    // not be there); Show may still answer kStatusNoDialog.
    virtual bool Available() { return true; }
};

// Installs the dialog asked before the game has a window (not owned); null for none (tests).
void SetDialog(cIDisplayPickerDialog* dialog);
// Installs the dialog asked once the game's window is up (not owned; null for none). By default it
// is the toolkit's map dialog (display_map_dialog.h). While it is available, start-up opens the game
// on the stored display, or the first, and asks the player then (MacDisplay::RunPendingDisplayChoice).
void SetLateDialog(cIDisplayPickerDialog* dialog);
cIDisplayPickerDialog* LateDialog();

// Whether a display lists a usable mode.
bool IsDisplayValid(int32 display);
// The usable displays in the platform's order, made once per run (Reset forgets them).
const std::vector<DisplayInfo>& BuildDisplayList();
// The first display when it is usable, else -1.
int32 MainDisplayId();
void Reset();

// 0 (and the display's id in `display` when given) when entry `index` of the list exists and its
// bounds equal `bounds` exactly; kStatusParameterError without bounds; kStatusDisplayNotFound else.
int32 ValidateDisplay(int32 index, const MacPreferences::Rect* bounds, int32* display);

// The player's choice: 0 with `display`, `index` and `remember` set; kStatusParameterError for a null
// pointer; kStatusDisplayNotFound without a usable display; with exactly one, that one, remember off
// and no dialog; else the dialog's answer (kStatusCancelled, kStatusNoDialog). The dialog first
// highlights the entry of `display` when it names one, else entry `index` when it is in the list,
// else the main display's, else the first.
int32 PickDisplay(int32* display, int32* index, bool* remember);
// The same with the given dialog (kStatusNoDialog when it is null and a dialog is needed).
int32 PickDisplayWith(cIDisplayPickerDialog* dialog, int32* display, int32* index, bool* remember);

} // namespace DisplayPicker
