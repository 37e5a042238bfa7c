#include "ui/controls/knob.h"

#include <algorithm>
#include <cmath>

#include "framework/core/jn_service_accessors.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ui/base/host/win_graphics.h"
#include "ui/controls/control_refs.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"

namespace {

constexpr uint32 kKnobDefaultFont = 0x68963c4c;

} // namespace

cKWWinKnob::cKWWinKnob() {
    mFlags |= kWinFlagIgnoreMouse;
}

cKWWinKnob::~cKWWinKnob() {
    cKWWinKnob::Shutdown();
    nKWControls::DropRef(mpImage);
    nKWControls::DropRef(mpFont);
}

bool cKWWinKnob::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWWinKnobIID) {
        *out = static_cast<cIKWWinKnob*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

bool cKWWinKnob::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    mFlags &= ~uint32(kWinFlagPBuff);
    mFlags |= kWinFlagAlphaBlend;
    cKWWin::Init();
    if (cIKWWinCtrlMgr* wcm = JN::WCM()) {
        cIKWFont* font = wcm->SystemFont(mFontStyle);
        nKWControls::ExchangeRef(mpFont, font != nullptr ? font : wcm->SystemFont(kKnobDefaultFont));
    }
    return true;
}

bool cKWWinKnob::Shutdown() {
    if (!GetFlag(kWinFlagInit))
        return true;
    nKWControls::DropRef(mpImage);
    nKWControls::DropRef(mpFont);
    return cKWWin::Shutdown();
}

bool cKWWinKnob::SetKnobImage(cIKWBuffer* image) {
    if (image == mpImage)
        return true;
    nKWControls::ExchangeRef(mpImage, image);
    if (mpImage != nullptr) {
        uint32 magenta = 0;
        if (nKWWinHost::Graphics().ConvertRGBValueToNative(magenta, 255, 0, 255))
            mpImage->SetTransparency(magenta);
    }
    RecalcCurrentFrame(); // without an image the frame was 0, whatever the value
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinKnob::SetFrameCount(uint32 count) {
    if (count != mFrameCount) {
        mFrameCount = count;
        RecalcCurrentFrame();
    }
    return true;
}

float cKWWinKnob::clamped(float value) const {
    // A value that is no number stays where the knob is.
    if (std::isnan(value))
        return mValue;
    return value < mMinimum ? mMinimum : value > mMaximum ? mMaximum : value;
}

bool cKWWinKnob::SetMinValue(float value) {
    if (value != mMinimum && !std::isnan(value)) {
        mMinimum = value;
        mValue = clamped(mValue);
        RecalcCurrentFrame();
    }
    return true;
}

bool cKWWinKnob::SetMaxValue(float value) {
    if (value != mMaximum && !std::isnan(value)) {
        mMaximum = value;
        mValue = clamped(mValue);
        RecalcCurrentFrame();
    }
    return true;
}

bool cKWWinKnob::SetValue(float value) {
    value = clamped(value);
    if (value == mValue)
        return true;
    mValue = value;
    RecalcCurrentFrame();
    return true;
}

bool cKWWinKnob::SetFontStyle(uint32 id) {
    cIKWWinCtrlMgr* wcm = JN::WCM();
    cIKWFont* font = wcm != nullptr ? wcm->SystemFont(id) : nullptr;
    if (font == nullptr)
        return true;
    mFontStyle = id;
    nKWControls::ExchangeRef(mpFont, font);
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinKnob::SetKnobFlag(uint32 mask, bool on) {
    mKnobFlags = on ? mKnobFlags | mask : mKnobFlags & ~mask;
    return true;
}

void cKWWinKnob::RecalcCurrentFrame() {
    uint32 frame = 0;
    if (mpImage != nullptr && mFrameCount != 0 && IsEnabled() && mMaximum > mMinimum) {
        float f = (mValue - mMinimum) / (mMaximum - mMinimum);
        // A range wider than a float holds is measured in double; an endless one has no fraction.
        if (std::isinf(mMaximum - mMinimum))
            f = float((double(mValue) - double(mMinimum)) / (double(mMaximum) - double(mMinimum)));
        if (std::isnan(f))
            f = 0.0f;
        const float k = float(mFrameCount - 1) * f;
        // The fraction lies in 0..1, so k lies in 0..frame count - 1; held there in double, since a
        // float rounds the largest counts up past what an unsigned 32-bit number holds.
        const double last = double(mFrameCount - 1);
        frame = uint32(std::min(uint64(std::clamp(double(k), 0.0, last)) + 1, uint64(last)));
    }
    if (frame != mCurrentFrame) {
        mCurrentFrame = frame;
        InvalidateSelfAndParents();
    }
}

uint32 cKWWinKnob::SetFlag(uint32 flag, bool on) {
    const uint32 result = cKWWin::SetFlag(flag, on);
    if ((flag & kWinFlagEnabled) != 0)
        RecalcCurrentFrame();
    return result;
}

bool cKWWinKnob::KWPaint() {
    cIKWDrawContext* context = GetDrawContext();
    if (mpImage == nullptr || mFrameCount == 0 || context == nullptr)
        return true;
    const int32 width = int32(mpImage->Width() / mFrameCount);
    const int32 height = int32(mpImage->Height());
    const int32 frame = int32(IsEnabled() ? mCurrentFrame : 0);
    const cJNRect& a = mAreaToDrawTo;
    context->Blt(mpImage, cJNRect(frame * width, 0, frame * width + width, height),
                 cJNRect(a.left, a.top, a.left + width, a.top + height));
    return true;
}
