#include "ui/base/tools/kw_win_utils.h"

#include <algorithm>

#include "framework/core/jn_sys_serv_ptr.h"
#include "ground/auto_ref_count.h"
#include "ui/base/controls/control_faces.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/win/kw_win_interface.h"
#include "util/data/jn_geometry.h"

namespace {

cIKWWin* Find(cIKWWin* window, uint32 id) {
    return window != nullptr ? window->GetChildWindowFromIDRecursive(id) : nullptr;
}

template <class T> bool FindAs(cIKWWin* window, uint32 id, uint32 iid, cJNAutoRefCount<T>& out) {
    return window != nullptr && window->GetChildAsRecursive(id, iid, out.AsPPVoidParam()) && out;
}

bool sSetNotification(cIKWWin*, uint32, void* object, void* target) {
    auto* child = static_cast<cIKWWin*>(object);
    child->SetNotificationTarget(static_cast<cIKWWin*>(target));
    child->EnumChildren(kIKWWinIID, &sSetNotification, target);
    return true;
}

} // namespace

namespace nsKWWinUtils {

bool FindSiblingAs(cIKWWin* window, uint32 id, uint32 iid, void** out) {
    cIKWWin* parent = window != nullptr ? window->GetParentWin() : nullptr;
    return parent != nullptr && parent->GetChildAs(id, iid, out);
}

bool SetWindowVisible(cIKWWin* window, uint32 id, bool visible, bool invalidate) {
    cIKWWin* found = Find(window, id);
    if (found == nullptr)
        return false;
    if (found->GetFlag(cIKWWin::kWinFlagVisible) != visible) {
        // Hiding takes the focus and the capture away, and a window may close itself on that:
        // it is held for the change, and a window that went is not invalidated.
        cJNAutoRefCount<cIKWWin> held(found);
        found->SetFlag(cIKWWin::kWinFlagVisible, visible);
        nJNSysServ::tWinMgr manager;
        if (invalidate && (!manager || manager->IsWindowValid(found)))
            found->InvalidateSelfAndParents();
    }
    return true;
}

bool GetWindowVisible(cIKWWin* window, uint32 id) {
    cIKWWin* found = Find(window, id);
    return found != nullptr && found->GetFlag(cIKWWin::kWinFlagVisible);
}

bool SetWindowEnabled(cIKWWin* window, uint32 id, bool enabled) {
    cIKWWin* found = Find(window, id);
    if (found == nullptr)
        return false;
    found->SetFlag(cIKWWin::kWinFlagEnabled, enabled);
    return true;
}

bool SetWindowCaption(cIKWWin* window, uint32 id, const cIKWString& caption) {
    cIKWWin* found = Find(window, id);
    return found != nullptr && (found->SetCaption(caption), true);
}

bool SetWindowNotificationTarget(cIKWWin* window, uint32 id, cIKWWin* target) {
    cIKWWin* found = Find(window, id);
    if (found == nullptr)
        return false;
    found->SetNotificationTarget(target);
    return true;
}

bool SetWindowNotificationTargetRecursive(cIKWWin* window, cIKWWin* target) {
    return window != nullptr && window->EnumChildren(kIKWWinIID, &sSetNotification, target);
}

bool SetWindowNotificationTargetRecursive(cIKWWin* window, uint32 id, cIKWWin* target) {
    cIKWWin* found = Find(window, id);
    if (found == nullptr)
        return false;
    found->EnumChildren(kIKWWinIID, &sSetNotification, target);
    return true;
}

bool SetButtonToggleState(cIKWWin* window, uint32 id, bool on) {
    cJNAutoRefCount<cIKWWinBtn> button;
    if (!FindAs(window, id, nKWControlIDs::kIButton, button))
        return false;
    if (on)
        button->ToggleOn();
    else
        button->ToggleOff();
    return true;
}

bool GetButtonToggleState(cIKWWin* window, uint32 id) {
    cJNAutoRefCount<cIKWWinBtn> button;
    return FindAs(window, id, nKWControlIDs::kIButton, button) && button->IsOn();
}

bool ExcludeButtonByRange(cIKWWin* window, uint32 first, uint32 count, uint32 selected) {
    bool result = true;
    for (uint32 i = 0; i < count; ++i)
        result = SetButtonToggleState(window, first + i, first + i == selected);
    return result;
}

bool SetEditText(cIKWWin* window, uint32 id, const cIKWString& text) {
    cJNAutoRefCount<cIKWWinTextEdit> edit;
    if (!FindAs(window, id, nKWControlIDs::kITextEdit, edit))
        return false;
    edit->SetText(text, false);
    return true;
}

bool SetSpinnerValue(cIKWWin* window, uint32 id, int32 value) {
    cJNAutoRefCount<cIKWWinSpinner> spinner;
    if (!FindAs(window, id, nKWControlIDs::kISpinner, spinner))
        return false;
    spinner->SetValue(value);
    return true;
}

void HoldPointerInParent(cIKWWin* parent, const cJNRect& area, int32& x, int32& y) {
    if (parent == nullptr)
        return;
    const int32 pw = parent->GetW(), ph = parent->GetH();
    if (pw <= 0 || ph <= 0)
        return;
    x = JNSaturateToInt32(std::clamp<int64>(int64(area.left) + x, 0, pw - 1) - area.left);
    y = JNSaturateToInt32(std::clamp<int64>(int64(area.top) + y, 0, ph - 1) - area.top);
}

} // namespace nsKWWinUtils
