#include "ui/controls/views/bitmap_window.h"

#include <algorithm>

#include "gfx2d/blit/frame_blits.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ui/controls/control_refs.h"

cKWWinBMP::~cKWWinBMP() {
    cKWWinBMP::Shutdown();
    nKWControls::DropRef(mpBuffer);
}

bool cKWWinBMP::QueryInterface(uint32 iid, void** out) {
    if (iid == nKWControlIDs::kIBMP) {
        *out = static_cast<cIKWWinBMPControl*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

bool cKWWinBMP::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    reset_image_area();
    return cKWWin::Init();
}

bool cKWWinBMP::Shutdown() {
    nKWControls::DropRef(mpBuffer);
    if (!GetFlag(kWinFlagInit))
        return true;
    return cKWWin::Shutdown();
}

void cKWWinBMP::reset_image_area() {
    mImageArea = cJNRect(0, 0, mArea.Width(), mArea.Height());
    if (mpBuffer != nullptr) {
        mImageArea.right = std::min(mImageArea.right, int32(mpBuffer->Width()));
        mImageArea.bottom = std::min(mImageArea.bottom, int32(mpBuffer->Height()));
    }
}

bool cKWWinBMP::SetBMP(cIKWBuffer* buffer) {
    if (buffer == mpBuffer)
        return true;
    nKWControls::ExchangeRef(mpBuffer, buffer);
    reset_image_area();
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinBMP::GetBMP(uint32 iid, void** out) const {
    return mpBuffer != nullptr && mpBuffer->QueryInterface(iid, out);
}

bool cKWWinBMP::SetAlphaBlending(bool on, float alpha) {
    mAlphaBlending = on;
    mAlpha = alpha;
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinBMP::GetAlphaBlending(bool& on, float& alpha) const {
    on = mAlphaBlending;
    alpha = mAlpha;
    return true;
}

bool cKWWinBMP::SetImageArea(const cJNRect& area) {
    mImageArea = area;
    if (mpBuffer != nullptr) {
        mImageArea.left = std::max(mImageArea.left, 0);
        mImageArea.top = std::max(mImageArea.top, 0);
        mImageArea.right = std::min(mImageArea.right, int32(mpBuffer->Width()));
        mImageArea.bottom = std::min(mImageArea.bottom, int32(mpBuffer->Height()));
    }
    return true;
}

bool cKWWinBMP::GetImageArea(cJNRect& area) const {
    area = mImageArea;
    return true;
}

bool cKWWinBMP::SetWinBMPFlag(uint32 mask, bool on) {
    const uint32 before = mBMPFlags;
    mBMPFlags = on ? mBMPFlags | mask : mBMPFlags & ~mask;
    // The hit test reads this flag: a way the mouse remembered through this window may not hold.
    if (((before ^ mBMPFlags) & kFlagNoHit) != 0)
        HitLayoutChanged();
    return true;
}

bool cKWWinBMP::IsPointInWindowScreenCoordinates(int32 x, int32 y) {
    if (GetWinBMPFlag(kFlagNoHit))
        return false;
    return cKWWin::IsPointInWindowScreenCoordinates(x, y);
}

bool cKWWinBMP::KWOnKeyDown(uint32 key, uint32 modifiers) {
    return SendMsg(mpNotificationTarget, nKWWinMsg::kKeyDown, key, modifiers, 0);
}

bool cKWWinBMP::KWOnKeyUp(uint32 key, uint32 modifiers) {
    return SendMsg(mpNotificationTarget, nKWWinMsg::kKeyUp, key, modifiers, 0);
}

bool cKWWinBMP::KWOnMouseDownL(int32 x, int32 y, uint32) {
    return SendMsg(mpNotificationTarget, kMsgMouseDown, nKWWinMsg::Word(x), nKWWinMsg::Word(y), mID);
}

bool cKWWinBMP::KWOnMouseUpL(int32 x, int32 y, uint32) {
    return SendMsg(mpNotificationTarget, kMsgMouseUp, nKWWinMsg::Word(x), nKWWinMsg::Word(y), mID);
}

bool cKWWinBMP::KWOnMouseMove(int32 x, int32 y, uint32) {
    return SendMsg(mpNotificationTarget, kMsgMouseMove, nKWWinMsg::Word(x), nKWWinMsg::Word(y), mID);
}

bool cKWWinBMP::DoMessage(cKWMessage& message) {
    using namespace nKWWinMsg;
    if (message.type == kKeyDown || message.type == kKeyUp)
        return cKWWin::DoMessage(message);
    if (message.type == kMouseDownL || message.type == kMouseUpL || message.type == kMouseMove)
        cKWWin::DoMessage(message);
    const bool mouse = message.type >= kMouseDownL && message.type <= kMouseWheel;
    if (!mouse || !GetWinBMPFlag(kFlagMouseToParent) || mpParent == nullptr)
        return false;
    // Handed on in the parent's coordinates (the wheel's words are plain coordinates).
    cKWMessage forwarded = message;
    MoveMouseToParent(forwarded, mArea);
    cBusyScope busy(this);
    return mpParent->DoMessage(forwarded);
}

bool cKWWinBMP::KWPaint() {
    cIKWDrawContext* context = GetDrawContext();
    if (context == nullptr)
        return true;
    const cJNRect& area = mAreaToDrawTo;
    if (!GetWinBMPFlag(kFlagNoFill)) {
        context->SetColor(0xff000000u | GetFillColorRGB());
        context->Fill(area);
    }
    if (mpBuffer == nullptr)
        return true;
    cJNRect source;
    if (GetWinBMPFlag(kFlagUseArea | kFlagAreaAtOffset))
        source = mImageArea;
    else
        mpBuffer->GetBufferArea(source);
    if (GetWinBMPFlag(kFlagEdge)) {
        // The source's top-left ninth is the corner cell of the frame.
        const cJNRect cell(source.left, source.top, source.right / 3, source.bottom / 3);
        gfx2d::JNDrawBltEdge(context, mpBuffer, cell, area, true);
        return true;
    }
    cJNRect destination(area.left, area.top, area.left + source.Width(), area.top + source.Height());
    if (GetWinBMPFlag(kFlagAreaAtOffset)) {
        destination.left += source.left;
        destination.right += source.left;
        destination.top += source.top;
        destination.bottom += source.top;
    }
    context->Blt(mpBuffer, source, destination);
    return true;
}
