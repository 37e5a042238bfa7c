#include "ui/base/win/kw_fade_tmp_win.h"

#include <cstdint>

#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ground/auto_ref_count.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "util/data/jn_variant.h"

cKWFadeTmpWin::cKWFadeTmpWin() {
    MarkAsFadeWindow();
}

cKWFadeTmpWin::cKWFadeTmpWin(cIKWWinMgr* manager, cIKWKeyboard* keyboard) : cKWWin(manager, keyboard) {
    MarkAsFadeWindow();
}

void cKWFadeTmpWin::MarkAsFadeWindow() {
    cJNAutoRefCount<cJNVariant> marker(new cJNVariant());
    SetParam(kParamFadeWindow, marker);
}

bool cKWFadeTmpWin::Plot() {
    if (fade_in_progress()) {
        const bool result = cKWWin::Plot();
        InvalidateSelfAndParents();
        return result;
    }
    if (mpWinMgr != nullptr)
        mpWinMgr->DestroyWindow(this);
    return true;
}

bool cKWFadeTmpWin::StealBuffer(cIKWWin* window) {
    if (cIKWWin* parent = window->GetParentWin()) {
        parent->ChildAdd(this);
        SetArea(*window->GetArea());
        MoveRelativeTo(window, false);
    } else if (cIKWWin* main = GetMainWindow()) {
        main->ChildAdd(this);
        SetArea(*window->GetAreaAbsolute());
    }
    mFlags |= kWinFlagVisible | kWinFlagFade | kWinFlagPBuff | kWinFlagPBuffTrans | kWinFlagIgnoreMouse;
    mFlags &= ~uint32(kWinFlagPBuffErase);
    cIKWBuffer* buffer = window->GetPrivateBuffer();
    if (buffer != nullptr)
        buffer->AddRef();
    ReleasePrivateBuffer();
    mpPrivateBuffer = buffer;
    SetBufferToDrawTo();
    int32 in = 0;
    int32 out = 0;
    window->GetFadeEffectPeriod(in, out);
    // Fades out over the window's fade-out period; the lowest period, whose negation does not fit,
    // takes the nearest one that does.
    set_fade_state(255, out == INT32_MIN ? INT32_MAX : -out);
    return true;
}
