#include "ui/script/service/kw_scriptable_control_set.h"

cKWScriptableControlSet::~cKWScriptableControlSet() {
    std::vector<cIKWScriptableControl*> controls;
    controls.swap(mControls);
    for (auto it = controls.rbegin(); it != controls.rend(); ++it)
        (*it)->Release();
}

bool cKWScriptableControlSet::QueryInterface(uint32 iid, void** out) {
    if (iid != kIKWScriptableControlSetIID && iid != kIKWRenderControlSetIID && iid != kIKWUnknownIID)
        return false;
    *out = static_cast<cIKWScriptableControlSet*>(this);
    AddRef();
    return true;
}

uint32 cKWScriptableControlSet::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cKWScriptableControlSet::Insert(cIKWScriptableControl* control) {
    if (control == nullptr)
        return false;
    control->AddRef();
    mControls.push_back(control);
    return true;
}

cIKWScriptableControl* cKWScriptableControlSet::GetByID(uint32 id) {
    for (cIKWScriptableControl* control : mControls)
        if (control->GetID() == id)
            return control;
    return nullptr;
}

cIKWScriptableControl* cKWScriptableControlSet::GetByIndex(uint32 index) {
    return index < mControls.size() ? mControls[index] : nullptr;
}

cIKWWin* cKWScriptableControlSet::WindowOf(cIKWScriptableControl* control) {
    void* out = nullptr;
    if (control == nullptr || !control->QueryInterface(kIKWLegacyControlIID, &out))
        return nullptr;
    auto* legacy = static_cast<cIKWLegacyControl*>(out);
    cIKWWin* window = legacy->GetControl();
    legacy->Release();
    return window;
}

cIKWWin* cKWScriptableControlSet::GetByIDAsIKWWin(uint32 id) {
    return WindowOf(GetByID(id));
}

cIKWWin* cKWScriptableControlSet::GetByIndexAsIKWWin(uint32 index) {
    return WindowOf(GetByIndex(index));
}

void cKWScriptableControlSet::SetOwnControls(bool own) {
    for (cIKWScriptableControl* control : mControls)
        control->SetOwnControl(own);
}

bool cKWScriptableControlSet::ThroughClass(uint32 iid, cIKWVariant* value) {
    bool all = true;
    for (uint32 i = 0; i < mControls.size() && all; ++i) {
        void* out = nullptr;
        if (!mControls[i]->QueryInterface(iid, &out))
            continue;
        static_cast<cIKWUnknown*>(out)->Release();
        all = mControls[i]->ImplementInterface(this, i, iid, value);
    }
    return all;
}

bool cKWScriptableControlSet::Render(cIKWGDriver* driver) {
    for (cIKWScriptableControl* control : mControls) {
        void* out = nullptr;
        if (!control->QueryInterface(kIKWRenderControlIID, &out))
            continue;
        auto* render = static_cast<cIKWRenderControl*>(out);
        render->Render(driver);
        render->Release();
    }
    return true;
}

bool cKWScriptableControlSet::ControlEvent(cJNPoint& point, uint32 event) {
    for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) {
        void* out = nullptr;
        if (!(*it)->QueryInterface(kIKWRenderControlIID, &out))
            continue;
        auto* render = static_cast<cIKWRenderControl*>(out);
        cJNRect area;
        const bool taken = render->GetArea(area) && point.x >= area.left && point.x <= area.right &&
                           point.y >= area.top && point.y <= area.bottom &&
                           render->ControlEvent(point, event);
        render->Release();
        if (taken)
            break;
    }
    return false;
}

cIKWUnknown* KWCOM_CreatecKWScriptableControlSet() {
    return static_cast<cIKWScriptableControlSet*>(new cKWScriptableControlSet);
}
