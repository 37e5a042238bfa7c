#include "ui/base/kw_win_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "ui/base/controls/kw_win_ctrl_mgr.h"
#include "ui/base/ime/kw_win_ime_proxy.h"
#include "ui/base/ime/kw_win_ime_server.h"
#include "ui/base/ime/kw_win_ime_windows.h"
#include "ui/base/keys/jn_win_key_accelerator.h"
#include "ui/base/keys/jn_win_key_accelerator_res.h"
#include "ui/base/manager/kw_win_mgr.h"
#include "ui/base/tools/kw_win_drag_and_drop_manager.h"
#include "ui/base/win/kw_win.h"

namespace {

// A new object, its count still 0, seen through the face the object model starts from.
template <typename tFace, typename tClass> cIKWUnknown* Make() {
    return static_cast<tFace*>(new tClass);
}

} // namespace

bool KWRegisterWinClasses() {
    cJNCOMDllDirector* windows = GetKWWinCOMDllDirector();
    bool all = windows->ReplaceCls(kKWWinCLSID, &Make<cIKWWin, cKWWin>);
    all &= windows->ReplaceCls(kKWWinCtrlMgrCLSID, &Make<cIKWSystemService, cKWWinCtrlMgr>);
    all &= windows->ReplaceCls(kKWWinDragAndDropManagerCLSID, &KWCOM_CreatecKWWinDragAndDropManager);
    all &= windows->ReplaceCls(kJNWinKeyAcceleratorCLSID, &KWCOM_CreatecJNWinKeyAccelerator);
    all &= windows->ReplaceCls(kKWWinIMEProxyCLSID, &Make<cIKWSystemService, cKWWinIMEProxy>);
    // The server has no entry of its own yet: it joins the window director.
    if (!windows->HasCls(kKWWinIMEServerClassID))
        windows->AddCls(kKWWinIMEServerClassID, &Make<cIKWSystemService, cKWWinIMEServer>);
    // The input-method windows (they start only where the text edit and the grid are registered).
    if (!windows->ReplaceCls(kKWWinIMECompositionCLSID, &Make<cIKWWin, cKWWinIMEComposition>))
        windows->AddCls(kKWWinIMECompositionCLSID, &Make<cIKWWin, cKWWinIMEComposition>);
    if (!windows->ReplaceCls(kKWWinIMECandidateListCLSID, &Make<cIKWWin, cKWWinIMECandidateList>))
        windows->AddCls(kKWWinIMECandidateListCLSID, &Make<cIKWWin, cKWWinIMECandidateList>);
    all &= GetKWWin32COMDllDirector()->ReplaceCls(kKWWinMgrCLSID, &Make<cIKWSystemService, cKWWinMgr>);
    all &= GetKWResManCOMDirector()->ReplaceCls(kKWWinKeyAcceleratorResFactoryCLSID,
                                                &Make<cIKWPersistResourceFactory, cKWWinKeyAcceleratorResFactory>);
    return all;
}
