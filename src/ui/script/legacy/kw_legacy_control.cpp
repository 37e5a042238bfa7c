#include "ui/script/legacy/kw_legacy_control.h"

#include "framework/core/jn_service_accessors.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "framework/object/kw_win_proc.h"
#include "ground/auto_ref_count.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/win/kw_win_interface.h"
#include "ui/script/legacy/common_vocabulary.h"
#include "ui/script/legacy/script_classes.h"
#include "ui/script/legacy/script_properties.h"
#include "ui/script/terp/kw_script_vocab.h"
#include "ui/script/writer/script_writer.h"
#include "util/data/jn_variant.h"

using namespace nKWScriptProps;

namespace {

cIKWWin* MakeByClass(uint32 clsid) {
    cIKWCOM* com = KWCOM();
    void* out = nullptr;
    if (com == nullptr || !com->GetClassObject(clsid, kIKWWinIID, &out) || out == nullptr)
        return nullptr;
    return static_cast<cIKWWin*>(out);
}

void StoreNumber(cIKWWin* window, uint32 id, uint32 value) {
    const cJNAutoRefCount<cJNVariant> v(new cJNVariant(value));
    window->SetParam(id, v.get());
}

} // namespace

cKWLegacyControl::cKWLegacyControl() : mpVocab(nKWScriptClasses::AcquireControlVocabulary()) {}

cKWLegacyControl::~cKWLegacyControl() {
    if (mpWindow != nullptr) {
        if (mOwnControl) {
            if (cIKWWin* parent = mpWindow->GetParentWin())
                parent->ChildRemove(mpWindow);
            mpWindow->Shutdown();
        }
        mpWindow->Release();
    }
    if (mpParentWindow != nullptr)
        mpParentWindow->Release();
    if (mpWinProc != nullptr)
        mpWinProc->Release();
    nKWScriptClasses::ReleaseControlVocabulary();
}

bool cKWLegacyControl::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWScriptableControlIID || iid == kIKWUnknownIID)
        *out = static_cast<cIKWScriptableControl*>(this);
    else if (iid == kIKWRenderControlIID)
        *out = static_cast<cIKWRenderControl*>(this);
    else if (iid == kIKWLegacyControlIID)
        *out = static_cast<cIKWLegacyControl*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cKWLegacyControl::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

cIKWScriptVocab* cKWLegacyControl::GetControlVocabulary() {
    return mpVocab;
}

uint32 cKWLegacyControl::GetID() {
    return mpWindow != nullptr ? mpWindow->GetID() : 0;
}

void cKWLegacyControl::SetID(uint32 id) {
    if (mpWindow != nullptr)
        mpWindow->SetID(id);
}

bool cKWLegacyControl::SetParent(cIKWScriptableControl* parent) {
    if (mpParentWindow != nullptr)
        mpParentWindow->Release();
    mpParentWindow = nullptr;
    void* out = nullptr;
    if (parent != nullptr && parent->QueryInterface(kIKWLegacyControlIID, &out)) {
        auto* legacy = static_cast<cIKWLegacyControl*>(out);
        mpParentWindow = legacy->GetControl();
        if (mpParentWindow != nullptr)
            mpParentWindow->AddRef();
        legacy->Release();
    }
    return true;
}

bool cKWLegacyControl::SetArea(const cJNRect& area) {
    return mpWindow != nullptr && mpWindow->SetArea(area);
}

bool cKWLegacyControl::GetArea(cJNRect& area) {
    if (mpWindow == nullptr)
        return false;
    mpWindow->GetArea(area);
    return true;
}

void cKWLegacyControl::ForceControl(cIKWWin* window) {
    if (window == mpWindow)
        return;
    if (window != nullptr)
        window->AddRef();
    if (mpWindow != nullptr)
        mpWindow->Release();
    mpWindow = window;
}

void cKWLegacyControl::UseWinProc(cIKWWinProc* proc) {
    if (proc == mpWinProc)
        return;
    if (proc != nullptr)
        proc->AddRef();
    if (mpWinProc != nullptr)
        mpWinProc->Release();
    mpWinProc = proc;
}

bool cKWLegacyControl::GetScriptFragment(cIKWString** out) {
    if (mpWindow == nullptr || out == nullptr)
        return false;
    auto* text = new cJNString;
    text->AddRef();
    if (!nKWScriptWriter::UnscriptIKWWin(mpWindow, *text)) {
        text->Release();
        return false;
    }
    *out = text;
    return true;
}

cIKWWin* cKWLegacyControl::MakeWindow(uint32 clsid, uint32 iid) {
    if (cIKWWin* window = MakeByClass(clsid))
        return window;
    if (iid != 0)
        if (uint32 fallback = nKWScriptClasses::FirstClassOfInterface(iid))
            if (cIKWWin* window = MakeByClass(fallback))
                return window;
    return MakeByClass(kKWWinCustomCLSID);
}

void cKWLegacyControl::DoExceptions(cIKWWin* window, bool firstPass) {
    if (!firstPass || mpWinProc == nullptr)
        return;
    void* out = nullptr;
    if (!window->QueryInterface(nKWScriptClasses::kIGen, &out))
        return;
    static_cast<cIKWUnknown*>(out)->Release();
    if (tKWScriptWinProcSetter setter = nKWScriptClasses::FindWinProcSetter()) {
        setter(window, mpWinProc);
        mpWinProc->Release();
        mpWinProc = nullptr;
    }
}

bool cKWLegacyControl::SetParameters(tKWScriptParams& params) {
    uint32 clsid = 0;
    if (!GetPropertyUint32(params, nKWCommonWords::kClsid, clsid) || clsid == 0 || mpWindow != nullptr)
        return false;
    uint32 iid = 0;
    if (!GetPropertyUint32(params, nKWCommonWords::kIid, iid))
        iid = nKWScriptClasses::InterfaceOfClass(clsid);
    cIKWWin* window = MakeWindow(clsid, iid);
    if (window == nullptr)
        return false;
    mpWindow = window; // the creation's reference is ours
    StoreNumber(window, nKWScriptParam::kClassID, clsid);
    if (iid != 0)
        StoreNumber(window, nKWScriptParam::kInterfaceID, iid);
    mOwnControl = true;

    const tKWScriptInterpreter interpreter = iid != 0 ? nKWScriptClasses::FindInterpreter(iid) : nullptr;
    if (interpreter != nullptr)
        interpreter(window, params, true);
    InterpretPropertiesKWWinCommon(window, params, true);
    DoExceptions(window, true);
    window->Init();
    if (mpParentWindow != nullptr) {
        mpParentWindow->ChildAdd(window);
        mpParentWindow->Release();
        mpParentWindow = nullptr;
    } else if (cIKWWinMgr* manager = JN::WM()) {
        if (cIKWWin* main = manager->GetMainWindow())
            main->ChildAdd(window);
    }
    window->PullToFront();
    DoExceptions(window, false);
    if (interpreter != nullptr)
        interpreter(window, params, false);
    InterpretPropertiesKWWinCommon(window, params, false);
    return false;
}

cIKWUnknown* KWCOM_CreatecKWLegacyControl() {
    return static_cast<cIKWScriptableControl*>(new cKWLegacyControl);
}
