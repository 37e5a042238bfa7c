// The list box's painting and input: the background, the drop-mode frame, the selection bar, the
// entries with their colour prefixes and the frame; keys and type-ahead; the mouse in ordinary
// mode (selection, double clicks timed on the toolkit clock) and in drop mode (the box holds the
// capture, forwards what concerns its scroll bar and ends its modal run).
#include <algorithm>
#include <utility>

#include "framework/core/jn_service_accessors.h"
#include "gfx2d/blit/frame_blits.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ui/base/host/win_clock.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/controls/control_refs.h"
#include "ui/controls/list_box.h"
#include "ui/controls/scroll_bar.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/base/int32_range.h"

namespace {

constexpr uint32 kListKeyReturn = 13;
constexpr uint32 kListKeyEscape = 27;
constexpr uint32 kListKeyPageUp = 33;
constexpr uint32 kListKeyPageDown = 34;
constexpr uint32 kListKeyUp = 38;
constexpr uint32 kListKeyDown = 40;

int32 HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The colour of a "#RRGGBB" prefix; false when the six characters are not hexadecimal digits.
bool ParsePrefixColor(const char* text, uint8& r, uint8& g, uint8& b) {
    uint8 parts[3];
    for (int i = 0; i < 3; ++i) {
        const int32 hi = HexDigit(text[1 + 2 * i]);
        const int32 lo = HexDigit(text[2 + 2 * i]);
        if (hi < 0 || lo < 0)
            return false;
        parts[i] = uint8(hi * 16 + lo);
    }
    r = parts[0];
    g = parts[1];
    b = parts[2];
    return true;
}

} // namespace

bool cKWWinListBox::KWPaint() {
    cIKWDrawContext* context = GetDrawContext();
    if (context == nullptr)
        return true;
    cJNRect r = *GetAreaToDrawTo();
    if (cIKWWinScrollbarControl* bar = get_scrollbar_v()) {
        r.right = JNSaturateToInt32(int64(r.right) - mBarGutterX - bar->AsIKWWin()->GetW());
        mTopLine = bar->GetValue();
    }

    if (mpLineBackground != nullptr) {
        cJNRect whole;
        mpLineBackground->GetBufferArea(whole);
        context->BltTiled(mpLineBackground, whole, r, 0, 0);
    } else {
        context->SetColor(0xff000000u | GetFillColorRGB());
        context->Fill(r);
    }
    if (mDrop && mpPopupBackground != nullptr) {
        const cJNRect cell(0, 0, int32(mpPopupBackground->Width()) / 3, int32(mpPopupBackground->Height()) / 3);
        gfx2d::JNDrawBltEdge(context, mpPopupBackground, cell, r, false);
    }

    if (mHighlightDraw && mHighlightAlpha > 0.0f && mSelection >= 0 && IsIndexInView(mSelection) &&
        mHighlightColor != kUnset) {
        // Places summed in 64 bits: a script may give the box any area.
        const int32 top =
            JNSaturateToInt32(int64(r.top) + mTextGutterY + (int64(mSelection) - mTopLine) * mLineHeight);
        const cJNRect bar(JNSaturateToInt32(int64(r.left) + 1), top, JNSaturateToInt32(int64(r.right) - 1),
                          int32(std::min<int64>(int64(top) + mLineHeight, r.bottom)));
        // A translucent bar is blended over the background at its alpha.
        const uint32 alpha = uint32(mHighlightAlpha * 255.0f + 0.5f);
        context->PushState();
        context->SetAlphaBlend(alpha < 255 ? 1 : 0);
        context->SetColor((alpha << 24) | (mHighlightColor & 0x00ffffffu));
        context->Fill(bar);
        context->PopState();
    }

    if (mpFont != nullptr)
        draw_entries(r);

    if (mSunken && mOutlineColors[0] != kUnset && mOutlineColors[1] != kUnset)
        gfx2d::JNDraw3DRectangleOutline(context, r, 0xff000000u | mOutlineColors[0], 0xff000000u | mOutlineColors[1]);
    else if (mOutline && mOutlineColors[0] != kUnset)
        gfx2d::JNDrawRectangleOutline(context,
                                      cJNRect(r.left, r.top, JNSaturateToInt32(int64(r.right) - 1),
                                              JNSaturateToInt32(int64(r.bottom) - 1)),
                                      0xff000000u | mOutlineColors[0], 1);
    // Tab gave the box the keyboard: a frame in its entries' colour says so, around the chosen
    // entry (which Up and Down move), or just inside the box's edge while none is in view.
    if (ShowsKeyboardFocus()) {
        const uint32 colour = mFontColors[0] == kUnset ? 0 : mFontColors[0];
        cJNRect frame(JNSaturateToInt32(int64(r.left) + 1), JNSaturateToInt32(int64(r.top) + 1),
                      JNSaturateToInt32(int64(r.right) - 2), JNSaturateToInt32(int64(r.bottom) - 2));
        if (mSelection >= 0 && IsIndexInView(mSelection)) {
            const int32 top =
                JNSaturateToInt32(int64(r.top) + mTextGutterY + (int64(mSelection) - mTopLine) * mLineHeight);
            frame.top = std::max(frame.top, top);
            frame.bottom = int32(std::min<int64>(int64(top) + mLineHeight - 1, frame.bottom));
        }
        if (frame.bottom > frame.top)
            gfx2d::JNDrawRectangleOutline(context, frame, 0xff000000u | colour, 1);
    }
    return true;
}

