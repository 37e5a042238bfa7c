#include "view/vx9_cursor_text_win.h"

#include <algorithm>

#include "framework/core/jn_sys_serv_ptr.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"

namespace {

constexpr int32 kPadding = 4;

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
    const int32 w = width + 2 * kPadding, h = lines * lineHeight + 2 * kPadding;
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
        font->DrawTextLine(GetBufferToDrawTo(), area.left + kPadding, y, line->Data(), line->Strlen(), colour,
                           cIKWFont::kNoBackground, &area, nullptr);
        y += font->GetLineHeight();
    }
    return true;
}
