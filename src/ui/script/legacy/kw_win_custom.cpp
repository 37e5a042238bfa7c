#include "ui/script/legacy/kw_win_custom.h"

#include "gfx2d/draw/kw_draw_context_interface.h"
#include "util/base/int32_range.h"

bool cKWWinCustom::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWWinCustomIID) {
        *out = static_cast<cIKWWinCustom*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

bool cKWWinCustom::DoMessage(cKWMessage& message) {
    if (message.type >= nKWWinMsg::kMouseDownL && message.type <= nKWWinMsg::kMouseWheel) {
        // A window may stand anywhere in the 32-bit range: the sums are made without overflow.
        if (message.type == nKWWinMsg::kMouseWheel) {
            message.data1 =
                nKWWinMsg::Word(JNSaturateToInt32(int64(int32(intptr_t(message.data1))) + GetL()));
            message.data2 =
                nKWWinMsg::Word(JNSaturateToInt32(int64(int32(intptr_t(message.data2))) + GetT()));
        } else {
            // The coordinates are the low 16 bits, signed; the rest of each word stays.
            const uint32 x = uint32(nKWWinMsg::MouseX(message)) + uint32(GetL());
            const uint32 y = uint32(nKWWinMsg::MouseY(message)) + uint32(GetT());
            message.data1 = (message.data1 & ~uintptr_t(0xffff)) | uintptr_t(uint16(x));
            message.data2 = (message.data2 & ~uintptr_t(0xffff)) | uintptr_t(uint16(y));
        }
    }
    cIKWWin* parent = GetParentWin();
    return parent != nullptr && parent->DoMessage(message);
}

bool cKWWinCustom::KWPaint() {
    cIKWDrawContext* context = GetDrawContext();
    const cJNRect* area = GetAreaToDrawTo();
    if (context != nullptr && area != nullptr) {
        context->SetColor(GetFillColorRGB());
        context->Fill(*area);
    }
    return true;
}

bool cKWWinCustom::KWOnKeyDown(uint32 key, uint32 flags) {
    cIKWWin* target = GetNotificationTarget();
    if (target == nullptr)
        return false;
    cKWMessage message{nKWWinMsg::kKeyDown, key, flags, 0};
    return target->DoMessage(message);
}

bool cKWWinCustom::KWOnKeyUp(uint32 key, uint32 flags) {
    cIKWWin* target = GetNotificationTarget();
    if (target == nullptr)
        return false;
    cKWMessage message{nKWWinMsg::kKeyUp, key, flags, 0};
    return target->DoMessage(message);
}

cIKWUnknown* KWCOM_CreatecKWWinCustom() {
    return static_cast<cIKWWin*>(new cKWWinCustom);
}
