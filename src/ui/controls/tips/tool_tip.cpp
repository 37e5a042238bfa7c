#include "ui/controls/tips/tool_tip.h"

#include <algorithm>
#include <cstring>

#include "framework/core/jn_service_accessors.h"
#include "gfx2d/buffer/buffer_extra.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "ui/controls/control_refs.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/text/jn_encoding.h"

namespace {

constexpr uint32 kTipEllipsisText = 0x5377be31;
constexpr uint32 kTipObjectIID = 0xe98b2f57;
constexpr uint32 kTipNoBackground = 0x08000000;
constexpr uint32 kTipPlacementBits = 0x1fff0000;

} // namespace

bool nKWToolTips::AddEllipsis(cJNString& text, uint32 width, cIKWFont* font) {
    if (font == nullptr)
        return false;
    const uint32 length = text.Strlen();
    const uint32 fits = font->CalculateCharsToFitInWidth(text.Data(), length, width, nullptr);
    if (fits == 0 || fits >= length)
        return false;
    cJNString ellipsis("...");
    if (cIKWWinCtrlMgr* wcm = JN::WCM())
        if (const cIKWString* known = wcm->DefaultText(kTipEllipsisText))
            ellipsis = cJNString(known->Data());
    const int32 ellipsisWidth = font->GetStringWidth(ellipsis.Data(), ellipsis.Strlen());
    if (ellipsisWidth >= int32(width)) {
        text = cJNString("");
        return true;
    }
    // What fits before the ellipsis, less one character.
    uint32 keep =
        font->CalculateCharsToFitInWidth(text.Data(), length, width - uint32(ellipsisWidth), nullptr);
    keep = std::min(keep, length);
    if (keep > 0)
        keep -= std::min(keep, GetPreviousCharLength(text.Data() + keep, keep, kJNCodePageFramework));
    cJNString cut;
    cut.FromChar(text.Data(), keep);
    cut.RTrim();
    cut.Append(ellipsis);
    text = cut;
    return true;
}

cKWWinToolTip::~cKWWinToolTip() {
    nKWControls::DropRef(mpBuffer);
    nKWControls::DropRef(mpFont);
}

