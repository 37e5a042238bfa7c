#include "view/vx9_cost_indicator.h"

#include <algorithm>
#include <string>

#include "framework/core/jn_sys_serv_ptr.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "ground/auto_ref_count.h"
#include "ui/base/controls/control_faces.h"
#include "ui/base/win/kw_win_interface.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "view/vx9_view_host.h"

namespace {

// The figure's outline is the text drawn one pixel around its place, then the text itself.
constexpr int32 kOutlineOffsets[8][2] = {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 3}, {3, 1}, {3, 2}, {3, 3}};
// The text's right edge stands this far from the buffer's right border.
constexpr int32 kRightMargin = 4;

} // namespace

void VX9ViewMoneyText(int64 amount, cIKWString& out) {
    if (const cIVX9ViewHost* host = VX9GetViewHost(); host != nullptr && host->MakeMoneyString(amount, out))
        return;
    out = cJNString(std::to_string(amount));
}

cVX9CostIndicator::~cVX9CostIndicator() {
    Detach();
}

bool cVX9CostIndicator::Attach(cIKWWin* parent) {
    if (IsAttached())
        return true;
    nJNSysServ::tGraphicSystem graphics;
    nJNSysServ::tWinCtrlMgr controls;
    if (parent == nullptr || !graphics || !controls)
        return false;
    cJNAutoRefCount<cIKWBuffer> buffer;
    if (!graphics->CreateBuffer(buffer.AsPPTypeParam()) || !buffer ||
        !buffer->Init(kBufferWidth, kBufferHeight, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)))
        return false;
    cIKWWinBMP* window = controls->CreateWinBMP(kVX9CostIndicatorWinID, buffer.get(), true);
    if (window == nullptr)
        return false;
    bool attached = false;
    try {
        attached = Attach(parent, buffer.get(), window);
    } catch (...) {
        window->Release();
        throw;
    }
    window->Release();
    return attached;
}

bool cVX9CostIndicator::Attach(cIKWWin* parent, cIKWBuffer* buffer, cIKWWinBMP* window) {
    if (IsAttached())
        return true;
    cIKWWin* win = window != nullptr ? window->AsIKWWin() : nullptr;
    if (parent == nullptr || buffer == nullptr || win == nullptr || buffer->Width() < kBufferWidth ||
        buffer->Height() < kBufferHeight)
        return false;
    win->SetFlag(cIKWWin::kWinFlagEnabled, false);
    win->SetFlag(cIKWWin::kWinFlagAlphaBlend, true);
    win->SetFlag(cIKWWin::kWinFlagIgnoreMouse, true);
    win->HideWindow();
    if (!parent->ChildAdd(win))
        return false;
    window->SetBMP(buffer);
    buffer->AddRef();
    window->AddRef();
    mBuffer = buffer;
    mWindow = window;
    mParent = parent;
    mState = kHidden;
    mRemaining = 0.0f;
    Place();
    return true;
}

void cVX9CostIndicator::Detach() {
    if (mWindow != nullptr) {
        cIKWWin* win = mWindow->AsIKWWin();
        if (mParent != nullptr && win != nullptr) {
            mParent->ChildRemove(win);
            win->Shutdown();
        }
        mWindow->Release();
        mWindow = nullptr;
    }
    if (mBuffer != nullptr) {
        mBuffer->Release();
        mBuffer = nullptr;
    }
    mParent = nullptr;
    mState = kHidden;
}

cIKWWin* cVX9CostIndicator::Window() const {
    return mWindow != nullptr ? mWindow->AsIKWWin() : nullptr;
}

void cVX9CostIndicator::Set(int64 cost, int64 amount, int64 funds) {
    if (!IsAttached())
        return;
    // A refund (or a free act) is always affordable, whatever the funds.
    const Colour colour = amount > 0 && funds < amount ? kNotAffordable : kAffordable;
    mRemaining = 0.0f;
    if (mState == kShown && mColour == colour && mCost == cost)
        return;
    mState = kShown;
    mColour = colour;
    mCost = cost;
    Render();
    SetAlpha(colour == kNotAffordable ? 255 : kAffordableAlpha);
    Place();
    Window()->ShowWindow();
}