void cKWWinListBox::draw_entries(const cJNRect& r) {
    cIKWBuffer* target = GetBufferToDrawTo();
    const bool enabled = IsEnabled();
    // The colour each entry lies on, which a font antialiased against a colour pair blends its
    // edges with: the fill, or on the selected entry the bar (blended over the fill at its alpha).
    // Left to the font, it blended them with black (or white under black text), a halo on any
    // other ground. Over a tiled picture there is no one colour, and the font blends as it does.
    uint32 ground = cIKWFont::kNoBackground, barGround = cIKWFont::kNoBackground;
    if (mpLineBackground == nullptr) {
        const uint32 fill = GetFillColorRGB() & 0x00ffffffu;
        ground = ConvertPackedRGBToNative(fill);
        barGround = ground;
        if (mHighlightDraw && mHighlightAlpha > 0.0f && mHighlightColor != kUnset) {
            const uint32 alpha = uint32(mHighlightAlpha * 255.0f + 0.5f);
            uint32 mixed = 0;
            for (int shift : {0, 8, 16}) {
                const uint32 under = (fill >> shift) & 0xffu, over = (mHighlightColor >> shift) & 0xffu;
                mixed |= ((over * alpha + under * (255 - alpha) + 127) / 255) << shift;
            }
            barGround = ConvertPackedRGBToNative(mixed);
        }
    }
    const int32 left = JNSaturateToInt32(int64(r.left) + mTextGutterX);
    const int32 width = JNSaturateToInt32(std::max<int64>(int64(r.right) - mTextGutterX - left, 0));
    int64 top = int64(r.top) + mTextGutterY + (int64(mLineHeight) - mpFont->GetLineHeight()) / 2;
    const int32 count = GetLineCount();
    const int32 last = int32(std::min<int64>(count, int64(mTopLine) + mVisibleLines));
    for (int32 i = std::max(mTopLine, 0); i < last; ++i, top += mLineHeight) {
        if (top >= r.bottom)
            break;
        const cJNString& entry = mIndex[size_t(i)]->text;
        uint32 colour = enabled ? (i == mSelection && mHighlightDraw ? mFontColors[2] : mFontColors[0]) : mFontColors[1];
        if (colour == kUnset)
            colour = 0;
        const char* text = entry.Data();
        uint32 length = entry.Strlen();
        if (length >= 2 && text[0] == '#' && text[1] == '#') {
            text += 1;
            length -= 1;
        } else if (length >= 1 && text[0] == '#') {
            if (length < 7)
                continue;
            uint8 red = 0, green = 0, blue = 0;
            if (enabled && ParsePrefixColor(text, red, green, blue))
                colour = MakeFillColor(red, green, blue);
            text += 7;
            length -= 7;
        }
        if (length == 0)
            continue;
        const uint32 fits = mpFont->CalculateCharsToFitInWidth(text, length, uint32(width), nullptr);
        if (fits > 0)
            mpFont->DrawTextLine(target, left, JNSaturateToInt32(top), text, fits, colour,
                                 i == mSelection ? barGround : ground, nullptr, nullptr);
    }
}

// ---- Keys and characters ----