bool cKWWinToolTip::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWWinToolTipIID || iid == kTipObjectIID) {
        if (out == nullptr)
            return false;
        *out = iid == kIKWWinToolTipIID ? static_cast<void*>(static_cast<cIKWWinToolTip*>(this))
                                        : static_cast<void*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

bool cKWWinToolTip::SetFont(cIKWFont* font, int8 gutterX, int8 gutterY) {
    nKWControls::ExchangeRef(mpFont, font);
    mGutterX = gutterX;
    mGutterY = gutterY;
    return true;
}

bool cKWWinToolTip::CopyTipInfo(const tKWTipInfo& info) {
    cJNString caption("");
    if (info.text != nullptr) {
        // The tip is as wide as its widest line: each line is cut to the tip's width on its own.
        // Cut as one text, lines that fit one by one lost what went past the width of them all.
        // The width is what the paragraph has inside the gutters: a line cut to the whole buffer
        // was wrapped by the paragraph, and its last word (with the ellipsis) fell below the tip.
        const int32 room = std::max<int32>(nKWToolTips::kBufferWidth - 2 * std::max<int32>(mGutterX, 0), 1);
        const char* text = info.text->Data();
        const char* const end = text + info.text->Strlen();
        for (const char* line = text;;) {
            const char* feed = static_cast<const char*>(std::memchr(line, '\n', size_t(end - line)));
            cJNString piece;
            piece.FromChar(line, uint32((feed != nullptr ? feed : end) - line));
            nKWToolTips::AddEllipsis(piece, uint32(room), mpFont);
            caption.Append(piece);
            if (feed == nullptr)
                break;
            caption.Append("\n", 1);
            line = feed + 1;
        }
    }
    SetCaption(caption);
    mTool = cJNRect(info.left, info.top, info.right, info.bottom);
    mFlags = info.flags;
    if (mFlags < 0x10000)
        mFlags |= 0x8000000;
    mTextColour = info.textColor;
    mBackgroundColour = info.backgroundColor;
    mOutlineColour = info.outlineColor;
    return true;
}

uint32 cKWWinToolTip::native(uint32 packed) const {
    return mpBuffer->ConvertRGBValueToNative(uint8(packed >> 16), uint8(packed >> 8), uint8(packed));
}

bool cKWWinToolTip::update_offscreen_buffer() {
    const cIKWString* caption = GetCaption();
    if (caption == nullptr || caption->Strlen() == 0 || mpBuffer == nullptr || mpFont == nullptr)
        return false;
    // Line by line at the line feeds, an empty line (two line feeds in a row, a leading one) taking
    // the height of a line as the paragraph draws it: measured as one with the text after it, the
    // lines below an empty one fell outside the tip and were never drawn.
    // Each line is a line height down (the character height and the font's line spacing), as the
    // paragraph steps: counted by the character height alone, a font with line spacing lost the
    // last lines of a tip below its bottom.
    const int32 lineHeight = mpFont->GetLineHeight();
    int32 width = 0, height = 0;
    const char* text = caption->Data();
    const char* const end = text + caption->Strlen();
    for (const char* line = text;;) {
        const char* feed = static_cast<const char*>(std::memchr(line, '\n', size_t(end - line)));
        const char* stop = feed != nullptr ? feed : end;
        cJNRect area;
        mpFont->TextArea(line, uint32(stop - line), area);
        width = std::max(width, area.right);
        height += lineHeight > 0 ? lineHeight : area.bottom - area.top;
        if (feed == nullptr)
            break;
        line = feed + 1;
    }
    width = std::min(width + 2 * mGutterX, int32(mpBuffer->Width()));
    height = std::min(height + 2 * mGutterY, int32(mpBuffer->Height()));
    mTextRect = cJNRect(0, 0, width, height);

    mpBuffer->Lock(0x8001);
    mpBuffer->Fill(native(mBackgroundColour), mTextRect, nullptr);
    mpBuffer->Unlock(0x8001);
    const cJNRect inner(mGutterX, mGutterY, width - mGutterX, height - mGutterY);
    if (mpFont->LockSurfaceForFontUse(static_cast<cIKWBuffer*>(mpBuffer))) {
        mpFont->DrawTextParagraph(static_cast<cIKWBuffer*>(mpBuffer), inner, caption->Data(),
                                  caption->Strlen(), 1, native(mTextColour), kTipNoBackground, &mTextRect,
                                  nullptr);
        mpFont->UnlockSurfaceForFontUse(static_cast<cIKWBuffer*>(mpBuffer));
    }
    mpBuffer->Lock(0x8004);
    gfx2d::DrawRectangleOutline(mpBuffer, mTextRect, native(mOutlineColour), 1);
    mpBuffer->Unlock(0x8004);

    // Beside the tool by the first placement bit, then 2 pixels inside the main window. Worked out
    // in 64 bits: a tool may lie anywhere in the coordinate range, or span all of it.
    const int64 w = width, h = height;
    const int64 L = mTool.left, T = mTool.top, R = mTool.right, B = mTool.bottom;
    const struct {
        uint32 bit;
        int64 x, y;
    } kPlaces[] = {
        {0x10000, L, T},
        {0x20000, L - w - 2, T},
        {0x40000, L - w - 2, T + (B - T - h) / 2},
        {0x80000, L - w - 2, B - h},
        {0x100000, R + 2, T},
        {0x200000, R + 2, T + (B - T - h) / 2},
        {0x400000, R + 2, B - h},
        {0x800000, L, T - h - 2},
        {0x1000000, L + (R - L - w) / 2, T - h - 2},
        {0x2000000, R - w, T - h - 2},
        {0x4000000, L, B + 2},
        {0x8000000, L + (R - L - w) / 2, B + 2},
        {0x10000000, R - w, B + 2},
    };
    int64 x = L + (R - L - w) / 2, y = B + 2;
    for (const auto& p : kPlaces)
        if ((mFlags & kTipPlacementBits & p.bit) != 0) {
            x = p.x;
            y = p.y;
            break;
        }
    cJNRect bounds(0, 0, 0, 0);
    if (cIKWWin* main = GetMainWindow())
        bounds = cJNRect(0, 0, main->GetW(), main->GetH());
    x = std::max<int64>(x, 2);
    if (x + w > int64(bounds.right) - 2)
        x = int64(bounds.right) - w - 2;
    y = std::max<int64>(y, 2);
    if (y + h > int64(bounds.bottom) - 2)
        y = int64(bounds.bottom) - h - 2;
    SetArea(cJNRect(int32(x), int32(y), int32(x + w), int32(y + h)));
    InvalidateSelf();
    return true;
}

bool cKWWinToolTip::DoMessage(cKWMessage& message) {
    switch (message.type) {
    case nKWToolTips::kShow:
        if (update_offscreen_buffer()) {
            SetFlag(kWinFlagSortable, true);
            PullToFront();
            SetFlag(kWinFlagSortable, false);
            ShowWindow();
        }
        return true;
    case nKWToolTips::kHide:
        HideWindow();
        return true;
    case nKWToolTips::kTextColour:
    case nKWToolTips::kBackgroundColour:
    case nKWToolTips::kOutlineColour:
        if (mpBuffer != nullptr) {
            uint32& colour = message.type == nKWToolTips::kTextColour         ? mTextColour
                             : message.type == nKWToolTips::kBackgroundColour ? mBackgroundColour
                                                                              : mOutlineColour;
            colour = uint32(message.data1) & 0xffffff;
            update_offscreen_buffer();
        }
        return true;
    default:
        return cKWWin::DoMessage(message);
    }
}

bool cKWWinToolTip::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    SetFlag(kWinFlagDelayedPlot, true);
    if (!cKWWin::Init())
        return false;
    auto* buffer = new cKWBuffer;
    buffer->AddRef();
    if (!buffer->Init(uint32(nKWToolTips::kBufferWidth), uint32(nKWToolTips::kBufferHeight),
                      MakeColorType(cKWBufferColorType::kColorTypeARGB8888))) {
        buffer->Release();
        return false;
    }
    nKWControls::DropRef(mpBuffer);
    mpBuffer = buffer;
    HideWindow();
    return true;
}

bool cKWWinToolTip::Shutdown() {
    nKWControls::DropRef(mpBuffer);
    nKWControls::DropRef(mpFont);
    return cKWWin::Shutdown();
}

bool cKWWinToolTip::KWPaint() {
    cIKWDrawContext* context = GetDrawContext();
    if (context == nullptr || mpBuffer == nullptr)
        return true;
    const cJNRect& a = *GetAreaToDrawTo();
    context->Blt(mpBuffer, mTextRect,
                 cJNRect(a.left, a.top, a.left + mTextRect.Width(), a.top + mTextRect.Height()));
    return true;
}
