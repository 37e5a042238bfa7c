// The text edit's input: characters (multi-byte ones assembled from their bytes), keys, the mouse
// and the wheel, the clipboard, focus, the messages it posts to itself, and its notifications.
#include <algorithm>

#include "framework/messages/kw_clipboard_manager.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/controls/controls_host.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/slider.h"
#include "ui/controls/text/text_edit.h"
#include "ui/base/host/win_clock.h"
#include "util/text/jn_encoding.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kEditKeyBackspace = 0x08;
constexpr uint32 kEditKeyTab = 0x09;
constexpr uint32 kEditKeyReturn = 0x0d;
constexpr uint32 kEditKeyEscape = 0x1b;
constexpr uint32 kEditKeyPageUp = 0x21;
constexpr uint32 kEditKeyPageDown = 0x22;
constexpr uint32 kEditKeyEnd = 0x23;
constexpr uint32 kEditKeyHome = 0x24;
constexpr uint32 kEditKeyLeft = 0x25;
constexpr uint32 kEditKeyUp = 0x26;
constexpr uint32 kEditKeyRight = 0x27;
constexpr uint32 kEditKeyDown = 0x28;
constexpr uint32 kEditKeyInsert = 0x2d;
constexpr uint32 kEditKeyDelete = 0x2e;

