// cKWScriptableControlSet (class id 0x5a354595): the controls one script run made, in the order
// their tags were read, one reference each. Letting the set go lets its controls go, the last made
// first, so a child window goes before its parent.
#pragma once

#include <vector>

#include "ui/script/service/ui_script_interfaces.h"

class cKWScriptableControlSet : public cIKWScriptableControlSet {
public:
    cKWScriptableControlSet() { mControls.reserve(8); }
    cKWScriptableControlSet(const cKWScriptableControlSet&) = delete;
    cKWScriptableControlSet& operator=(const cKWScriptableControlSet&) = delete;
    virtual ~cKWScriptableControlSet();

    // kIKWScriptableControlSetIID (and 1) and kIKWRenderControlSetIID (the same face: the render
    // set's operations are among its own).
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    const std::vector<cIKWScriptableControl*>& AsKWArray() override { return mControls; }
    bool Insert(cIKWScriptableControl* control) override;
    cIKWScriptableControl* GetByID(uint32 id) override;
    cIKWScriptableControl* GetByIndex(uint32 index) override;
    cIKWWin* GetByIDAsIKWWin(uint32 id) override;
    cIKWWin* GetByIndexAsIKWWin(uint32 index) override;
    void SetOwnControls(bool own) override;
    uint32 GetSize() override { return uint32(mControls.size()); }
    bool ThroughClass(uint32 iid, cIKWVariant* value) override;
    bool Render(cIKWGDriver* driver) override;
    // Offers the event to the controls from the last to the first whose area holds the point (edges
    // included) until one takes it; answers false.
    bool ControlEvent(cJNPoint& point, uint32 event) override;

private:
    static cIKWWin* WindowOf(cIKWScriptableControl* control);

    uint32 mRefCount = 0;
    std::vector<cIKWScriptableControl*> mControls;
};

cIKWUnknown* KWCOM_CreatecKWScriptableControlSet();
