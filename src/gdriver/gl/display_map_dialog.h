// The display picker's map dialog in the game's own window toolkit. The toolkit is a library above
// the driver, so the driver reaches the dialog only through the object model: the toolkit registers
// a class under kDisplayMapDialogCLSID whose objects answer cIDisplayMapDialog, and the driver makes
// one when it needs the dialog. Where no such class is registered (a program without the toolkit,
// the driver's own tests) the dialog is not available and the picker falls back on the platform's
// choice box.
//
// The toolkit draws only into the game's window, which opens after the display is chosen; so the map
// is asked once that window is up (MacDisplay::RunPendingDisplayChoice), and the game's window then
// moves to the display the player picks.
#pragma once

#include <vector>

#include "gdriver/gl/display_picker.h"
#include "ground/kw_unknown.h"
#include "ground/types.h"

inline constexpr uint32 kDisplayMapDialogCLSID = 0x3d7a91c4;
inline constexpr uint32 kIDisplayMapDialogIID = 0x3d7a91c5;

class cIDisplayMapDialog : public cIKWUnknown {
public:
    // Runs the dialog modally in the game's window, as cIDisplayPickerDialog::Show: 0 with the
    // chosen index, DisplayPicker::kStatusCancelled, or DisplayPicker::kStatusNoDialog when it cannot
    // be shown (no window yet). `remember` comes back as the player left the check box.
    virtual int32 ShowDisplayMap(const std::vector<DisplayPicker::DisplayInfo>& displays, int32 highlighted,
                                 bool& remember, int32& chosen) = 0;

protected:
    ~cIDisplayMapDialog() = default;
};

namespace DisplayPicker {

// The map dialog made through the object model for each showing. Available while its class is
// registered; Show answers kStatusNoDialog without it.
class cToolkitMapDialog final : public cIDisplayPickerDialog {
public:
    int32 Show(const std::vector<DisplayInfo>& displays, int32 highlighted, bool& remember,
               int32& chosen) override;
    bool Available() override;
};

cIDisplayPickerDialog& ToolkitMapDialog();

} // namespace DisplayPicker
