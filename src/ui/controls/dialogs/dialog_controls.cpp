// The built-in dialogs' labels and buttons, from the window control manager or the toolkit's own classes.
#include "ui/controls/dialogs/dialog_controls.h"

#include "framework/core/jn_service_accessors.h"
#include "ui/controls/buttons/button.h"
#include "ui/controls/text/static_text.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"

namespace nKWDialogControls {

cIKWWinText* MakeLabel(const cIKWString& text) {
    cIKWWinCtrlMgr* wcm = JN::WCM();
    if (cIKWWinText* label = wcm != nullptr ? wcm->CreateLabel(0, text) : nullptr)
        return label;
    auto* label = new cKWWinText;
    label->AddRef();
    label->SetCaption(text);
    return label;
}

cIKWWinBtnControl* MakeButton(uint32 id, const cIKWString& caption, bool check) {
    cIKWWinCtrlMgr* wcm = JN::WCM();
    cIKWWinBtn* made = nullptr;
    if (wcm != nullptr)
        made = check ? wcm->CreateRadioCheck(id, caption, nullptr, nullptr, 0)
                     : wcm->CreateButton(id, caption, nullptr, nullptr, 0);
    void* face = nullptr;
    if (made != nullptr) {
        made->QueryInterface(nKWControlIDs::kIButton, &face);
        made->Release();
    }
    if (face != nullptr)
        return static_cast<cIKWWinBtnControl*>(face);
    // No manager, or a manager's button without the button-control face: the toolkit's own button.
    auto* plain = new cKWWinBtn;
    plain->AddRef();
    plain->SetStyle(check ? cKWWinBtn::kStyleCheck : cKWWinBtn::kStylePush, nullptr, nullptr);
    plain->SetID(id);
    return plain;
}

} // namespace nKWDialogControls
