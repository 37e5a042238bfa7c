#include "ui/controls/text/line_input.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/core/jn_service_accessors.h"
#include "gfx2d/blit/frame_blits.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "ui/base/host/win_cursors.h"
#include "ui/controls/color_slots.h"
#include "ui/controls/control_refs.h"
#include "ui/controls/controls_host.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/base/int32_range.h"
#include "util/text/jn_encoding.h"

namespace {

constexpr uint32 kLineFont = 0x68963c4c;
constexpr uint32 kLineBackground = 0xa8963fb2;
constexpr uint32 kLineDimmedText = 0x08963fb9;
constexpr uint32 kLineSelectedText = 0x28963fbc;
constexpr uint32 kLineSelection = 0x88963fb4;

namespace key {
constexpr uint32 kBackspace = 0x08, kTab = 0x09, kReturn = 0x0d, kEscape = 0x1b;
constexpr uint32 kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kRight = 0x27, kDelete = 0x2e;
} // namespace key

// The bytes of the character that ends at `index`. Follow bytes that the byte before them does not
// lead (a text set from a file that is not UTF-8) belong to no character: the last of them is one
// byte on its own, and the character before them is not reached from here.
uint32 PreviousCharLength(const char* text, uint32 length, uint32 index, int32 codePage) {
    if (index == 0)
        return 0;
    const uint32 n = std::clamp<uint32>(GetPreviousCharLength(text + index, index, codePage), 1, index);
    return GetCharLength(text + index - n, length - (index - n), codePage) == n ? n : 1;
}

} // namespace

cKWWinLineInput::cKWWinLineInput(bool editable) : mEditable(editable) {
    cKWWinLineInput::SetArea(0, 0, 128, 64);
    // Without a control manager the fill colour is taken at Init instead.
    if (cIKWWinCtrlMgr* wcm = JN::WCM())
        cKWWin::SetFillColor(wcm->DefaultColor(kLineBackground));
    else
        mFillUnset = true;
}

cKWWinLineInput::~cKWWinLineInput() {
    cKWWinLineInput::Shutdown();
    nKWControls::DropRef(mpFont);
}

