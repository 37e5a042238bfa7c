#include "gdriver/gl/display_map_dialog.h"

#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "ground/auto_ref_count.h"

namespace DisplayPicker {
namespace {

cJNAutoRefCount<cIDisplayMapDialog> MakeMapDialog() {
    cJNAutoRefCount<cIDisplayMapDialog> dialog;
    if (cIKWCOM* com = KWCOM())
        com->GetClassObject(kDisplayMapDialogCLSID, kIDisplayMapDialogIID, dialog.AsPPVoidParam());
    return dialog;
}

} // namespace

int32 cToolkitMapDialog::Show(const std::vector<DisplayInfo>& displays, int32 highlighted, bool& remember,
                              int32& chosen) {
    cJNAutoRefCount<cIDisplayMapDialog> dialog = MakeMapDialog();
    if (!dialog)
        return kStatusNoDialog;
    return dialog->ShowDisplayMap(displays, highlighted, remember, chosen);
}

bool cToolkitMapDialog::Available() {
    return bool(MakeMapDialog());
}

cIDisplayPickerDialog& ToolkitMapDialog() {
    static cToolkitMapDialog dialog;
    return dialog;
}

} // namespace DisplayPicker
