// The view input control base: reference counting, cursor, capture and the end of a tool.
#include "view/vx9_view_input_control.h"

#include "framework/core/jn_service_accessors.h"
#include "framework/core/qp_pointers.h"
#include "gfx2d/cursors/cursor_manager.h"
#include "gfx2d/cursors/jn_cursor.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/win/kw_win_interface.h"
#include "view/interfaces/vx9_view3d_win_interface.h"

cVX9ViewInputControl::~cVX9ViewInputControl() = default;

bool cVX9ViewInputControl::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr || (iid != kIKWUnknownIID && iid != kIVX9ViewInputControlIID))
        return false;
    *out = static_cast<cIVX9ViewInputControl*>(this);
    AddRef();
    return true;
}

uint32 cVX9ViewInputControl::Release() {
    if (mRefCount <= 1) {
        mRefCount = 0;
        FinalRelease();
        return 0;
    }
    return --mRefCount;
}

void cVX9ViewInputControl::FinalRelease() {
    Shutdown();
    delete this;
}

bool cVX9ViewInputControl::Init() {
    if (mInitialised)
        return true;
    cIKWWinMgr* manager = JN::WM();
    if (mCursor == nullptr && mCursorID != 0 && manager != nullptr) {
        if (cIKWCursorManager* cursors = manager->GetCursorManager()) {
            mCursor = cursors->GetCursor(mCursorID);
            if (mCursor != nullptr)
                mCursor->AddRef();
        }
    }
    if (mCursor != nullptr && mWindow != nullptr)
        mWindow->SetCursor(mCursor, true);
    mView = QP::spView3D;
    if (mView != nullptr)
        mView->AddRef();
    mWinMgr = manager;
    if (mWinMgr != nullptr)
        mWinMgr->AddRef();
    mInitialised = true;
    return true;
}

bool cVX9ViewInputControl::Shutdown() {
    if (!mInitialised)
        return true;
    if (mWinMgr != nullptr) {
        mWinMgr->Release();
        mWinMgr = nullptr;
    }
    if (mView != nullptr) {
        mView->Release();
        mView = nullptr;
    }
    if (mCursor != nullptr) {
        mCursor->Release();
        mCursor = nullptr;
    }
    mInitialised = false;
    return true;
}

void cVX9ViewInputControl::SetCursor(cIKWCursor* cursor) {
    if (cursor == mCursor)
        return;
    if (cursor != nullptr)
        cursor->AddRef();
    if (mCursor != nullptr)
        mCursor->Release();
    mCursor = cursor;
    if (mCursor != nullptr && mInitialised && mWindow != nullptr)
        mWindow->SetCursor(mCursor, true);
}

void cVX9ViewInputControl::SetCursor(uint32 cursorId) {
    cIKWWinMgr* manager = mWinMgr != nullptr ? mWinMgr : JN::WM();
    cIKWCursorManager* cursors = manager != nullptr ? manager->GetCursorManager() : nullptr;
    cIKWCursor* cursor = cursors != nullptr ? cursors->GetCursor(cursorId) : nullptr;
    if (cursor == nullptr)
        return;
    mCursorID = cursorId;
    SetCursor(cursor);
}

bool cVX9ViewInputControl::SetCapture() {
    cIKWWinMgr* manager = mWinMgr != nullptr ? mWinMgr : JN::WM();
    return mWindow != nullptr && manager != nullptr && manager->KWSetCapture(mWindow);
}

bool cVX9ViewInputControl::ReleaseCapture() {
    cIKWWinMgr* manager = mWinMgr != nullptr ? mWinMgr : JN::WM();
    return mWindow != nullptr && manager != nullptr && manager->KWReleaseCapture(mWindow);
}

bool cVX9ViewInputControl::AmCapturing() const {
    cIKWWinMgr* manager = mWinMgr != nullptr ? mWinMgr : JN::WM();
    return mWindow != nullptr && manager != nullptr && manager->KWGetCapture() == mWindow;
}

bool cVX9ViewInputControl::IsOnTop() const {
    return mView != nullptr && mView->GetCurrentViewInputControl() == this;
}

bool cVX9ViewInputControl::IsKeyToBePassed(uint32, uint32) const {
    return true;
}

void cVX9ViewInputControl::EndInput() {
    if (mView != nullptr)
        mView->RemoveCurrentViewInputControl(false);
}

void cVX9ViewInputControl::PlayResultSound(int32) {
    // The game's sound system is not part of the program yet: a result sound plays nothing.
}
