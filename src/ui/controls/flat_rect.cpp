#include "ui/controls/flat_rect.h"

#include "framework/core/jn_service_accessors.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "ui/base/host/win_graphics.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/base/int32_range.h"

namespace {

constexpr uint32 kDarkOutlineColor = 0xa8963fad;
constexpr uint32 kLightOutlineColor = 0x08963faf;

uint32 Packed(uint8 r, uint8 g, uint8 b) {
    return (uint32(r) << 16) | (uint32(g) << 8) | b;
}

} // namespace

bool cKWWinFlatRect::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWWinFlatRectIID) {
        *out = static_cast<cIKWWinFlatRect*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

bool cKWWinFlatRect::DoMessage(cKWMessage& message) {
    if (mpParent == nullptr)
        return false;
    cKWMessage forwarded = nKWWinMsg::MessageForParent(message, mArea);
    cBusyScope busy(this);
    return mpParent->DoMessage(forwarded);
}

bool cKWWinFlatRect::KWPaint() {
    cIKWDrawContext* context = GetDrawContext();
    if (context == nullptr)
        return true;
    const cJNRect& a = mAreaToDrawTo;
    if ((mOutlineFlags & kOutlineNoFill) == 0) {
        context->SetColor(0xff000000u | GetFillColorRGB());
        context->Fill(a);
    }
    if ((mOutlineFlags & ~kOutlineNoFill) == 0)
        return true;
    // Each side is the one-pixel strip from its first pixel to its last, corners included: the
    // software engine's lines stop short of their last pixel, which left a side drawn alone a pixel
    // short and the frame open at its bottom-right corner. Later sides cover earlier ones at the
    // corners, in the order left, top, right, bottom.
    auto side = [&](uint32 flag, int32 index, const cJNRect& strip) {
        if ((mOutlineFlags & flag) == 0)
            return;
        context->SetColor(0xff000000u | mOutlineColors[index]);
        context->Fill(strip);
    };
    // The last column and row, held to the int32 range: a script may give any area.
    const int32 r = JNSaturateToInt32(int64(a.right) - 1), b = JNSaturateToInt32(int64(a.bottom) - 1);
    const int32 l1 = JNSaturateToInt32(int64(a.left) + 1), t1 = JNSaturateToInt32(int64(a.top) + 1);
    side(kOutlineLeft, 0, cJNRect(a.left, a.top, l1, a.bottom));
    side(kOutlineTop, 1, cJNRect(a.left, a.top, a.right, t1));
    side(kOutlineRight, 2, cJNRect(r, a.top, a.right, a.bottom));
    side(kOutlineBottom, 3, cJNRect(a.left, b, a.right, a.bottom));
    return true;
}

bool cKWWinFlatRect::KWOnKeyDown(uint32 key, uint32 flags) {
    cKWMessage m{nKWWinMsg::kKeyDown, key, flags, 0};
    return mpNotificationTarget != nullptr && IsWindowValid(mpNotificationTarget) &&
           mpNotificationTarget->DoMessage(m);
}

bool cKWWinFlatRect::KWOnKeyUp(uint32 key, uint32 flags) {
    cKWMessage m{nKWWinMsg::kKeyUp, key, flags, 0};
    return mpNotificationTarget != nullptr && IsWindowValid(mpNotificationTarget) &&
           mpNotificationTarget->DoMessage(m);
}

void cKWWinFlatRect::SetOutlineColor(int32 side, uint8 r, uint8 g, uint8 b) {
    if (side >= 0 && side < 4)
        mOutlineColors[side] = Packed(r, g, b);
}

void cKWWinFlatRect::GetOutlineColor(int32 side, uint8& r, uint8& g, uint8& b) const {
    if (side < 0 || side >= 4)
        return;
    r = uint8(mOutlineColors[side] >> 16);
    g = uint8(mOutlineColors[side] >> 8);
    b = uint8(mOutlineColors[side]);
}

uint32 cKWWinFlatRect::GetOutlineColor(int32 side) {
    if (side < 0 || side >= 4)
        return 0;
    const uint32 c = mOutlineColors[side];
    uint32 native = 0;
    nKWWinHost::Graphics().ConvertRGBValueToNative(native, uint8(c >> 16), uint8(c >> 8), uint8(c));
    return native;
}

void cKWWinFlatRect::SetOutlineColor(uint8 r, uint8 g, uint8 b) {
    for (uint32& c : mOutlineColors)
        c = Packed(r, g, b);
}

bool cKWWinFlatRect::SetOutlineFlags(int32 flags) {
    mOutlineFlags = uint8(flags);
    if ((mOutlineFlags & (kOutlineRaised | kOutlineSunken)) != 0) {
        uint8 dr = 0, dg = 0, db = 0, lr = 255, lg = 255, lb = 255;
        if (cIKWWinCtrlMgr* wcm = JN::WCM()) {
            wcm->DefaultColor(kDarkOutlineColor, dr, dg, db);
            wcm->DefaultColor(kLightOutlineColor, lr, lg, lb);
        }
        const uint32 dark = Packed(dr, dg, db);
        const uint32 light = Packed(lr, lg, lb);
        const bool raised = (mOutlineFlags & kOutlineRaised) != 0;
        mOutlineColors[0] = mOutlineColors[1] = raised ? light : dark;
        mOutlineColors[2] = mOutlineColors[3] = raised ? dark : light;
        mOutlineFlags |= 0xf;
    }
    return true;
}

void cKWWinFlatRect::SetOutlineColor(uint32 native) {
    uint8 r = 0, g = 0, b = 0;
    nKWWinHost::Graphics().ConvertNativeValueToRGB(native, r, g, b);
    SetOutlineColor(r, g, b);
}

bool cKWWinFlatRect::SetOutlineColors(uint32 left, uint32 top, uint32 right, uint32 bottom) {
    const uint32 natives[4] = {left, top, right, bottom};
    uint32 packed[4];
    for (int i = 0; i < 4; ++i) {
        uint8 r = 0, g = 0, b = 0;
        if (!nKWWinHost::Graphics().ConvertNativeValueToRGB(natives[i], r, g, b))
            return false;
        packed[i] = Packed(r, g, b);
    }
    for (int i = 0; i < 4; ++i)
        mOutlineColors[i] = packed[i];
    return true;
}

bool cKWWinFlatRect::GetOutlineColors(uint32& left, uint32& top, uint32& right, uint32& bottom) {
    uint32* outs[4] = {&left, &top, &right, &bottom};
    for (int i = 0; i < 4; ++i) {
        const uint32 c = mOutlineColors[i];
        if (!nKWWinHost::Graphics().ConvertRGBValueToNative(*outs[i], uint8(c >> 16), uint8(c >> 8), uint8(c)))
            return false;
    }
    return true;
}

bool cKWWinFlatRect::AutoSize(const cJNRect& rect) {
    cJNRect a = mArea;
    switch (mSizeMode) {
    case 0:
        return true;
    case 3:
        a.right = rect.right;
        break;
    case 4:
        a.bottom = rect.bottom;
        break;
    case 5:
        a.left = rect.left;
        a.right = rect.right;
        break;
    case 1:
    case 2:
    case 6:
        break;
    default:
        return false;
    }
    if (a.bottom < a.top)
        a.bottom = a.top;
    if (a.right < a.left)
        a.right = a.left;
    SetArea(a.left, a.top, a.right, a.bottom);
    return true;
}
