#include "ui/base/ime/kw_win_ime_proxy.h"

#include "framework/core/jn_service_accessors.h"
#include "framework/core/jn_sys_serv_ptr.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "framework/object/ref_slot.h"
#include "ground/auto_ref_count.h"
#include "ui/base/controls/control_faces.h"
#include "ui/base/ime/kw_win_ime_server.h"
#include "ui/base/ime/kw_win_ime_windows.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/win/kw_win_interface.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_font_sys_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kProxyMessages[] = {nKWIMEMsg::kCompositionStart, nKWIMEMsg::kCompositionEnd,
                                     nKWIMEMsg::kCandidatesOpen, nKWIMEMsg::kCandidatesClose};
constexpr uint32 kSystemFontID = 0x68963c4c;
constexpr uint32 kIMEFontSize = 18;

} // namespace

cKWWinIMEProxy::cKWWinIMEProxy() : cJNSystemService(kKWWinIMEProxyServiceID, -999999) {}

cKWWinIMEProxy::~cKWWinIMEProxy() {
    Shutdown();
    JNHoldInSlot(mpCompositionFont, nullptr);
    JNHoldInSlot(mpCandidateFont, nullptr);
    JNHoldInSlot(mpCompositionWin, nullptr);
    JNHoldInSlot(mpCandidateWin, nullptr);
}

