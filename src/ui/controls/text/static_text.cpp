#include "ui/controls/text/static_text.h"

#include <algorithm>

#include "framework/core/jn_service_accessors.h"
#include "gfx2d/blit/frame_blits.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "ui/controls/control_refs.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/base/int32_range.h"

namespace {

constexpr uint32 kTextDefaultFont = 0x68963c4c;

} // namespace

cKWWinText::cKWWinText() {
    mFlags &= ~uint32(kWinFlagAcceptFocus);
}

cKWWinText::~cKWWinText() {
    cKWWinText::Shutdown();
    nKWControls::DropRef(mpFont);
}

bool cKWWinText::QueryInterface(uint32 iid, void** out) {
    if (iid == nKWControlIDs::kIText) {
        *out = static_cast<cIKWWinTextControl*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

bool cKWWinText::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    if (!cKWWin::Init())
        return false;
    cIKWWinCtrlMgr* wcm = JN::WCM();
    if (mpFont == nullptr && wcm != nullptr) {
        cIKWFont* font = wcm->SystemFont(mFontStyle != 0 ? mFontStyle : kTextDefaultFont);
        SetFont(font != nullptr ? font : wcm->SystemFont(kTextDefaultFont));
    }
    return true;
}

bool cKWWinText::Shutdown() {
    if (!GetFlag(kWinFlagInit))
        return true;
    nKWControls::DropRef(mpFont);
    return cKWWin::Shutdown();
}

// ---- Font and colours ----

bool cKWWinText::SetFont(cIKWFont* font) {
    if (font == mpFont)
        return true;
    nKWControls::ExchangeRef(mpFont, font);
    if (mpFont != nullptr) {
        if (mColors[0] == kUnsetColor)
            SetTextColor(0, mpFont->GetFontColor());
        if (mColors[1] == kUnsetColor)
            SetTextColor(1, mpFont->GetFontBackgroundColor());
    }
    // Applied again so that the "font's own colours" flag follows the new font.
    for (uint32 i = 0; i < 2; ++i)
        if (mColors[i] != kUnsetColor)
            SetTextColor(i, cJNColor(mColors[i]));
    calc_text_pos();
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinText::SetFontStyle(uint32 id) {
    mFontStyle = id;
    cIKWWinCtrlMgr* wcm = JN::WCM();
    if (!GetFlag(kWinFlagInit) || wcm == nullptr)
        return true;
    if (cIKWFont* font = wcm->SystemFont(id != 0 ? id : kTextDefaultFont))
        SetFont(font);
    return true;
}

bool cKWWinText::SetTextColor(uint32 index, cJNColor color) {
    if (index > 1)
        return false;
    mColors[index] = color.value;
    bool own = mpFont != nullptr;
    if (own) {
        own = mColors[0] == ConvertNativeToPackedRGB(mpFont->GetFontColor()) &&
              mColors[1] == ConvertNativeToPackedRGB(mpFont->GetFontBackgroundColor());
    }
    mTextFlags = own ? mTextFlags | kFlagFontColors : mTextFlags & ~uint32(kFlagFontColors);
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinText::SetTextColor(uint32 index, uint32 color) {
    return SetTextColor(index, cJNColor(ConvertNativeToPackedRGB(color)));
}

bool cKWWinText::GetTextColor(uint32 index, cJNColor& color) {
    if (index > 1 || mColors[index] == kUnsetColor)
        return false;
    color = cJNColor(mColors[index]);
    return true;
}

bool cKWWinText::GetTextColor(uint32 index, uint32& color) {
    cJNColor packed;
    if (!GetTextColor(index, packed))
        return false;
    color = ConvertPackedRGBToNative(packed.value);
    return true;
}

bool cKWWinText::ClearTextColor(uint32 index) {
    if (mpFont == nullptr || index > 1)
        return false;
    return SetTextColor(index, index == 0 ? mpFont->GetFontColor() : mpFont->GetFontBackgroundColor());
}

// ---- Flags and placement ----

bool cKWWinText::SetWinTextFlag(uint32 mask, bool on) {
    mTextFlags = on ? mTextFlags | mask : mTextFlags & ~mask;
    if (mask == kFlagWrap) {
        calc_text_pos();
        InvalidateSelfAndParents();
    } else if (mask == kFlagOpaque) {
        cKWWin::SetFlag(kWinFlagPBuffTrans, !on);
        cKWWin::SetFlag(kWinFlagPBuffErase, !on);
        InvalidateSelfAndParents();
    }
    return true;
}

void cKWWinText::SetOutlineUse(bool use, uint32 color) {
    mTextFlags = use ? mTextFlags | kFlagOutline : mTextFlags & ~uint32(kFlagOutline);
    mOutlineColor = color;
}

void cKWWinText::GetOutlineUse(bool& use, uint32& color) {
    use = GetWinTextFlag(kFlagOutline);
    color = mOutlineColor;
}

bool cKWWinText::SetAlignment(uint32 alignment) {
    if (alignment == mAlignment)
        return true;
    if (alignment > 8)
        return false;
    mAlignment = alignment;
    mJustification = alignment / 3;
    calc_text_pos();
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinText::GetAlignment(uint32& alignment) {
    alignment = mAlignment;
    return true;
}

bool cKWWinText::SetGutters(int8 x, int8 y) {
    mGutterX = x;
    mGutterY = y;
    calc_text_pos();
    return true;
}

bool cKWWinText::GetGutters(int32& x, int32& y) {
    x = mGutterX;
    y = mGutterY;
    return true;
}

bool cKWWinText::SetTextOffsets(int8 x, int8 y) {
    mOffsetX = x;
    mOffsetY = y;
    return true;
}

bool cKWWinText::GetTextOffsets(int32& x, int32& y) {
    x = mOffsetX;
    y = mOffsetY;
    return true;
}

bool cKWWinText::SetCaption(const cIKWString& caption) {
    cKWWin::SetCaption(caption);
    calc_text_pos();
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinText::SetArea(int32 left, int32 top, int32 right, int32 bottom) {
    const int32 width = GetW(), height = GetH();
    const bool done = cKWWin::SetArea(left, top, right, bottom);
    if (std::max<int64>(int64(right) - left, 0) != width || std::max<int64>(int64(bottom) - top, 0) != height)
        calc_text_pos();
    return done;
}

void cKWWinText::SetFillColor(uint32 native) {
    cKWWin::SetFillColor(native);
    InvalidateSelfAndParents();
}

uint32 cKWWinText::line_height() {
    if (mpFont == nullptr)
        return 0;
    // What the paragraph steps down by: the character height and the font's line spacing.
    const int32 lineHeight = mpFont->GetLineHeight();
    return lineHeight > 0 ? uint32(lineHeight) : mpFont->CharHeight(nullptr, 0);
}

cJNRect cKWWinText::MinTextArea(bool fixedWidth, bool byLines) {
    if (mpFont == nullptr)
        return cJNRect(0, 0, 1, 1);
    const char* text = mCaption.Data();
    const uint32 length = mCaption.Strlen();
    cJNRect area;
    if (!GetWinTextFlag(kFlagWrap)) {
        mpFont->TextArea(text, length, area);
        return cJNRect(0, 0, area.Width(), area.Height());
    }
    const int64 lineHeight = line_height();
    auto height = [&](int64 width) {
        return int32(std::min<int64>(
            int64(mpFont->CalculateNumberOfLines(text, length, uint32(width))) * lineHeight, INT32_MAX));
    };
    if (!fixedWidth) {
        const int64 width = std::clamp<int64>(int64(GetW()) - 2 * mGutterX, 1, INT32_MAX);
        return cJNRect(0, 0, int32(width), height(width));
    }
    if (!byLines) {
        // The width a long caption is held to stays sixty character heights, whatever the spacing.
        const int64 limit = std::min<int64>(60 * int64(mpFont->CharHeight(nullptr, 0)), INT32_MAX);
        const uint32 lines = mpFont->CalculateNumberOfLines(text, length, uint32(limit));
        const int64 width = lines > 1 ? limit : std::min<int64>(limit, mpFont->GetStringWidth(text, length));
        return cJNRect(0, 0, int32(width), int32(std::min<int64>(int64(lines) * lineHeight, INT32_MAX)));
    }
    // The widest of the lines the caption's newlines separate.
    int64 width = 1;
    for (uint32 start = 0; start <= length;) {
        uint32 end = start;
        while (end < length && text[end] != '\n')
            ++end;
        width = std::max<int64>(width, mpFont->GetStringWidth(text + start, end - start));
        start = end + 1;
    }
    return cJNRect(0, 0, int32(width), height(width));
}

bool cKWWinText::FitWindowToText(bool fixedWidth, bool byLines) {
    const cJNRect area = MinTextArea(fixedWidth, byLines);
    return SetSize(JNSaturateToInt32(int64(area.Width()) + 2 * mGutterX),
                   JNSaturateToInt32(int64(area.Height()) + 2 * mGutterY));
}

void cKWWinText::calc_text_pos() {
    if (mCaption.Strlen() == 0)
        return;
    // Sums in 64 bits: a script may give the window any size and the gutters either sign.
    const int64 w = GetW(), h = GetH();
    const int32 right = JNSaturateToInt32(w - mGutterX);
    switch (mAlignment % 3) {
    case 0:
        mTextRect = cJNRect(mGutterX, mGutterY, right, JNSaturateToInt32(h - mGutterY));
        break;
    case 1: {
        const int64 text = MinTextArea(false, false).Height();
        const int64 top = (h - text) / 2;
        mTextRect = cJNRect(mGutterX, JNSaturateToInt32(top), right, JNSaturateToInt32(top + text));
        break;
    }
    default: {
        const int64 text = MinTextArea(false, false).Height();
        mTextRect =
            cJNRect(mGutterX, JNSaturateToInt32(h - text - mGutterY), right, JNSaturateToInt32(h - mGutterY));
        break;
    }
    }
}

// ---- Painting and messages ----

bool cKWWinText::KWPaint() {
    cIKWDrawContext* context = GetDrawContext();
    const cJNRect a = mAreaToDrawTo;
    if (GetWinTextFlag(kFlagOpaque) && context != nullptr) {
        context->SetColor(0xff000000u | GetFillColorRGB());
        context->Fill(a);
    }
    if (mpFont != nullptr && mCaption.Strlen() != 0) {
        const cJNRect box(JNSaturateToInt32(int64(a.left) + mTextRect.left),
                          JNSaturateToInt32(int64(a.top) + mTextRect.top),
                          JNSaturateToInt32(int64(a.left) + mTextRect.right),
                          JNSaturateToInt32(int64(a.top) + mTextRect.bottom));
        uint32 text = cIKWFont::kFontColor, back = cIKWFont::kNoBackground;
        if (!GetWinTextFlag(kFlagFontColors)) {
            text = mColors[0] == kUnsetColor ? cIKWFont::kFontColor : ConvertPackedRGBToNative(mColors[0]);
            back = mColors[1] == kUnsetColor ? cIKWFont::kNoBackground : ConvertPackedRGBToNative(mColors[1]);
        }
        mpFont->DrawTextParagraph(GetBufferToDrawTo(), box, mCaption.Data(), mCaption.Strlen(),
                                  int32(mJustification), text, back, nullptr, nullptr);
    }
    // The last column and row, held to the int32 range: a script may give any area.
    if (GetWinTextFlag(kFlagOutline) && context != nullptr)
        gfx2d::JNDrawRectangleOutline(context,
                                      cJNRect(a.left, a.top, JNSaturateToInt32(int64(a.right) - 1),
                                              JNSaturateToInt32(int64(a.bottom) - 1)),
                                      mOutlineColor, 1);
    return true;
}

bool cKWWinText::DoMessage(cKWMessage& message) {
    if (message.type == nKWWinMsg::kKeyDown || message.type == nKWWinMsg::kKeyUp)
        return cKWWin::DoMessage(message);
    if (!GetWinTextFlag(kFlagNotify) || mpParent == nullptr)
        return false;
    cKWMessage forwarded = nKWWinMsg::MessageForParent(message, mArea);
    cBusyScope busy(this);
    return mpParent->DoMessage(forwarded);
}

bool cKWWinText::KWOnKeyDown(uint32 key, uint32 flags) {
    return SendMsg(GetNotificationTarget(), nKWWinMsg::kKeyDown, key, flags, 0);
}

bool cKWWinText::KWOnKeyUp(uint32 key, uint32 flags) {
    return SendMsg(GetNotificationTarget(), nKWWinMsg::kKeyUp, key, flags, 0);
}