bool cKWWinLineInput::QueryInterface(uint32 iid, void** out) {
    if (iid == nKWControlIDs::kILineInput) {
        *out = static_cast<cIKWWinLineInputControl*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

// ---- Appearance ----

bool cKWWinLineInput::SetFont(cIKWFont* font) {
    nKWControls::ExchangeRef(mpFont, font);
    mCharHeight = mpFont != nullptr ? int32(mpFont->CharHeight(nullptr, 0)) : 1;
    return true;
}

bool cKWWinLineInput::SetFontColor(uint32 index, uint32 color) {
    return nKWControls::SetColorSlot(*this, mFontColors, index, color);
}

bool cKWWinLineInput::GetFontColor(uint32 index, uint32& color) {
    return nKWControls::GetColorSlot(mFontColors, index, kUnsetColor, color);
}

bool cKWWinLineInput::SetFilled(bool filled) {
    mFilled = filled;
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinLineInput::SetOutlineType(uint32 type) {
    mOutlineType = type;
    return true;
}

bool cKWWinLineInput::SetOutlineColor(uint32 index, uint32 color) {
    return nKWControls::SetColorSlot(*this, mOutlineColors, index, ConvertNativeToPackedRGB(color));
}

bool cKWWinLineInput::GetOutlineColor(uint32 index, uint32& color) {
    if (index > 3)
        return false;
    color = ConvertPackedRGBToNative(mOutlineColors[index]);
    return true;
}

bool cKWWinLineInput::SetHighlightFillColor(uint32 color) {
    mHighlightColor = ConvertNativeToPackedRGB(color);
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinLineInput::GetHighlightFillColor(uint32& color) {
    if (mHighlightColor == kUnsetColor)
        return false;
    color = ConvertPackedRGBToNative(mHighlightColor);
    return true;
}

bool cKWWinLineInput::SetHighlightFillAlpha(float alpha) {
    mHighlightAlpha = std::isnan(alpha) ? 1.0f : std::clamp(alpha, 0.0f, 1.0f);
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinLineInput::SetGutters(int8 left, int8 top, int8 right, int8 bottom) {
    mGutters[0] = left;
    mGutters[1] = top;
    mGutters[2] = right;
    mGutters[3] = bottom;
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinLineInput::GetGutters(int32& left, int32& top, int32& right, int32& bottom) {
    left = mGutters[0];
    top = mGutters[1];
    right = mGutters[2];
    bottom = mGutters[3];
    return true;
}

bool cKWWinLineInput::GetMinMaxInfo(cJNRect& limits) {
    const int32 w = mOutlineType == 1 || mOutlineType == 2 ? 1 : mOutlineType == 3 ? 2 : 0;
    limits = cJNRect(mGutters[0] + mGutters[2] + 2 * w, mCharHeight + mGutters[1] + mGutters[3] + 2 * w,
                     0x7fffffff, 0x7fffffff);
    return true;
}

bool cKWWinLineInput::SetArea(int32 left, int32 top, int32 right, int32 bottom) {
    cJNRect limits;
    GetMinMaxInfo(limits);
    // A script may give any corners: the sizes and the far corner stay in the int32 range.
    const int32 width = std::max(JNSaturateToInt32(int64(right) - left), limits.left);
    const int32 height = std::max(JNSaturateToInt32(int64(bottom) - top), limits.top);
    return cKWWin::SetArea(left, top, JNSaturateToInt32(int64(left) + width),
                           JNSaturateToInt32(int64(top) + height));
}

// ---- Text and positions ----

uint32 cKWWinLineInput::GetText(cIKWString& out) {
    out.Copy(mText);
    return mText.Strlen();
}

void cKWWinLineInput::send_changed() {
    SendMsg(GetNotificationTarget(), nKWWinMsg::kCommand, kTextChanged, GetID(), 0);
}

bool cKWWinLineInput::SetText(const cIKWString* text) {
    mText = text != nullptr ? cJNString(text->Data(), text->Strlen()) : cJNString();
    // Cut at the limit, before a character that the limit would cut through.
    if (mText.Strlen() > mLimit) {
        const uint32 keep = GetCharStart(mText.Data(), mText.Strlen(), mLimit, mCodePage);
        mText.Erase(keep, mText.Strlen() - keep);
    }
    // The target may close the field when told; it stays until this call is done with it.
    cBusyScope alive(this);
    if (!mNotifyGuard) {
        mNotifyGuard = true;
        send_changed();
        mNotifyGuard = false;
    }
    mCaret = mViewStart = 0;
    mSelStart = mSelEnd = 0;
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinLineInput::SetText(const char* text) {
    const cJNString copy(text != nullptr ? text : "");
    return SetText(&copy);
}

// Positions from outside count bytes; one inside a multi-byte character goes to that character's
// start, so that typing there cannot split it.
bool cKWWinLineInput::SetCursorLoc(uint32 index) {
    mCaret = GetCharStart(mText.Data(), mText.Strlen(), index, mCodePage);
    mSelStart = mSelEnd = int32(mCaret);
    return true;
}

bool cKWWinLineInput::GetCursorLoc(uint32& index) {
    index = mCaret;
    return true;
}

bool cKWWinLineInput::SetSelection(uint32 start, uint32 count) {
    const uint32 length = mText.Strlen();
    if (start >= length)
        start = length == 0 ? 0 : length - 1;
    // Both ends inside a character go to its start.
    const uint32 end = GetCharStart(mText.Data(), length, start + std::min(count, length - start), mCodePage);
    start = GetCharStart(mText.Data(), length, start, mCodePage);
    mSelStart = int32(start);
    mSelEnd = int32(end);
    mCaret = end;
    UpdateViewLocation();
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinLineInput::GetSelection(uint32& start, uint32& count) {
    start = uint32(mSelStart);
    count = uint32(mSelEnd) - uint32(mSelStart);
    return true;
}

void cKWWinLineInput::set_text_cursor(bool on, bool now) {
    SetCursor(on ? nKWWinHost::GetCursor(GetCursorManager(), nKWWinHost::kTextCursorID) : nullptr, now);
}

bool cKWWinLineInput::SetEditable(bool editable) {
    mEditable = editable;
    set_text_cursor(editable, !editable);
    return true;
}

bool cKWWinLineInput::SetCharacterLimit(uint32 limit) {
    mLimit = limit;
    return true;
}

bool cKWWinLineInput::GetCharacterLimit(uint32& limit) {
    limit = mLimit;
    return true;
}

bool cKWWinLineInput::SetSoundID(uint32 slot, uint32 id) {
    if (slot > 2)
        return false;
    mSounds[slot] = id;
    return true;
}

bool cKWWinLineInput::PlaySoundA(uint32 slot) {
    return slot <= 2 && nKWControlsHost::PlaySound(mSounds[slot]);
}

// ---- Life cycle ----

bool cKWWinLineInput::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    mViewStart = 0;
    if (cIKWWinCtrlMgr* wcm = JN::WCM()) {
        if (mpFont == nullptr)
            SetFont(wcm->SystemFont(kLineFont));
        if (mFontColors[1] == kUnsetColor)
            mFontColors[1] = wcm->DefaultColor(kLineDimmedText);
        if (mFontColors[2] == kUnsetColor)
            mFontColors[2] = wcm->DefaultColor(kLineSelectedText);
        if (mFillUnset) {
            cKWWin::SetFillColor(wcm->DefaultColor(kLineBackground));
            mFillUnset = false;
        }
        if (mHighlightColor == kUnsetColor)
            mHighlightColor = ConvertNativeToPackedRGB(wcm->DefaultColor(kLineSelection));
    }
    if (mEditable)
        set_text_cursor(true, false);
    mCodePage = GetCurrentFrameworkCodePage();
    SetSize(GetW(), GetH());
    return cKWWin::Init();
}

bool cKWWinLineInput::Shutdown() {
    if (!GetFlag(kWinFlagInit))
        return true;
    HideWindow();
    SetFont(nullptr);
    return cKWWin::Shutdown();
}

uint32 cKWWinLineInput::SetFlag(uint32 flag, bool on) {
    if (flag == kWinFlagEnabled) {
        if (!on)
            set_text_cursor(false, true);
        else if (mEditable)
            set_text_cursor(true, false);
    }
    return cKWWin::SetFlag(flag, on);
}

// ---- Editing ----

int32 cKWWinLineInput::width_of(uint32 from, uint32 count) {
    if (mpFont == nullptr || count == 0 || from >= mText.Strlen())
        return 0;
    count = std::min(count, mText.Strlen() - from);
    return mpFont->GetStringWidth(mText.Data() + from, count);
}

int32 cKWWinLineInput::inner_width() {
    return JNSaturateToInt32(int64(GetW()) - mGutters[0] - mGutters[2]);
}

bool cKWWinLineInput::InsertChar(uint8 byte, uint32 index) {
    if (mText.Strlen() >= mLimit) {
        PlaySoundA(1);
        return false;
    }
    const char c = char(byte);
    mText.Insert(std::min(index, mText.Strlen()), &c, 1);
    send_changed();
    return true;
}

bool cKWWinLineInput::DeleteChar(uint32 position, uint32 count) {
    if (position == 0 || position > mText.Strlen() || count == 0)
        return false;
    mText.Erase(position - 1, std::min(count, mText.Strlen() - (position - 1)));
    send_changed();
    return true;
}

void cKWWinLineInput::UpdateViewLocation() {
    const uint32 length = mText.Strlen();
    if (length == 0) {
        mCaret = mViewStart = 0;
        return;
    }
    mViewStart = std::min(mViewStart, length);
    if (mCaret > mViewStart) {
        // The view start steps forward a character at a time while the text from it to the caret is
        // wider than the field. That text only narrows as the start moves on, so the stop is found
        // by halving over the character starts: one measurement a try instead of one a step.
        std::vector<uint32> starts;
        for (uint32 at = mViewStart; at < mCaret;
             at += std::max<uint32>(GetCharLength(mText.Data() + at, length - at, mCodePage), 1))
            starts.push_back(at);
        size_t lo = 0, hi = starts.size();
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (width_of(starts[mid], mCaret - starts[mid]) > inner_width())
                lo = mid + 1;
            else
                hi = mid;
        }
        mViewStart = lo < starts.size() ? starts[lo] : std::max(mViewStart, mCaret);
    } else {
        // At the end the last character stays in view, from its first byte.
        mViewStart = mCaret < length ? mCaret : GetCharStart(mText.Data(), length, length - 1, mCodePage);
    }
}

// Removes the selected bytes (an editable field) and collapses the selection at its lower end;
// false when nothing was selected.
bool cKWWinLineInput::remove_selection() {
    if (mSelStart == mSelEnd)
        return false;
    const uint32 lo = uint32(std::min(mSelStart, mSelEnd)), hi = uint32(std::max(mSelStart, mSelEnd));
    if (mEditable)
        DeleteChar(lo + 1, hi - lo);
    SetCursorLoc(lo);
    return true;
}

void cKWWinLineInput::collapse_at_caret() {
    mSelStart = mSelEnd = int32(mCaret);
}

uint32 cKWWinLineInput::FindTextIndexFromCursorLocation(int32 x) {
    const int32 p = x - mGutters[0];
    if (p < 1)
        return mViewStart;
    const uint32 length = mText.Strlen();
    int32 previousWidth = 0;
    uint32 previous = 0;
    for (uint32 k = 0; mViewStart + k < length;) {
        const int32 w = width_of(mViewStart, k);
        if (w > p && w - p >= p - previousWidth)
            return mViewStart + previous;
        if (w > p) {
            // Characters of no width after the boundary (an accent written as a character of its
            // own, a joiner) stand on the character before it: the caret goes after them.
            while (mViewStart + k < length) {
                const uint32 next = k + std::max<uint32>(GetCharLength(mText.Data() + mViewStart + k,
                                                                       length - mViewStart - k, mCodePage),
                                                         1);
                if (width_of(mViewStart, next) != w)
                    break;
                k = next;
            }
            return mViewStart + k;
        }
        previousWidth = w;
        previous = k;
        k += std::max<uint32>(
            GetCharLength(mText.Data() + mViewStart + k, length - mViewStart - k, mCodePage), 1);
    }
    return length;
}

bool cKWWinLineInput::KWOnCharacter(char c) {
    if (!mEditable)
        return false;
    const uint8 byte = uint8(c);
    // A character of several bytes comes one byte at a time; the bytes after its first follow the
    // first's fate, so that the limit never keeps the front of a character, which would show as
    // stray replacement marks and be stored so.
    const bool continuation = byte >= 0x80 && byte < 0xc0;
    if (continuation && mRefusingRest)
        return false;
    mRefusingRest = false;
    if (byte < 0x20) {
        PlaySoundA(0);
        return false;
    }
    const uint32 needed = 1 + GetFollowByteCount(c, mCodePage);
    const uint32 selected = uint32(std::abs(mSelEnd - mSelStart));
    if (mLimit != kNoLimit && mText.Strlen() - selected + needed > mLimit) {
        PlaySoundA(1);
        mRefusingRest = needed > 1;
        return false;
    }
    remove_selection();
    // As with Backspace, the caret moves on before the owner hears of the new character.
    const uint32 at = mCaret;
    mCaret = at + 1;
    collapse_at_caret();
    if (!InsertChar(uint8(c), at)) {
        mCaret = at;
        collapse_at_caret();
    }
    UpdateViewLocation();
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinLineInput::KWOnKeyDown(uint32 keyCode, uint32 flags) {
    const bool shift = (flags & nKWWinMsg::kFlagShift) != 0;
    const uint32 length = mText.Strlen();
    const char* text = mText.Data();
    bool changed = false;
    switch (keyCode) {
    case key::kBackspace:
        if (mSelStart != mSelEnd) {
            changed = remove_selection();
        } else if (mEditable && mCaret > 0) {
            const uint32 n = PreviousCharLength(text, length, mCaret, mCodePage);
            // The caret steps back before the owner hears of the change: an owner that writes the
            // text again as it hears leaves the caret where its new text put it.
            mCaret -= n;
            collapse_at_caret();
            DeleteChar(mCaret + 1, n);
            if (mViewStart == mCaret)
                mViewStart = GetCharStart(mText.Data(), mText.Strlen(), mViewStart > 10 ? mViewStart - 10 : 0,
                                          mCodePage);
            changed = true;
        }
        if (changed)
            UpdateViewLocation();
        break;
    case key::kTab:
    case key::kEscape:
        return SendMsg(GetNotificationTarget(), nKWWinMsg::kKeyDown, keyCode, flags, 0);
    case key::kReturn:
        if (mEditable)
            SendMsg(GetNotificationTarget(), nKWWinMsg::kCommand, kInputCompleted, GetID(), 0);
        if (mSelStart != mSelEnd) {
            collapse_at_caret();
            UpdateViewLocation();
            changed = true;
        }
        break;
    case key::kEnd:
        if (mCaret != length) {
            mCaret = length;
            collapse_at_caret();
            UpdateViewLocation();
            changed = true;
        }
        break;
    case key::kHome:
        if (mCaret != 0) {
            mCaret = 0;
            collapse_at_caret();
            UpdateViewLocation();
            changed = true;
        }
        break;
    case key::kLeft:
        if (mCaret > 0) {
            const uint32 n = PreviousCharLength(text, length, mCaret, mCodePage);
            if (shift) {
                mCaret -= n;
                // The selection end can stand apart from the caret (a drag leaves it where the
                // button went up): it steps over its own character, never into the middle of one.
                if (mSelEnd > 0) {
                    const uint32 end = std::min(uint32(mSelEnd), length);
                    const uint32 m = std::max<uint32>(PreviousCharLength(text, length, end, mCodePage), 1);
                    mSelEnd = int32(end > m ? end - m : 0);
                }
            } else {
                SetCursorLoc(mCaret - n);
            }
            changed = true;
        } else if (!shift && (mSelStart != 0 || mSelEnd != 0)) {
            SetCursorLoc(0);
            changed = true;
        }
        if (changed)
            UpdateViewLocation();
        break;
    case key::kRight:
        if (mCaret < length) {
            const uint32 n = std::max<uint32>(GetCharLength(text + mCaret, length - mCaret, mCodePage), 1);
            if (shift) {
                mCaret += n;
                if (uint32(mSelEnd) < length) {
                    const uint32 end = uint32(mSelEnd);
                    const uint32 m = std::max<uint32>(GetCharLength(text + end, length - end, mCodePage), 1);
                    mSelEnd = int32(std::min(end + m, length));
                }
            } else {
                SetCursorLoc(mCaret + n);
            }
            changed = true;
        } else if (!shift && (uint32(mSelStart) != length || uint32(mSelEnd) != length)) {
            SetCursorLoc(length);
            changed = true;
        }
        if (changed)
            UpdateViewLocation();
        break;
    case key::kDelete:
        if (mSelStart != mSelEnd) {
            changed = remove_selection();
        } else if (mEditable && mCaret < length) {
            const uint32 n = std::max<uint32>(GetCharLength(text + mCaret, length - mCaret, mCodePage), 1);
            changed = DeleteChar(mCaret + 1, n);
            collapse_at_caret();
        }
        if (changed)
            UpdateViewLocation();
        break;
    default:
        break;
    }
    if (changed)
        InvalidateSelfAndParents();
    return true;
}

// ---- Mouse and focus ----

bool cKWWinLineInput::KWOnMouseDownL(int32 x, int32 y, uint32 flags) {
    if (!mEditable) {
        void* combo = nullptr;
        if (mpParent == nullptr || !mpParent->QueryInterface(kComboBoxIID, &combo))
            return true;
        static_cast<cIKWUnknown*>(combo)->Release();
        return SendMsg(GetNotificationTarget(), nKWWinMsg::kMouseDownL, nKWWinMsg::Word(x),
                       nKWWinMsg::Word(y), uintptr_t(flags) << 16);
    }
    KWSetCapture();
    if (!KWAmCapturing())
        return true;
    const uint32 index = FindTextIndexFromCursorLocation(x);
    if ((flags & nKWWinMsg::kFlagShift) != 0) {
        mCaret = index;
        mSelEnd = int32(index);
    } else {
        SetCursorLoc(index);
    }
    UpdateViewLocation();
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinLineInput::KWOnMouseMove(int32 x, int32, uint32) {
    if (!KWAmCapturing())
        return true;
    const int32 end = int32(FindTextIndexFromCursorLocation(x));
    if (end != mSelEnd) {
        mSelEnd = end;
        InvalidateSelfAndParents();
    }
    return true;
}

bool cKWWinLineInput::KWOnMouseUpL(int32 x, int32, uint32) {
    if (!KWAmCapturing())
        return true;
    KWReleaseCapture();
    mSelEnd = int32(FindTextIndexFromCursorLocation(x));
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinLineInput::KWOnSetFocus(cIKWWin* previous) {
    cKWWin::KWOnSetFocus(previous);
    if (!mEditable)
        return false;
    // Reached by Tab, the field's whole text is selected, so that typing replaces it.
    if (ShowsKeyboardFocus())
        SetSelection(0, mText.Strlen());
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinLineInput::KWOnKillFocus(cIKWWin*) {
    InvalidateSelfAndParents();
    return true;
}

// ---- Painting ----

void cKWWinLineInput::draw_text(int32 x, int32 y, uint32 start, uint32 count, uint32 index) {
    if (count == 0 || start >= mText.Strlen())
        return;
    count = std::min(count, mText.Strlen() - start);
    const uint32 color = mFontColors[index] == kUnsetColor ? cIKWFont::kFontColor : mFontColors[index];
    mpFont->DrawTextLine(GetBufferToDrawTo(), x, y, mText.Data() + start, count, color,
                         cIKWFont::kNoBackground, &mAreaToDrawTo, nullptr);
}

bool cKWWinLineInput::KWPaint() {
    cIKWDrawContext* context = GetDrawContext();
    const cJNRect a = mAreaToDrawTo;
    // The gutters may reach past an area at the end of the range: the sums are held in it.
    const cJNRect inner(
        JNSaturateToInt32(int64(a.left) + mGutters[0]), JNSaturateToInt32(int64(a.top) + mGutters[1]),
        JNSaturateToInt32(int64(a.right) - mGutters[2]), JNSaturateToInt32(int64(a.bottom) - mGutters[3]));
    const int32 y = JNSaturateToInt32(int64(inner.top) + (int64(inner.Height()) - mCharHeight) / 2);
    if (mFilled && context != nullptr) {
        context->SetColor(0xff000000u | GetFillColorRGB());
        context->Fill(a);
    }
    if (mpFont == nullptr)
        return false;
    const uint32 length = mText.Strlen();
    const uint32 view = std::min(mViewStart, length);
    const uint32 fit = mpFont->CalculateCharsToFitInWidth(mText.Data() + view, length - view,
                                                          uint32(std::max(inner.Width(), 0)), nullptr);
    const bool focused = GetFocus() == static_cast<cIKWWin*>(this);
    if (!focused || mSelStart == mSelEnd) {
        draw_text(inner.left, y, view, fit, focused || IsEnabled() ? 0 : 1);
        if (focused && mEditable && mCaret >= view && context != nullptr) {
            const int32 w = mCharHeight < 24 ? 1 : 2;
            const int32 x =
                mCaret == 0
                    ? inner.left
                    : JNSaturateToInt32(int64(inner.left) + width_of(view, mCaret - view) - w / 2 - 1);
            context->SetColor(0xff000000u);
            context->SetLineThickness(float(w));
            context->Line(x, JNSaturateToInt32(int64(y) + w), x,
                          JNSaturateToInt32(int64(y) + mCharHeight - w));
            context->SetLineThickness(1.0f);
        }
    } else {
        const uint32 a0 = std::max<uint32>(uint32(std::min(mSelStart, mSelEnd)), view);
        const uint32 b0 = std::min<uint32>({uint32(std::max(mSelStart, mSelEnd)), length, view + fit});
        const int32 xa = a0 == 0 ? 0 : width_of(view, a0 - view);
        const int32 xb = b0 <= view ? 0 : width_of(view, b0 - view);
        if (mHighlightAlpha > 0.0f && context != nullptr && b0 > a0) {
            // A partial alpha blends the highlight over the field.
            const uint32 alpha = uint32(mHighlightAlpha * 255.0f + 0.5f);
            context->SetColor((alpha << 24) | (mHighlightColor & 0xffffffu));
            context->SetAlphaBlend(alpha < 255 ? 1 : 0);
            context->Fill(cJNRect(JNSaturateToInt32(int64(inner.left) + xa), inner.top,
                                  JNSaturateToInt32(int64(inner.left) + xb), inner.bottom));
            context->SetAlphaBlend(0);
        }
        draw_text(inner.left, y, view, fit, 0);
        if (b0 > a0)
            draw_text(JNSaturateToInt32(int64(inner.left) + xa), y, a0, b0 - a0, 2);
    }
    if (mOutlineType != 0 && context != nullptr) {
        if (mOutlineType == 1) {
            gfx2d::JNDrawRectangleOutline(context, cJNRect(a.left, a.top, a.right - 1, a.bottom - 1),
                                          0xff000000u | mOutlineColors[0], 1);
        } else {
            gfx2d::JNDraw3DRectangleOutline(context, a, 0xff000000u | mOutlineColors[0],
                                            0xff000000u | mOutlineColors[1]);
            if (mOutlineType == 3)
                gfx2d::JNDraw3DRectangleOutline(
                    context, cJNRect(a.left + 1, a.top + 1, a.right - 1, a.bottom - 1),
                    0xff000000u | mOutlineColors[2], 0xff000000u | mOutlineColors[3]);
        }
    }
    return true;
}
