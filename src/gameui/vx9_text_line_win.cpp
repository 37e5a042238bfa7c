#include "gameui/vx9_text_line_win.h"

#include "framework/core/jn_sys_serv_ptr.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"

cVX9TextLineWin::cVX9TextLineWin(uint32 fontId) : mFontId(fontId) {
    // Text for the eye only: it takes neither the focus nor the mouse.
    SetFlag(kWinFlagAcceptFocus, false);
    SetFlag(kWinFlagIgnoreMouse, true);
}

void cVX9TextLineWin::SetText(const cJNString& text) {
    if (text == mText)
        return;
    mText = text;
    InvalidateSelfAndParents();
}

bool cVX9TextLineWin::KWPaint() {
    cIKWDrawContext* context = GetDrawContext();
    const cJNRect& area = *GetAreaToDrawTo();
    if (mOpaque && context != nullptr) {
        context->SetColor(GetFillColorRGB());
        context->Fill(area);
    }
    nJNSysServ::tWinCtrlMgr wcm;
    cIKWFont* font = wcm ? wcm->SystemFont(mFontId) : nullptr;
    if (font != nullptr && mText.Strlen() > 0)
        font->DrawTextLine(GetBufferToDrawTo(), area.left + 2, area.top + 1, mText.Data(), mText.Strlen(),
                           ConvertPackedRGBToNative(mTextColor), cIKWFont::kNoBackground, &area, nullptr);
    return true;
}