bool cKWWinListBox::KWOnKeyDown(uint32 key, uint32 flags) {
    const int32 before = mSelection;
    auto notifyIfChanged = [&] {
        if (mSelection != before)
            SetSelection(mSelection, true);
        return true;
    };
    switch (key) {
    case kListKeyReturn:
        SetSelection(mSelection, true);
        if (mDrop) {
            end_dialog(uint32(mSelection));
            return true;
        }
        return emit(kDoubleClick);
    case kListKeyEscape:
        if (mDrop) {
            end_dialog(0xffffffffu);
            return true;
        }
        break;
    case kListKeyPageUp:
        ScrollPageUp();
        return notifyIfChanged();
    case kListKeyPageDown:
        ScrollPageDown();
        return notifyIfChanged();
    case kListKeyUp:
        MoveLineUp();
        return notifyIfChanged();
    case kListKeyDown:
        MoveLineDown();
        return notifyIfChanged();
    default:
        if (mDrop)
            return true;
        break;
    }
    return SendMsg(GetNotificationTarget(), nKWWinMsg::kKeyDown, key, flags, 0);
}

bool cKWWinListBox::KWOnKeyUp(uint32 key, uint32 flags) {
    if (mDrop)
        return true;
    return SendMsg(GetNotificationTarget(), nKWWinMsg::kKeyUp, key, flags, 0);
}

bool cKWWinListBox::KWCharacter(uint32 c) {
    const uint8 byte = uint8(c);
    if (KWAmCapturing()) {
        mTypedLength = mTypedWanted = 0;
        return false;
    }
    if (byte >= 0x80 && byte < 0xc0) {
        // A continuation byte belongs to the sequence under way; alone it is no character.
        if (mTypedLength == 0 || mTypedLength >= mTypedWanted)
            return false;
        mTyped[mTypedLength++] = char(byte);
        if (mTypedLength == mTypedWanted) {
            // Taken out first: the target told of the selection may close the box.
            char typed[4];
            std::copy(mTyped, mTyped + mTypedLength, typed);
            const uint32 length = std::exchange(mTypedLength, 0);
            mTypedWanted = 0;
            select_first_beginning_with(typed, length);
        }
        return false;
    }
    mTypedLength = mTypedWanted = 0;
    if (byte >= 0xc0) {
        // A lead byte: the entry is sought once the rest of its character has come. Its first
        // byte alone would select the first entry of a whole block of letters.
        const uint8 wanted = byte < 0xe0 ? 2 : byte < 0xf0 ? 3 : byte < 0xf8 ? 4 : 0;
        if (wanted != 0) {
            mTyped[0] = char(byte);
            mTypedLength = 1;
            mTypedWanted = wanted;
        }
        return false;
    }
    ScrollToFirstLetter(char(byte));
    return false;
}

// ---- The mouse ----

void cKWWinListBox::double_click_check(int32 index) {
    uint32 limit = 500;
    if (cIKWWinCtrlMgr* wcm = JN::WCM())
        limit = wcm->GetDoubleClickTimeMilliseconds();
    const uint32 now = nKWWinHost::NowMilliseconds();
    if (index == mLastClicked && now - mLastPress < limit)
        mDoubleClickPending = true;
    if (index != mLastClicked)
        mLastClicked = index;
    mLastPress = now;
}

// The pointer's height held to the lines drawn: on the bottom gutter it stands on the last line
// shown, not on the one below it, which the pop-up would scroll to and choose unseen.
int32 cKWWinListBox::drawn_line_y(int32 y) const {
    if (mVisibleLines <= 0 || mLineHeight <= 0)
        return y;
    return int32(std::min<int64>(y, int64(mTextGutterY) + int64(mVisibleLines) * mLineHeight - 1));
}

bool cKWWinListBox::forward_to_bar(uint32 kind, int32 x, int32 y, uint32 flags) {
    cIKWWinScrollbarControl* bar = get_scrollbar_v();
    if (bar == nullptr || mpWinMgr == nullptr)
        return true;
    cIKWWin* window = bar->AsIKWWin();
    int32 bx = x, by = y;
    WindowToWindowCoordinates(window, bx, by);
    if (mBarHoldsCapture)
        mpWinMgr->KWSetCapture(window);
    cKWMessage m{kind, nKWWinMsg::Word(bx), nKWWinMsg::Word(by), uintptr_t(flags) << 16};
    const bool result = window->DoMessage(m);
    mBarHoldsCapture = mpWinMgr->KWGetCapture() == window;
    KWSetCapture();
    return result;
}