bool cKWWinIMEProxy::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWWinIMEProxyIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIKWWinIMEProxy*>(this);
    } else if (iid == kIKWMessageTargetIID) {
        *out = static_cast<cIKWMessageTarget*>(this);
    } else {
        return cJNSystemService::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

bool cKWWinIMEProxy::Init() {
    if (mInitialised)
        return true;
    mInitialised = true;
    mpMessages = JN::MS();
    if (mpMessages != nullptr)
        mpMessages->AddRef();
    cIKWFrameWork* fw = JNGetFramework();
    void* out = nullptr;
    if (fw != nullptr && fw->GetSystemService(kKWWinIMEServerServiceID, kIKWWinIMEServerIID, &out)) {
        mpServer = static_cast<cIKWWinIMEServer*>(out);
        mpServer->SetEnabled(true);
    }
    if (fw != nullptr && fw->GetSystemService(kKWWinMgrServiceID, kIKWWinMgrIID, &out))
        mpWinMgr = static_cast<cIKWWinMgr*>(out);
    if (mpMessages != nullptr) {
        for (uint32 kind : kProxyMessages)
            mpMessages->AddNotification(this, kind);
    }
    if (mpServer != nullptr && mpServer->IsIMEAvailable() && fw != nullptr)
        mTicked = fw->AddToTick(this);
    return true;
}

bool cKWWinIMEProxy::Shutdown() {
    if (!mInitialised)
        return true;
    mInitialised = false;
    cIKWFrameWork* fw = JNGetFramework();
    if (mTicked && fw != nullptr)
        fw->RemoveFromTick(this);
    mTicked = false;
    if (mpMessages != nullptr) {
        for (uint32 kind : kProxyMessages)
            mpMessages->RemoveNotification(this, kind);
        mpMessages->Release();
        mpMessages = nullptr;
    }
    if (mpServer != nullptr) {
        mpServer->SetEnabled(false);
        mpServer->Release();
        mpServer = nullptr;
    }
    // Windows still shown go with the proxy rather than float on without an owner.
    EndWindow(mpCompositionWin);
    EndWindow(mpCandidateWin);
    if (mpWinMgr != nullptr)
        mpWinMgr->Release();
    mpWinMgr = nullptr;
    mpLastFocus = nullptr;
    JNHoldInSlot(mpCompositionFont, nullptr);
    JNHoldInSlot(mpCandidateFont, nullptr);
    return true;
}

bool cKWWinIMEProxy::DoMessage(cKWMessage& message) {
    switch (message.type) {
    case nKWIMEMsg::kCompositionStart:
        if (mCompositionEnabled && mpCompositionWin == nullptr)
            StartWindow(true);
        break;
    case nKWIMEMsg::kCompositionEnd:
        EndWindow(mpCompositionWin);
        break;
    case nKWIMEMsg::kCandidatesOpen:
        if (mCandidateEnabled && mpCandidateWin == nullptr)
            StartWindow(false);
        break;
    case nKWIMEMsg::kCandidatesClose:
        EndWindow(mpCandidateWin);
        break;
    default:
        break;
    }
    return true;
}

void cKWWinIMEProxy::StartWindow(bool composition) {
    cIKWWin* main = mpWinMgr != nullptr ? mpWinMgr->GetMainWindow() : nullptr;
    cIKWCOM* com = KWCOM();
    if (main == nullptr || com == nullptr)
        return;
    const uint32 clsid = composition ? kKWWinIMECompositionClassID : kKWWinIMECandidateListClassID;
    const uint32 iid = composition ? kIKWWinIMECompositionIID : kIKWWinIMECandidateListIID;
    cJNAutoRefCount<cIKWUnknown> object;
    if (!com->GetClassObject(clsid, iid, object.AsPPVoidParam()) || !object) {
        // Not registered with the object model: the toolkit's own classes.
        cIKWUnknown* made = composition ? static_cast<cIKWUnknown*>(static_cast<cIKWWinIMEComposition*>(
                                              new cKWWinIMEComposition))
                                        : static_cast<cIKWUnknown*>(static_cast<cIKWWinIMECandidateList*>(
                                              new cKWWinIMECandidateList));
        made->AddRef();
        object = made;
        made->Release();
    }
    cJNAutoRefCount<cIKWWin> window;
    if (!object->QueryInterface(kIKWWinIID, window.AsPPVoidParam()))
        return;
    FillInFonts();
    // The windows take their font through their own faces.
    cJNAutoRefCount<cIKWWinIMEComposition> compositionFace;
    cJNAutoRefCount<cIKWWinIMECandidateList> candidateFace;
    if (composition && window->QueryInterface(kIKWWinIMECompositionIID, compositionFace.AsPPVoidParam()))
        compositionFace->SetFont(mpCompositionFont);
    else if (!composition && window->QueryInterface(kIKWWinIMECandidateListIID, candidateFace.AsPPVoidParam()))
        candidateFace->SetFont(mpCandidateFont);
    if (!main->ChildAdd(window))
        return; // the window could not start (its control's class is missing): nothing is shown
    window->PullToFront();
    if (composition && mCaretX != kNoCaret)
        window->KWWinMoveTo(mCaretX, mCaretY);
    window->SetFlag(cIKWWin::kWinFlagSortable, false);
    JNHoldInSlot(composition ? mpCompositionWin : mpCandidateWin, window);
}

void cKWWinIMEProxy::EndWindow(cIKWWin*& window) {
    if (window == nullptr)
        return;
    if (mpWinMgr != nullptr)
        mpWinMgr->DestroyWindow(window);
    JNHoldInSlot(window, nullptr);
}

void cKWWinIMEProxy::FillInFonts() {
    if (mpCompositionFont != nullptr && mpCandidateFont != nullptr)
        return;
    nJNSysServ::tFontSys fonts;
    nJNSysServ::tWinCtrlMgr controls;
    if (!fonts || !controls)
        return;
    cIKWFont* system = controls->SystemFont(kSystemFontID);
    cJNString name;
    if (system == nullptr || !system->GetName(name))
        return;
    for (cIKWFont** slot : {&mpCompositionFont, &mpCandidateFont}) {
        if (*slot == nullptr)
            *slot = fonts->FontAcquire(name, 0, kIMEFontSize, 0, true);
    }
}

bool cKWWinIMEProxy::SetCompositionWinEnabled(bool enabled) {
    mCompositionEnabled = enabled;
    return true;
}

bool cKWWinIMEProxy::SetCandidateListWinEnabled(bool enabled) {
    mCandidateEnabled = enabled;
    return true;
}

bool cKWWinIMEProxy::SetCompositionFont(cIKWFont* font) {
    JNHoldInSlot(mpCompositionFont, font);
    return true;
}

bool cKWWinIMEProxy::SetCandidateListFont(cIKWFont* font) {
    JNHoldInSlot(mpCandidateFont, font);
    return true;
}

bool cKWWinIMEProxy::OnTick(uint32) {
    ++mTicks;
    if (mTicks % 4 != 0 || mpWinMgr == nullptr || mpServer == nullptr)
        return true;
    cIKWWin* focus = mpWinMgr->KWGetFocus();
    if (focus == mpLastFocus && mTicks % 8 != 0)
        return true;
    mpLastFocus = focus;
    CheckFocus();
    return true;
}

void cKWWinIMEProxy::CheckFocus() {
    cIKWWin* focus = mpLastFocus;
    mCaretX = mCaretY = kNoCaret;
    bool active = mTextEntryPreset;
    if (!active && focus != nullptr && mpWinMgr->IsWindowValid(focus)) {
        for (uint32 iid : {nKWControlIDs::kITextEdit, kIKWWinIMECompositionIID, kIKWWinIMECandidateListIID}) {
            cJNAutoRefCount<cIKWUnknown> face;
            if (focus->QueryInterface(iid, face.AsPPVoidParam())) {
                active = true;
                break;
            }
        }
    }
    if (!active && mpMessages != nullptr) {
        cKWMessage query{nKWIMEMsg::kTextEntryQuery, 0, 2, 2};
        mpMessages->MessageSendForAnswer(query);
        if (query.data1 != 0) {
            active = true;
            mCaretX = int32(query.data2);
            mCaretY = int32(query.data3);
        }
    }
    mTextEntry = active;
    if (!active && mpServer->GetCompositionEnabled())
        mpServer->SetCompositionEnabled(false);
}