// Text from another program, as UTF-8 in the framework's code page: malformed sequences, and
// sequences that name no character (a surrogate, a value past U+10FFFF), become U+FFFD; every
// character is kept, past U+FFFF too, as typing keeps it. Line ends become single newlines, and
// control bytes other than tab and newline go.
std::string FromClipboard(const char* text, uint32 length) {
    std::string out;
    out.reserve(length);
    for (uint32 i = 0; i < length;) {
        const unsigned char c = uint8(text[i]);
        if (c == '\r') {
            out += '\n';
            i += (i + 1 < length && text[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        if (c < 0x20 && c != '\n' && c != '\t') {
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += char(c);
            ++i;
            continue;
        }
        uint32 value = 0;
        const uint32 n = UTF8DecodeSequence(text + i, length - i, &value);
        if (n == 0 || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) {
            out += "\xef\xbf\xbd";
            i += n == 0 ? 1 : n;
            continue;
        }
        out.append(text + i, n);
        i += n;
    }
    return out;
}

} // namespace

bool cKWWinTextEdit::notify(uint32 type, uintptr_t d2, uintptr_t d3) {
    return SendMsg(GetNotificationTarget(), type,
                   nKWWinMsg::Word(static_cast<cIKWWinTextEditControl*>(this)), d2, d3);
}

// ---- Characters ----

bool cKWWinTextEdit::KWOnCharacter(char c) {
    if ((mStyle & kEditable) == 0) {
        mPending.clear();
        return false;
    }
    if (c == '\r')
        c = '\n';
    else if (uint8(c) < 0x20 && c != '\n')
        return true;
    const bool multiByte = mCodePage == kJNCodePageUTF8 || mCodePage >= 100;
    if (!multiByte) {
        mPending.assign(1, c);
    } else {
        if (mPending.empty() && IsLeadByte(c, mCodePage)) {
            mPending.assign(1, c);
            return true;
        }
        mPending += c;
        const uint32 needed = GetFollowByteCount(mPending[0], mCodePage) + 1;
        if (IsLeadByte(mPending[0], mCodePage) && mPending.size() < needed) {
            // A byte that cannot follow ends the wait: what came so far is dropped.
            if ((uint8(c) & 0xc0) != 0x80) {
                mPending.clear();
                return true;
            }
            return true;
        }
    }
    if (!KWAmCapturing())
        InsertTextHighLevel(mPending.data(), uint32(mPending.size()));
    mPending.clear();
    return false;
}

// ---- Keys ----

void cKWWinTextEdit::after_move(bool shift, bool clearDesiredX) {
    if (shift)
        mCaret.end = mCaret.index;
    else
        collapse_selection();
    if (clearDesiredX)
        mDesiredX = -1;
    PutInsertionPositionInView();
    if (!mCaretShown && mpWinMgr != nullptr && mpWinMgr->KWGetFocus() == this)
        mCaretShown = true;
    InvalidateSelfAndParents();
}

bool cKWWinTextEdit::may_copy() {
    return (mStyle & kEnableClipboard) != 0 && (mStyle & kPasswordMode) == 0 && !KWAmCapturing();
}

bool cKWWinTextEdit::copy_selection() {
    if (!has_selection() || mpClipboard == nullptr)
        return false;
    const uint32 lo = std::min(mCaret.anchor, mCaret.end);
    const uint32 hi = std::max(mCaret.anchor, mCaret.end);
    return mpClipboard->SetClipboardText(cJNString(mText.data() + lo, hi - lo), true, 0);
}

bool cKWWinTextEdit::paste() {
    if (mpClipboard == nullptr)
        return false;
    cJNString text;
    if (!mpClipboard->GetClipboardText(text, 0))
        return false;
    const std::string clean = FromClipboard(text.Data(), text.Strlen());
    InsertTextHighLevel(clean.data(), uint32(clean.size()), true);
    return true;
}

void cKWWinTextEdit::delete_key(bool backward) {
    tUndoRecord record;
    record.before = mCaret;
    std::string removed;
    uint32 at = mCaret.index;
    bool done = false;
    if (has_selection()) {
        done = remove_selection(removed, at);
        if (!done)
            play(1);
    } else if (backward ? mCaret.index == 0 : mCaret.index >= mText.size()) {
        play(1);
    } else {
        at = backward ? mCaret.index - previous_char_length(mCaret.index) : mCaret.index;
        cJNString out;
        done = RemoveChar(at, backward, &out);
        removed.assign(out.Data(), out.Strlen());
        if (!done)
            play(1);
    }
    if (done) {
        record.deleted = true;
        record.deletedIndex = at;
        record.deletedText = removed;
        add_undo(std::move(record));
    }
    collapse_selection();
    mDesiredX = -1;
    // Only a real change is reported.
    if (done && (mStyle & kNotifyOnChange) != 0)
        notify(kNotifyChanged);
}

void cKWWinTextEdit::vertical_move(int32 lines, bool shift, bool fromCaretX) {
    int32 x = 0, y = 0;
    GetPositionFromLineAndColumn(mCaret.line, mCaret.column, x, y);
    if (mDesiredX < 0)
        mDesiredX = x;
    // Line moves keep to the remembered x; page moves go from the caret's own.
    const int64 target = std::clamp<int64>(int64(mCaret.line) + lines, 0, int64(GetLineCount()) - 1);
    uint32 column = 0;
    GetColumnFromPosition(uint32(target), column, fromCaretX ? x : mDesiredX);
    SetInsertionLineAndColumn(uint32(target), column);
    // A caret right after a line's newline stands before it instead.
    const uint32 count = GetCharacterCountOfLine(mCaret.line);
    if (mCaret.column == count && count > 0 && mText[mLineStarts[mCaret.line] + count - 1] == '\n') {
        --mCaret.column;
        --mCaret.index;
    }
    after_move(shift, false);
}

bool cKWWinTextEdit::KWOnKeyDown(uint32 key, uint32 flags) {
    const bool shift = (flags & nKWWinMsg::kFlagShift) != 0;
    const bool alt = (flags & nKWWinMsg::kFlagAlt) != 0;
    const bool command = nKWControlsHost::CommandKeyHeld(flags);
    const bool editable = (mStyle & kEditable) != 0;
    const bool multiLine = (mStyle & kSingleLine) == 0;

    // The edit types no Tab (the character is one of the control bytes it drops): the key is the
    // owner's, and with nobody taking it the keyboard moves on to the next control.
    if (key == kEditKeyTab)
        return SendMsg(GetNotificationTarget(), nKWWinMsg::kKeyDown, key, flags, 0);
    if (key == kEditKeyReturn) {
        if ((mStyle & kNotifyOnReturn) != 0)
            notify(kNotifyReturn, key, 0);
        return true;
    }
    if (key == kEditKeyEscape) {
        if (!editable) {
            // The copy of the C key, under its own conditions: never a password, never without the
            // clipboard allowed, never while the mouse is held.
            if (may_copy())
                copy_selection();
            return true;
        }
        collapse_selection();
        InvalidateSelfAndParents();
        return SendMsg(GetNotificationTarget(), nKWWinMsg::kKeyDown, key, flags, 0);
    }
    if ((key == kEditKeyUp || key == kEditKeyDown) && (!editable || !multiLine)) {
        if ((mStyle & kNotifyOnChange) != 0)
            notify(kNotifyReturn, key, 0);
        return true;
    }
    if (!editable)
        return true;

    switch (key) {
    case kEditKeyBackspace:
        delete_key(true);
        break;
    case kEditKeyDelete:
        delete_key(false);
        break;
    case kEditKeyPageUp:
    case kEditKeyPageDown: {
        if (!multiLine)
            break;
        const bool up = key == kEditKeyPageUp;
        const bool atEdge = up ? mCaret.line == 0 : mCaret.line + 1 >= GetLineCount();
        if (atEdge) {
            if (!has_selection())
                play(2);
            after_move(shift, false);
            break;
        }
        vertical_move(up ? -int32(std::max<uint32>(mLinesPerPage, 1))
                         : int32(std::max<uint32>(mLinesPerPage, 1)),
                      shift, true);
        break;
    }
    case kEditKeyUp:
    case kEditKeyDown: {
        const bool up = key == kEditKeyUp;
        const bool atEdge = up ? mCaret.line == 0 : mCaret.line + 1 >= GetLineCount();
        if (atEdge) {
            if (!has_selection())
                play(2);
            after_move(shift, false);
            break;
        }
        vertical_move(up ? -1 : 1, shift, false);
        break;
    }
    case kEditKeyHome:
    case kEditKeyEnd: {
        const bool home = key == kEditKeyHome;
        uint32 target = 0;
        if (command) {
            target = home ? 0 : uint32(mText.size());
        } else if (!mLineStarts.empty()) {
            const uint32 start = mLineStarts[mCaret.line];
            uint32 count = GetCharacterCountOfLine(mCaret.line);
            if (count > 0 && mText[start + count - 1] == '\n')
                --count;
            target = home ? start : start + count;
        }
        if (target == mCaret.index && !has_selection()) {
            mDesiredX = -1;
            break;
        }
        mCaret.index = target;
        update_caret_line_and_column();
        after_move(shift, true);
        break;
    }
    case kEditKeyLeft:
    case kEditKeyRight: {
        const bool left = key == kEditKeyLeft;
        if ((left ? mCaret.index == 0 : mCaret.index >= mText.size()) && !has_selection()) {
            play(2);
            break;
        }
        if (alt) {
            const uint32 start = mLineStarts.empty() ? 0 : mLineStarts[mCaret.line];
            uint32 count = GetCharacterCountOfLine(mCaret.line);
            if (!left && count > 0 && mText[start + count - 1] == '\n')
                --count;
            mCaret.index = left ? start : start + count;
            update_caret_line_and_column();
        } else if (command) {
            IncrementInsertionPositionByWord(left ? -1 : 1);
        } else {
            IncrementInsertionPositionByComposedCharacter(left ? -1 : 1);
        }
        after_move(shift, true);
        break;
    }
    case kEditKeyInsert:
        if ((mStyle & kAllowInsert) != 0)
            SetFlags(mStyle ^ kOverwrite);
        break;
    case 0x43: // C
    case 0x58: // X
        if (command && !shift && !alt) {
            // Cut deletes only what reached the clipboard: a copy refused, or put off while the
            // mouse is held, keeps the player's text. Where the field copies nothing (a password
            // field, no clipboard allowed or no clipboard service) it deletes as Delete does.
            const bool copies = (mStyle & kEnableClipboard) != 0 && (mStyle & kPasswordMode) == 0 &&
                                has_selection() && mpClipboard != nullptr;
            const bool copied = copies && may_copy() && copy_selection();
            if (key == 0x58) {
                if (copies && !copied)
                    play(1);
                else
                    delete_key(false);
            }
        }
        break;
    case 0x56: // V
        if (command && !shift && !alt && !KWAmCapturing() && (mStyle & kEnableClipboard) != 0)
            paste();
        break;
    case 0x5a: // Z
        if (command && !alt && !Undo())
            play(3);
        break;
    case 0x59: // Y
        if (command && !alt && !Redo())
            play(3);
        break;
    default:
        break;
    }
    return true;
}

bool cKWWinTextEdit::KWOnKeyUp(uint32 key, uint32 flags) {
    if (key == kEditKeyEscape)
        return SendMsg(GetNotificationTarget(), nKWWinMsg::kKeyUp, key, flags, 0);
    return true;
}

// ---- The mouse ----

void cKWWinTextEdit::place_caret_at(int32 x, int32 y, bool shift) {
    uint32 line = 0, column = 0;
    GetLineAndColumnFromPosition(line, column, x, y);
    SetInsertionLineAndColumn(line, column);
    const uint32 count = GetCharacterCountOfLine(mCaret.line);
    if (mCaret.column == count && count > 0 && mText[mLineStarts[mCaret.line] + count - 1] == '\n') {
        --mCaret.column;
        --mCaret.index;
    }
    if (shift)
        mCaret.end = mCaret.index;
    else
        collapse_selection();
}

// A press or a drag follows the pointer over the text drawn: under a scroll bar, or in the gutter
// beside one or below the last line, it stands on the last column or line shown, not on one the bar
// or the gutter hides.
void cKWWinTextEdit::hold_to_text_drawn(int32& x, int32& y) const {
    if (mVisibleWidth > 0)
        x = int32(std::min<int64>(x, int64(mGutterX) + mVisibleWidth));
    if (mLinesPerPage > 0)
        y = int32(std::min<int64>(y, int64(mGutterY) + int64(mLinesPerPage) * mLineHeight - 1));
}

bool cKWWinTextEdit::KWOnMouseDownL(int32 x, int32 y, uint32 flags) {
    if ((mStyle & kEditable) == 0) {
        notify(kNotifyClick, nKWWinMsg::Word(x), nKWWinMsg::Word(y));
        return true;
    }
    const uint32 now = nKWWinHost::NowMilliseconds();
    const bool doubleClick = mClicked && now - mLastClick < mDoubleClickMs;
    mClicked = true;
    mLastClick = now;
    KWSetCapture();
    hold_to_text_drawn(x, y);
    place_caret_at(x, y, (flags & nKWWinMsg::kFlagShift) != 0);
    if (doubleClick) {
        SelectCurrentWord();
        mClicked = false;
    }
    mDesiredX = -1;
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinTextEdit::KWOnMouseDownR(int32 x, int32 y, uint32) {
    if ((mStyle & kEditable) == 0)
        notify(kNotifyRightClick, nKWWinMsg::Word(x), nKWWinMsg::Word(y));
    return true;
}

bool cKWWinTextEdit::KWOnMouseMove(int32 x, int32 y, uint32) {
    if ((mStyle & kEditable) == 0)
        return true;
    if (!KWAmCapturing()) {
        mScrollTimer.Stop();
        return true;
    }
    if (!mScrollTimer.IsRunning())
        mScrollTimer.StartPeriodic(100, nullptr);
    // Past the edge the scroll timer brings more into view.
    hold_to_text_drawn(x, y);
    const uint32 end = mCaret.end;
    const uint32 anchor = mCaret.anchor;
    place_caret_at(x, y, true);
    mCaret.anchor = anchor;
    if (mCaret.end != end)
        InvalidateSelfAndParents();
    return true;
}

bool cKWWinTextEdit::KWOnMouseUpL(int32, int32, uint32) {
    // Released whatever the edit is now: an owner that makes the field read-only while the player
    // drags a selection in it would otherwise leave the mouse held by the edit for good.
    if (KWAmCapturing()) {
        KWReleaseCapture();
        mScrollTimer.Stop();
    }
    return true;
}

bool cKWWinTextEdit::KWOnCaptureChanged(cIKWWin* previous, cIKWWin* next) {
    if (previous == this && next != this)
        mScrollTimer.Stop();
    return cKWWin::KWOnCaptureChanged(previous, next);
}

bool cKWWinTextEdit::KWOnMouseWheel(int32, int32, uint32, int32 delta) {
    if (KWAmCapturing())
        return true;
    // Divided before negated: the widest turn down has no positive int32 of its own. The steps stop
    // at the end they reach.
    for (int32 n = delta / 100; n > 0 && ScrollLineUp(); --n) {
    }
    for (int32 n = -(delta / 100); n > 0 && ScrollLineDown(); --n) {
    }
    return true;
}

// ---- Focus and messages ----

bool cKWWinTextEdit::KWOnSetFocus(cIKWWin* previous) {
    InvalidateSelfAndParents();
    if ((mStyle & kNotifyOnFocus) != 0)
        notify(kNotifyGotFocus);
    return cKWWin::KWOnSetFocus(previous);
}

bool cKWWinTextEdit::KWOnKillFocus(cIKWWin* next) {
    InvalidateSelfAndParents();
    if ((mStyle & kNotifyOnLostFocus) != 0)
        notify(kNotifyLostFocus);
    return cKWWin::KWOnKillFocus(next);
}

bool cKWWinTextEdit::DoMessage(cKWMessage& message) {
    if (message.type == kCaretBlink) {
        if (mpWinMgr != nullptr && mpWinMgr->KWGetFocus() == this) {
            mCaretShown = !mCaretShown;
            InvalidateSelfAndParents();
        }
        return true;
    }
    if (message.type == kDragScroll) {
        if (!KWAmCapturing() || mpWinMgr == nullptr)
            return true;
        int32 x = 0, y = 0;
        mpWinMgr->GetCursorRelativePosition(this, x, y);
        const int32 w = GetW(), h = GetH();
        if (y < -2) {
            if (ScrollLineUp())
                KWOnMouseMove(x, mLineHeight / 2, 0);
        } else if (y >= h + 2) {
            // The middle of the bottom line shown, above the gutter and the scroll bar below it.
            if (ScrollLineDown())
                KWOnMouseMove(x, mGutterY + mVisibleHeight - mLineHeight / 2, 0);
        } else if (x < -2) {
            ScrollLeft();
            KWOnMouseMove(0, y, 0);
        } else if (x >= w + 2) {
            ScrollRight();
            KWOnMouseMove(w, y, 0);
        }
        return true;
    }
    if (message.type == nKWWinMsg::kCommand && uint32(message.data1) == cKWWinSlider::kValueChanged) {
        const uint32 id = uint32(message.data2);
        if (id == 1 && mpHBar != nullptr) {
            const int32 value = mpHBar->GetValue();
            if (value != mHScroll) {
                mHScroll = value;
                InvalidateSelfAndParents();
            }
            return true;
        }
        if (id == 0 && mpVBar != nullptr) {
            const uint32 value = uint32(std::max(mpVBar->GetValue(), 0));
            if (value != mFirstVisibleLine) {
                mFirstVisibleLine = value;
                InvalidateSelfAndParents();
            }
            return true;
        }
    }
    return cKWWin::DoMessage(message);
}

// ---- Geometry ----

bool cKWWinTextEdit::SetArea(int32 left, int32 top, int32 right, int32 bottom) {
    const bool done = cKWWin::SetArea(left, top, right, bottom);
    RecalculateAll();
    set_scroll_bar_sizes();
    set_scroll_bar_values(true);
    InvalidateSelfAndParents();
    return done;
}

void cKWWinTextEdit::ShowWindow() {
    PutInsertionPositionInView();
    set_scroll_bar_values(true);
    cKWWin::ShowWindow();
    start_or_stop_caret_timer();
}
