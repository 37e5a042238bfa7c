#include "gdriver/gl/display_picker.h"

#include "gdriver/gl/display_choice_dialog.h"
#include "gdriver/gl/display_map_dialog.h"
#include "gdriver/gl/screen_backend.h"

namespace DisplayPicker {
namespace {

struct State {
    std::vector<DisplayInfo> displays;
    bool built = false;
    int32 mainDisplay = -1;
    cIDisplayPickerDialog* dialog = nullptr;
    cIDisplayPickerDialog* lateDialog = nullptr;
};

State& Picker() {
    static State state = [] {
        State initial;
        initial.dialog = &DefaultDialog();
        initial.lateDialog = &ToolkitMapDialog();
        return initial;
    }();
    return state;
}

} // namespace

void SetDialog(cIDisplayPickerDialog* dialog) {
    Picker().dialog = dialog;
}

void SetLateDialog(cIDisplayPickerDialog* dialog) {
    Picker().lateDialog = dialog;
}

cIDisplayPickerDialog* LateDialog() {
    return Picker().lateDialog;
}

bool IsDisplayValid(int32 display) {
    for (const platform::DisplayMode& mode : ScreenBackend().GetDisplayModes(display))
        if (mode.width >= 800 && mode.height >= 600 && mode.bitsPerPixel >= 16)
            return true;
    return false;
}

const std::vector<DisplayInfo>& BuildDisplayList() {
    State& state = Picker();
    if (state.built)
        return state.displays;
    state.built = true;
    cIScreenBackend& screen = ScreenBackend();
    const int32 count = screen.DisplayCount();
    for (int32 id = 0; id < count; ++id) {
        DisplayInfo info;
        info.id = id;
        if (!IsDisplayValid(id) || !screen.GetDisplayBounds(id, info.bounds))
            continue;
        if (id == 0)
            state.mainDisplay = id;
        state.displays.push_back(info);
    }
    return state.displays;
}

int32 MainDisplayId() {
    BuildDisplayList();
    return Picker().mainDisplay;
}

void Reset() {
    cIDisplayPickerDialog* dialog = Picker().dialog;
    cIDisplayPickerDialog* lateDialog = Picker().lateDialog;
    Picker() = State{};
    Picker().dialog = dialog;
    Picker().lateDialog = lateDialog;
}

int32 ValidateDisplay(int32 index, const MacPreferences::Rect* bounds, int32* display) {
    if (!bounds)
        return kStatusParameterError;
    const std::vector<DisplayInfo>& displays = BuildDisplayList();
    if (index < 0 || size_t(index) >= displays.size())
        return kStatusDisplayNotFound;
    const DisplayInfo& info = displays[size_t(index)];
    // The stored rectangle must still be the display's, to the pixel.
    if (bounds->x != float(info.bounds.x) || bounds->y != float(info.bounds.y) ||
        bounds->width != float(info.bounds.width) || bounds->height != float(info.bounds.height) ||
        !IsDisplayValid(info.id))
        return kStatusDisplayNotFound;
    if (display)
        *display = info.id;
    return 0;
}

int32 PickDisplay(int32* display, int32* index, bool* remember) {
    return PickDisplayWith(Picker().dialog, display, index, remember);
}

int32 PickDisplayWith(cIDisplayPickerDialog* dialog, int32* display, int32* index, bool* remember) {
    if (!display || !index || !remember)
        return kStatusParameterError;
    const std::vector<DisplayInfo>& displays = BuildDisplayList();
    if (displays.empty())
        return kStatusDisplayNotFound;
    if (displays.size() == 1) {
        *display = displays[0].id;
        *index = 0;
        *remember = false;
        return 0;
    }
    int32 highlighted = -1;
    for (size_t i = 0; i < displays.size() && highlighted < 0; ++i)
        if (displays[i].id == *display)
            highlighted = int32(i);
    if (highlighted < 0 && *index >= 0 && size_t(*index) < displays.size())
        highlighted = *index;
    for (size_t i = 0; i < displays.size() && highlighted < 0; ++i)
        if (displays[i].id == Picker().mainDisplay)
            highlighted = int32(i);
    if (highlighted < 0)
        highlighted = 0;
    if (!dialog)
        return kStatusNoDialog;
    int32 chosen = highlighted;
    const int32 status = dialog->Show(displays, highlighted, *remember, chosen);
    if (status != 0)
        return status;
    if (chosen < 0 || size_t(chosen) >= displays.size())
        return kStatusDisplayNotFound;
    *display = displays[size_t(chosen)].id;
    *index = chosen;
    return 0;
}

} // namespace DisplayPicker
