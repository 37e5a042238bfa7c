// The display picker's dialog as the platform's choice box: the usable displays listed by number,
// size and place, a button per display and Cancel, Return pressing the highlighted display's button.
// A message box has no check box, so "remember" is asked by a second box once a display is chosen
// ("Always use it" or "Ask each time", Return keeping the flag as stored); closing it keeps the flag.
// (Holding Shift cannot ask for the box: the keyboard's modifiers are known only to a window that
// has the focus, and none exists yet.)
// Without a box to show (no display server, or a video driver that draws nowhere) it answers
// kStatusNoDialog and start-up keeps the stored choice or takes the first display.
#pragma once

#include <string>

#include "gdriver/gl/display_picker.h"

namespace DisplayPicker {

class cDisplayChoiceDialog final : public cIDisplayPickerDialog {
public:
    int32 Show(const std::vector<DisplayInfo>& displays, int32 highlighted, bool& remember,
               int32& chosen) override;
};

// The line that names a display in the box: "Display 2: 1280 x 1024 at (1024, 0)" for entry 1.
std::string DisplayChoiceLabel(size_t entry, const DisplayInfo& display);

// The dialog start-up uses unless another is installed.
cIDisplayPickerDialog& DefaultDialog();

} // namespace DisplayPicker
