// cKWLegacyControl (class id 0xfa450242): the control behind every window tag of a UI script. Given
// the tag's properties it chooses the window class ("clsid", else the class of the "iid", else the
// custom window), makes the window through the object model, reads the properties into it with the
// class's interpreter and the common one before the window's Init (pass 1), initialises it, adds it
// to its parent (or the main window) and brings it to the front, then reads them again (pass 2).
// It keeps the window; when it owns it, it takes it out of its parent and shuts it down as it goes.
//
// All legacy controls share one control vocabulary (script_classes.h), held while any of them lives.
#pragma once

#include "ui/script/service/ui_script_interfaces.h"

class cKWScriptVocab;

class cKWLegacyControl : public cIKWScriptableControl, public cIKWRenderControl, public cIKWLegacyControl {
public:
    cKWLegacyControl();
    cKWLegacyControl(const cKWLegacyControl&) = delete;
    cKWLegacyControl& operator=(const cKWLegacyControl&) = delete;
    virtual ~cKWLegacyControl();

    // kIKWScriptableControlIID (and 1), kIKWRenderControlIID and kIKWLegacyControlIID.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool SetParameters(tKWScriptParams& params) override;
    cIKWScriptVocab* GetControlVocabulary() override;
    uint32 GetID() override;
    void SetID(uint32 id) override;
    void SetOwnControl(bool own) override { mOwnControl = own; }
    bool ImplementInterface(cIKWScriptableControlSet*, uint32, uint32, cIKWVariant*) override { return true; }
    bool SetParent(cIKWScriptableControl* parent) override;

    bool Render(cIKWGDriver*) override { return true; }
    bool SetArea(const cJNRect& area) override;
    bool GetArea(cJNRect& area) override;
    bool ControlEvent(cJNPoint&, uint32) override { return true; }

    cIKWWin* GetControl() override { return mpWindow; }
    void ForceControl(cIKWWin* window) override;
    void UseWinProc(cIKWWinProc* proc) override;
    bool GetScriptFragment(cIKWString** out) override;

    bool OwnsControl() const { return mOwnControl; }

private:
    // Makes the window of the tag's class; null when nothing can be made.
    static cIKWWin* MakeWindow(uint32 clsid, uint32 iid);
    void DoExceptions(cIKWWin* window, bool firstPass);

    uint32 mRefCount = 0;
    cIKWWin* mpWindow = nullptr;
    cIKWWin* mpParentWindow = nullptr;
    cIKWWinProc* mpWinProc = nullptr;
    bool mOwnControl = false;
    cKWScriptVocab* mpVocab = nullptr;
};

cIKWUnknown* KWCOM_CreatecKWLegacyControl();
