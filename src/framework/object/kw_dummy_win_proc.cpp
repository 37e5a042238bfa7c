#include "framework/object/kw_dummy_win_proc.h"

#include "framework/object/kw_com_director.h"

bool cKWDummyWinProc::QueryInterface(uint32 iid, void** out) {
    if (iid != kIKWWinProcIID && iid != kIKWUnknownIID)
        return false;
    *out = static_cast<cIKWWinProc*>(this);
    AddRef();
    return true;
}

uint32 cKWDummyWinProc::AddRef() {
    JNGetCOMDllDirector()->AddRef();
    return ++mRefCount;
}

uint32 cKWDummyWinProc::Release() {
    JNGetCOMDllDirector()->RemoveRef();
    if (mRefCount > 0)
        --mRefCount;
    if (mRefCount == 0) {
        delete this;
        return 0;
    }
    return mRefCount;
}

bool cKWDummyWinProc::DoWinMsg(cIKWWin*, uint32 message, uintptr_t, uintptr_t, uintptr_t) {
    return message == kKWWinInitMessage || message == kKWWinInitMessage2;
}