bool cKWWinListBox::KWOnMouseDownL(int32 x, int32 y, uint32 flags) {
    if (!KWAmCapturing()) {
        const int32 i = GetItemIndexFromCursorPosition(x, y, true);
        KWSetCapture();
        if (i < GetLineCount() && i != mSelection)
            SetSelection(i, true);
        // The target told of the selection may have taken the mouse: the press ended there, and
        // starts no pair.
        if (!KWAmCapturing())
            return true;
        double_click_check(i);
        return true;
    }
    if (!IsPointInWindowWindowCoordinates(x, y)) {
        end_dialog(0xffffffffu);
        return true;
    }
    cIKWWinScrollbarControl* bar = get_scrollbar_v();
    if (bar != nullptr) {
        int32 bx = x, by = y;
        WindowToWindowCoordinates(bar->AsIKWWin(), bx, by);
        if (bx >= 0 && by >= 0 && bx < bar->AsIKWWin()->GetW() && by < bar->AsIKWWin()->GetH())
            return forward_to_bar(nKWWinMsg::kMouseDownL, x, y, flags);
    }
    end_dialog(uint32(GetItemIndexFromCursorPosition(x, drawn_line_y(y), true)));
    return true;
}

bool cKWWinListBox::KWOnMouseUpL(int32 x, int32 y, uint32 flags) {
    if (!KWAmCapturing())
        return true;
    if (mDrop) {
        cIKWWinScrollbarControl* bar = get_scrollbar_v();
        if (bar != nullptr && (mBarHoldsCapture || IsPointInWindowWindowCoordinates(x, y))) {
            int32 bx = x, by = y;
            WindowToWindowCoordinates(bar->AsIKWWin(), bx, by);
            const bool inBar = bx >= 0 && by >= 0 && bx < bar->AsIKWWin()->GetW() && by < bar->AsIKWWin()->GetH();
            if (mBarHoldsCapture || inBar)
                return forward_to_bar(nKWWinMsg::kMouseUpL, x, y, flags);
        }
        return true;
    }
    mReleasingPress = true;
    KWReleaseCapture();
    mReleasingPress = false;
    if (mDoubleClickPending) {
        emit(kDoubleClick);
        mLastClicked = -1;
        mDoubleClickPending = false;
    }
    return true;
}

// In ordinary mode the capture taken away mid-press loses the release: the press ends there and
// starts no pair, so a lone click later is not taken for the second half of a double click.
// A drop-mode box lends its capture to its bar and takes it back. Taken by anything else (the game
// losing the pointer), the pop-up would no longer hear the press outside it that closes it, and a
// press on an entry would only take the mouse back: the run ends as if dismissed.
bool cKWWinListBox::KWOnCaptureChanged(cIKWWin*, cIKWWin* next) {
    const bool ours =
        next != nullptr && (next == static_cast<cIKWWin*>(this) || next->IsWinInParentChain(this));
    if (!mDrop) {
        if (!mReleasingPress && !ours) {
            mDoubleClickPending = false;
            mLastClicked = -1;
        }
        return false;
    }
    if (!ours && !mRunEnding && GetFlag(kWinFlagInit))
        end_dialog(0xffffffffu);
    return false;
}

bool cKWWinListBox::KWOnMouseMove(int32 x, int32 y, uint32 flags) {
    if (!mDrop || !KWAmCapturing())
        return true;
    if (!mBarHoldsCapture && !IsPointInWindowWindowCoordinates(x, y))
        return true;
    if (cIKWWinScrollbarControl* bar = get_scrollbar_v()) {
        int32 bx = x, by = y;
        WindowToWindowCoordinates(bar->AsIKWWin(), bx, by);
        const bool inBar = bx >= 0 && by >= 0 && bx < bar->AsIKWWin()->GetW() && by < bar->AsIKWWin()->GetH();
        if (mBarHoldsCapture || inBar)
            return forward_to_bar(nKWWinMsg::kMouseMove, x, y, flags);
    }
    if (mLineHeight <= 0)
        return true;
    const int64 i = int64(mTopLine) + (int64(drawn_line_y(y)) - mTextGutterY) / mLineHeight;
    if (i != mSelection && i >= 0 && i < GetLineCount())
        SetSelection(int32(i), false);
    return true;
}
