#include "gdriver/gl/display_choice_dialog.h"

#include "platform/desktop/choice_box.h"

namespace DisplayPicker {

std::string DisplayChoiceLabel(size_t entry, const DisplayInfo& display) {
    const platform::DisplayBounds& b = display.bounds;
    return "Display " + std::to_string(entry + 1) + ": " + std::to_string(b.width) + " x " +
           std::to_string(b.height) + " at (" + std::to_string(b.x) + ", " + std::to_string(b.y) + ")";
}

int32 cDisplayChoiceDialog::Show(const std::vector<DisplayInfo>& displays, int32 highlighted, bool& remember,
                                 int32& chosen) {
    platform::ChoiceBox box;
    box.title = "Choose a display";
    box.text = "This computer has more than one display. Choose the one to play on.\n";
    for (size_t i = 0; i < displays.size(); ++i) {
        box.text += "\n" + DisplayChoiceLabel(i, displays[i]);
        box.buttons.push_back("Display " + std::to_string(i + 1));
    }
    box.buttons.push_back("Cancel");
    box.returnButton = highlighted >= 0 && size_t(highlighted) < displays.size() ? highlighted : 0;
    box.escapeButton = int32(displays.size());
    const int32 pressed = platform::ShowChoiceBox(box);
    if (pressed == platform::kChoiceBoxNotShown)
        return kStatusNoDialog;
    if (pressed < 0 || size_t(pressed) >= displays.size())
        return kStatusCancelled;
    chosen = pressed;
    // The message box has no check box, so "remember" is a second question; closing it, or a box
    // that cannot be shown, leaves the flag as it came.
    platform::ChoiceBox again;
    again.title = "Choose a display";
    again.text = "Use display " + std::to_string(pressed + 1) + " every time the game starts?";
    again.buttons = {"Always use it", "Ask each time"};
    again.returnButton = remember ? 0 : 1;
    again.escapeButton = -1;
    const int32 answer = platform::ShowChoiceBox(again);
    if (answer == 0 || answer == 1)
        remember = answer == 0;
    return 0;
}

cIDisplayPickerDialog& DefaultDialog() {
    static cDisplayChoiceDialog dialog;
    return dialog;
}

} // namespace DisplayPicker