void cVX9CostIndicator::Clear(bool fade) {
    if (!IsAttached())
        return;
    if (fade) {
        if (mState == kHidden)
            return; // nothing shown: nothing to fade
        mColour = kFadingWhite;
        mState = kFading;
        mFadeX = mAnchorX;
        mFadeY = mAnchorY;
        mRemaining = kFadeMilliseconds;
        Render();
        return;
    }
    mRemaining = 0.0f;
    mState = kHidden;
    Window()->HideWindow();
}

bool cVX9CostIndicator::Update(float seconds) {
    if (!IsAttached())
        return false;
    seconds = std::clamp(seconds, 0.0f, 0.5f);
    bool moving = false;
    if (mState == kFading) {
        mRemaining -= 1000.0f * seconds;
        if (mRemaining <= 0.0f) {
            mRemaining = 0.0f;
            mState = kHidden;
            Window()->HideWindow();
            return true;
        }
        mAnchorX = mFadeX;
        mAnchorY = int32(float(mFadeY) - kRisePixels * (kFadeMilliseconds - mRemaining) / kFadeMilliseconds);
        SetAlpha(uint8(255.0f * mRemaining / kFadeMilliseconds));
        moving = true;
    }
    // A hidden figure is placed as it shows again.
    if (mState != kHidden)
        Place();
    return moving;
}

void cVX9CostIndicator::SetAnchor(int32 x, int32 y) {
    mAnchorX = x;
    mAnchorY = y;
    Update(0.0f);
}

void cVX9CostIndicator::Place() {
    cIKWWin* win = Window();
    if (win == nullptr)
        return;
    // The figure sits to the left of the pointer, a little below it.
    const int32 w = int32(mBuffer->Width()), h = int32(mBuffer->Height());
    const int32 right = mAnchorX - kOffset, top = mAnchorY - kOffset;
    win->SetArea(right - w, top, right, top + h);
}

void cVX9CostIndicator::SetAlpha(uint8 alpha) {
    mAlpha = alpha;
    cJNAutoRefCount<cIKWBufferShader> shader;
    if (mBuffer->QueryInterface(kIKWBufferShaderIID, shader.AsPPVoidParam()) && shader)
        shader->SetShadeColor(255, 255, 255, alpha);
    if (cIKWWin* win = Window())
        win->InvalidateSelfAndParents();
}

void cVX9CostIndicator::Render() {
    if (mState == kHidden || !IsAttached())
        return;
    ++mRenders;
    if (mBuffer->Lock(0x8001)) {
        mBuffer->Fill(0, nullptr);
        mBuffer->Unlock(0x8001);
    }
    VX9ViewMoneyText(mCost, mText);
    nJNSysServ::tWinCtrlMgr controls;
    cIKWFont* font = controls ? controls->SystemFont(kFont) : nullptr;
    if (font == nullptr && controls)
        font = controls->SystemFont(kFallbackFont);
    if (font == nullptr)
        return; // the buffer stays clear
    const uint32 length = mText.Strlen();
    cJNRect area(0, 0, 0, 0);
    font->CalculateTextArea(mText.Data(), length, area, false, false);
    const int32 bufferWidth = int32(mBuffer->Width());
    const int32 left = bufferWidth - kRightMargin - area.Width();
    static constexpr uint8 kColours[3][3] = {{255, 255, 40}, {255, 40, 40}, {255, 255, 255}};
    const uint8* rgb = kColours[mColour];
    const uint32 colour = mBuffer->ConvertRGBAValueToNative(rgb[0], rgb[1], rgb[2], 255);
    const uint32 outline = mBuffer->ConvertRGBAValueToNative(0, 0, 0, 255);
    const int32 height = int32(mBuffer->Height());
    const auto draw = [&](int32 dx, int32 dy, uint32 c) {
        const cJNRect at(left + dx, dy, left + dx + area.Width(), dy + height);
        font->DrawTextParagraph(mBuffer, at, mText.Data(), length, cIKWFont::kAlignRight, c, cIKWFont::kNoBackground,
                                nullptr, nullptr);
    };
    font->LockSurfaceForFontUse(mBuffer);
    for (const auto& offset : kOutlineOffsets)
        draw(offset[0], offset[1], outline);
    draw(2, 2, colour);
    font->UnlockSurfaceForFontUse(mBuffer);
    if (cIKWWin* win = Window())
        win->InvalidateSelfAndParents();
}
