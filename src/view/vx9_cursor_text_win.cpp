#include "view/vx9_cursor_text_win.h"

#include <algorithm>

#include "framework/core/jn_sys_serv_ptr.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/holders/qp_buffer.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"

namespace {

constexpr int32 kPadding = 4;
constexpr uint32 kCursorTextImageType = 0x856DDBAC;
constexpr uint32 kCursorTextImageGroup = 0x46A006B0;

cIKWFont* CursorTextFont() {
    nJNSysServ::tWinCtrlMgr controls;
    if (!controls)
        return nullptr;
    cIKWFont* font = controls->SystemFont(cVX9CursorTextWin::kFont);
    return font != nullptr ? font : controls->SystemFont(cVX9CursorTextWin::kFallbackFont);
}

} // namespace

cVX9CursorTextWin::cVX9CursorTextWin() {
    SetID(kWinID);
    SetFlag(kWinFlagAcceptFocus, false);
    SetFlag(kWinFlagIgnoreMouse, true);
    SetFlag(kWinFlagEnabled, false);
    SetFlag(kWinFlagAlphaBlend, true);
}

cVX9CursorTextWin::~cVX9CursorTextWin() {
    if (mIcon != nullptr)
        mIcon->Release();
}

void cVX9CursorTextWin::SetIcon(bool shown) {
    if (shown && !mIconTried) {
        mIconTried = true;
        cQPBuffer picture(kCursorTextImageType, kCursorTextImageGroup, kIconImage, cKWBufferColorType::kColorTypeARGB8888);
        if (cIKWBuffer* icon = picture.Buffer()) {
            icon->AddRef();
            icon->SetTransparency(0xFFFF00FFu);
            mIcon = icon;
        }
    }
    if (shown == mIconShown)
        return;
    mIconShown = shown;
    Place();
    InvalidateSelfAndParents();
}

void cVX9CursorTextWin::SetTitleAndText(const cJNString& title, const cJNString& text) {
    if (title == mTitle && text == mText)
        return;
    mTitle = title;
    mText = text;
    Place();
    InvalidateSelfAndParents();
}

void cVX9CursorTextWin::SetPointOfInterest(int32 x, int32 y) {
    if (x == mX && y == mY)
        return;
    mX = x;
    mY = y;
    Place();
}

void cVX9CursorTextWin::Place() {
    cIKWFont* font = CursorTextFont();
    int32 width = 0, lines = 0;
    for (const cJNString* line : {&mTitle, &mText})
        if (line->Strlen() > 0) {
            width = std::max(width, font != nullptr ? font->GetStringWidth(line->Data(), line->Strlen()) : 0);
            ++lines;
        }
    const int32 lineHeight = font != nullptr ? font->GetLineHeight() : 12;
    int32 w = width + 2 * kPadding, h = lines * lineHeight + 2 * kPadding;
    if (IconShown()) {
        w += int32(mIcon->Width()) + kPadding;
        h = std::max(h, int32(mIcon->Height()) + 2 * kPadding);
    }
    int32 left = mX + kOffsetX, top = mY + kOffsetY;
    // Within the parent: a box that would leave it on the right or at the bottom goes to the other
    // side of the pointer.
    if (cIKWWin* parent = GetParentWin()) {
        if (left + w > parent->GetW())
            left = std::max(0, mX - kOffsetX - w);
        if (top + h > parent->GetH())
            top = std::max(0, mY - kOffsetY - h);
    }
    SetArea(left, top, left + w, top + h);
}

bool cVX9CursorTextWin::KWPaint() {
    cIKWDrawContext* context = GetDrawContext();
    const cJNRect& area = *GetAreaToDrawTo();
    if (context != nullptr) {
        context->SetColor(0xB0101820u);
        context->Fill(area);
    }
    int32 textLeft = area.left + kPadding;
    if (IconShown() && context != nullptr) {
        const cJNRect source(0, 0, int32(mIcon->Width()), int32(mIcon->Height()));
        const cJNRect at(textLeft, area.top + kPadding, textLeft + source.right, area.top + kPadding + source.bottom);
        context->Blt(mIcon, source, at);
        textLeft += source.right + kPadding;
    }
    cIKWFont* font = CursorTextFont();
    if (font == nullptr)
        return true;
    int32 y = area.top + kPadding;
    const uint32 colours[2] = {ConvertPackedRGBToNative(0xFFE890u), ConvertPackedRGBToNative(0xFFFFFFu)};
    int32 index = 0;
    for (const cJNString* line : {&mTitle, &mText}) {
        const uint32 colour = colours[index++];
        if (line->Strlen() == 0)
            continue;
        font->DrawTextLine(GetBufferToDrawTo(), textLeft, y, line->Data(), line->Strlen(), colour,
                           cIKWFont::kNoBackground, &area, nullptr);
        y += font->GetLineHeight();
    }
    return true;
}
