#include "ui/controls/text/text_edit.h"

#include <algorithm>
#include <cstring>

#include "framework/core/jn_service_accessors.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/messages/kw_clipboard_manager.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ui/base/host/win_cursors.h"
#include "ui/controls/control_refs.h"
#include "ui/controls/controls_host.h"
#include "ui/controls/scroll_bar.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/text/composed_char_length.h"
#include "util/text/jn_encoding.h"
#include "util/text/thai_chars.h"

namespace {

constexpr uint32 kEditSystemFont = 0x68963c4c;

} // namespace

cKWWinTextEdit::cKWWinTextEdit(uint32 style) {
    SetFillColor(uint8(255), uint8(255), uint8(255));
    for (uint32 i = 0; i < 6; ++i)
        ClearFontColor(i);
    mCaretTimer.SetCallbackFunction(&caret_timer_fired, this);
    mScrollTimer.SetCallbackFunction(&scroll_timer_fired, this);
    mCodePage = GetCurrentFrameworkCodePage();
    SetFlags(style);
}

cKWWinTextEdit::~cKWWinTextEdit() {
    mCaretTimer.Stop();
    mScrollTimer.Stop();
    cKWWinTextEdit::Shutdown();
    nKWControls::DropRef(mpBackground);
}

bool cKWWinTextEdit::QueryInterface(uint32 iid, void** out) {
    if (iid == nKWControlIDs::kITextEdit) {
        *out = static_cast<cIKWWinTextEditControl*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

// ---- Characters ----

uint32 cKWWinTextEdit::char_length(uint32 index) const {
    if (index >= mText.size())
        return 0;
    return std::max<uint32>(GetCharLength(mText.data() + index, uint32(mText.size()) - index, mCodePage), 1);
}

// The character that ends at `index`. Follow bytes that the byte before them does not lead (a text
// set from a file that is not UTF-8) belong to no character: the last of them is one byte on its own,
// and the character before them is not reached from here.
uint32 cKWWinTextEdit::previous_char_length(uint32 index) const {
    if (index == 0)
        return 0;
    index = std::min<uint32>(index, uint32(mText.size()));
    const uint32 n = std::clamp<uint32>(GetPreviousCharLength(mText.data() + index, index, mCodePage), 1, index);
    return char_length(index - n) == n ? n : 1;
}

// The first byte of the character that holds byte `index`, clamped to the text (the end stays the
// end). Positions given from outside count bytes; one inside a multi-byte character goes to its
// start, so that typing or inserting there cannot split the character. The walk starts at `from`,
// a character's start at or before `index` (a line's start).
uint32 cKWWinTextEdit::character_start(uint32 index, uint32 from) const {
    return GetCharStart(mText.data(), uint32(mText.size()), index, mCodePage, from);
}

uint32 cKWWinTextEdit::composed_length(uint32 index) const {
    if (index >= mText.size())
        return 0;
    return std::max<uint32>(GetComposedCharLength(mText.data() + index, uint32(mText.size()) - index, mCodePage), 1);
}

uint32 cKWWinTextEdit::previous_composed_length(uint32 index) const {
    if (index == 0)
        return 0;
    index = std::min<uint32>(index, uint32(mText.size()));
    const uint32 n =
        std::clamp<uint32>(GetPreviousComposedCharLength(mText.data() + index, index, mCodePage), 1, index);
    // As for a plain character: what ends here must start where the step lands.
    return composed_length(index - n) == n ? n : previous_char_length(index);
}

std::string cKWWinTextEdit::clean(const char* text, uint32 length) {
    std::string out;
    out.reserve(length);
    bool removed = false;
    uint16 previous = 0;
    for (uint32 i = 0; i < length;) {
        if ((mStyle & kSingleLine) != 0 && text[i] == '\n') {
            removed = true;
            ++i;
            continue;
        }
        uint32 n = length - i;
        const uint16 c = GetUTF16Character(text + i, n, mCodePage);
        n = std::max<uint32>(n, 1);
        if (UTF16IsThaiDecorationChar(c)) {
            uint32 m = length - i - n;
            const uint16 next = m > 0 ? GetUTF16Character(text + i + n, m, mCodePage) : 0;
            if (UTF16GetThaiCharLevel(c, previous, next) == 0) {
                removed = true;
                i += n;
                continue;
            }
        }
        out.append(text + i, n);
        previous = c;
        i += n;
    }
    if (removed)
        play(0);
    return out;
}

uint32 cKWWinTextEdit::cut_to_limit(std::string& text, uint32 room) {
    if (text.size() <= room)
        return uint32(text.size());
    // Whole characters only, and never past the limit.
    uint32 keep = 0;
    while (keep < text.size()) {
        const uint32 n = std::max<uint32>(
            GetCharLength(text.data() + keep, uint32(text.size()) - keep, mCodePage), 1);
        if (keep + n > room)
            break;
        keep += n;
    }
    text.resize(keep);
    play(1);
    mLimitSounded = true;
    return keep;
}

void cKWWinTextEdit::play(int32 slot) {
    if (slot >= 0 && slot < 4)
        nKWControlsHost::PlaySound(mSoundIDs[slot]);
}

bool cKWWinTextEdit::SetSoundID(int32 slot, uint32 id) {
    if (slot < 0 || slot > 3)
        return false;
    mSoundIDs[slot] = id;
    return true;
}

// ---- Text ----

bool cKWWinTextEdit::GetText(cIKWString& out) {
    return out.FromChar(mText.data(), uint32(mText.size()));
}

bool cKWWinTextEdit::GetText(char* buffer, uint32& length) {
    if (buffer == nullptr) {
        length = 0;
        return false;
    }
    length = std::min<uint32>(length, uint32(mText.size()));
    std::memcpy(buffer, mText.data(), length);
    return true;
}

bool cKWWinTextEdit::SetText(const char* text, uint32 length, bool notifyChange) {
    if (text == nullptr)
        length = 0;
    else if (length == 0)
        length = uint32(std::strlen(text));
    mText.clear();
    std::string copy = length > 0 ? clean(text, length) : std::string();
    if (copy.size() > mMaximumText)
        cut_to_limit(copy, mMaximumText);
    mText = std::move(copy);
    mCaret = tCaret{};
    mFirstVisibleLine = 0;
    mFirstVisibleChar = 0;
    mHScroll = 0;
    mDesiredX = -1;
    RecalculateAll();
    InvalidateSelfAndParents();
    mUndo.clear();
    mRedo.clear();
    if (notifyChange)
        notify(kNotifyChanged);
    return true;
}

uint32 cKWWinTextEdit::InsertText(const char* text, uint32 length, uint32 index) {
    if (text == nullptr || length == 0)
        return 0;
    index = character_start(index);
    std::string copy = clean(text, length);
    if (copy.empty())
        return 0;
    const uint64 room = mMaximumText > mText.size() ? uint64(mMaximumText) - mText.size() : 0;
    if (copy.size() > room)
        cut_to_limit(copy, uint32(room));
    if (copy.empty())
        return 0;
    const uint32 n = uint32(copy.size());
    uint32 line = 0, column = 0;
    GetLineAndColumnFromIndex(line, column, index);
    const int32 widestBefore = (mStyle & kHScrollBar) != 0 ? widest_line(line, line + 1) : 0;
    mText.insert(index, copy);
    // Positions at or after the insertion keep to their text.
    for (uint32* p : {&mCaret.index, &mCaret.anchor, &mCaret.end})
        if (*p >= index)
            *p += n;
    relayout_from(line, index, int64(n));
    if ((mStyle & kHScrollBar) != 0) {
        uint32 lastLine = 0;
        GetLineAndColumnFromIndex(lastLine, column, index + n);
        longest_line_after_edit(widestBefore, line, lastLine + 1);
    }
    update_caret_line_and_column();
    if (IsVisible()) {
        set_scroll_bar_values(true);
        PutInsertionPositionInView();
        test_scroll_bars();
    }
    InvalidateSelfAndParents();
    return n;
}

uint32 cKWWinTextEdit::InsertText(const char* text, uint32 length, uint32 line, uint32 column) {
    uint32 index = 0;
    GetIndexFromLineAndColumn(line, column, index);
    return InsertText(text, length, index);
}

bool cKWWinTextEdit::RemoveChar(uint32 index, bool backward, cIKWString* removed) {
    if (mText.empty())
        return false;
    // Past the end: the last character, from its first byte (a multi-byte one is never split).
    if (index >= mText.size())
        index = uint32(mText.size()) - previous_char_length(uint32(mText.size()));
    const uint32 n = backward ? char_length(index) : composed_length(index);
    const uint32 count = RemoveText(index, n, removed);
    if (GetLineCount() <= mLinesPerPage)
        mFirstVisibleLine = 0;
    return count > 0;
}

uint32 cKWWinTextEdit::RemoveText(uint32 index, uint32 count, cIKWString* removed) {
    if (index >= mText.size() || count == 0)
        return 0;
    count = std::min<uint32>(count, uint32(mText.size()) - index);
    if (removed != nullptr)
        removed->FromChar(mText.data() + index, count);
    uint32 line = 0, column = 0;
    GetLineAndColumnFromIndex(line, column, index);
    int32 widestBefore = 0;
    if ((mStyle & kHScrollBar) != 0) {
        uint32 lastLine = 0;
        GetLineAndColumnFromIndex(lastLine, column, index + count);
        widestBefore = widest_line(line, lastLine + 1);
    }
    mText.erase(index, count);
    for (uint32* p : {&mCaret.anchor, &mCaret.end}) {
        if (*p >= index + count)
            *p -= count;
        else if (*p > index)
            *p = index;
    }
    mCaret.index = index;
    relayout_from(line, index, -int64(count));
    if ((mStyle & kHScrollBar) != 0)
        longest_line_after_edit(widestBefore, line, line + 1);
    update_caret_line_and_column();
    set_scroll_bar_values(true);
    if (GetLineCount() > mFirstVisibleLine && GetLineCount() - mFirstVisibleLine < mLinesPerPage)
        mFirstVisibleLine = GetLineCount() > mLinesPerPage ? GetLineCount() - mLinesPerPage : 0;
    PutInsertionPositionInView();
    test_scroll_bars();
    InvalidateSelfAndParents();
    return count;
}

uint32 cKWWinTextEdit::RemoveText(uint32 line, uint32 column, uint32 count, cIKWString* removed) {
    uint32 index = 0;
    GetIndexFromLineAndColumn(line, column, index);
    return RemoveText(index, count, removed);
}

uint32 cKWWinTextEdit::RemoveText(uint32 line1, uint32 column1, uint32 line2, uint32 column2,
                                  cIKWString* removed) {
    uint32 first = 0, second = 0;
    GetIndexFromLineAndColumn(line1, column1, first);
    GetIndexFromLineAndColumn(line2, column2, second);
    if (second < first)
        std::swap(first, second);
    return RemoveText(first, second - first, removed);
}

// The widest line decides the horizontal bar and its range. An edit changes only the lines it
// touched, so they are measured as they are now against the widest; only when the widest line of
// all was among them and they came out narrower is every line measured again.
void cKWWinTextEdit::longest_line_after_edit(int32 widestBefore, uint32 firstLine, uint32 lastLine) {
    const int32 now = widest_line(firstLine, lastLine);
    if (widestBefore >= mLongestLine && now < widestBefore)
        mLongestLine = longest_line_width(false);
    else
        mLongestLine = std::max(mLongestLine, now);
}

uint32 cKWWinTextEdit::FindText(const char* text, uint32 length, uint32 start, bool forward) {
    if (text == nullptr)
        return kNoIndex;
    const std::string needle(text, length);
    const size_t at = forward ? mText.find(needle, start) : mText.rfind(needle, start);
    return at == std::string::npos || at >= mText.size() ? kNoIndex : uint32(at);
}

// ---- Typing and pasting ----

bool cKWWinTextEdit::remove_selection(std::string& removed, uint32& at) {
    if (!has_selection())
        return false;
    const uint32 lo = std::min(mCaret.anchor, mCaret.end);
    const uint32 hi = std::max(mCaret.anchor, mCaret.end);
    cJNString out;
    const uint32 n = RemoveText(lo, hi - lo, &out);
    removed.assign(out.Data(), out.Strlen());
    at = lo;
    mCaret.index = mCaret.anchor = mCaret.end = lo;
    update_caret_line_and_column();
    return n > 0;
}

void cKWWinTextEdit::InsertTextHighLevel(const char* text, uint32 length, bool pasted) {
    if (!pasted && (mStyle & kSingleLine) != 0 && length > 0 && text[0] == '\n') {
        collapse_selection();
        InvalidateSelfAndParents();
        return;
    }
    tUndoRecord record;
    record.before = mCaret;
    mLimitSounded = false;
    std::string removed;
    uint32 removedAt = mCaret.index;
    bool didRemove = remove_selection(removed, removedAt);
    if ((mStyle & kOverwrite) != 0 && !didRemove && mCaret.index < mText.size()) {
        cJNString next;
        removedAt = mCaret.index;
        if (RemoveChar(mCaret.index, false, &next)) {
            removed.assign(next.Data(), next.Strlen());
            didRemove = true;
        }
    }
    const uint32 start = mCaret.index;
    const uint32 inserted = InsertText(text, length, start);
    if (didRemove) {
        record.deleted = true;
        record.deletedIndex = removedAt;
        record.deletedText = removed;
    }
    if (inserted > 0) {
        record.inserted = true;
        record.insertedStart = start;
        record.insertedLength = inserted;
        add_undo(std::move(record));
    } else {
        if (!mLimitSounded)
            play(1);
        // What was removed for the insertion stays removed: its undo step is a deletion.
        if (didRemove)
            add_undo(std::move(record));
    }
    collapse_selection();
    mDesiredX = -1;
    PutInsertionPositionInView();
    if ((mStyle & kNotifyOnChange) != 0)
        notify(kNotifyChanged);
}

void cKWWinTextEdit::collapse_selection() {
    mCaret.anchor = mCaret.end = mCaret.index;
}

// ---- Undo ----

void cKWWinTextEdit::add_undo(tUndoRecord record) {
    if ((mStyle & kAllowUndo) == 0) {
        // A change made while undo is off is not recorded, so the steps before it would take the
        // text back to one that no longer leads to the present: they go with it.
        mUndo.clear();
        mRedo.clear();
        return;
    }
    if (mMaxUndoLevels > 0 && mUndo.size() >= mMaxUndoLevels) {
        const size_t drop = std::max<size_t>(mUndo.size() / 4, 1);
        mUndo.erase(mUndo.begin(), mUndo.begin() + std::ptrdiff_t(drop));
    }
    mUndo.push_back(std::move(record));
    mRedo.clear();
}

bool cKWWinTextEdit::apply_undo(std::vector<tUndoRecord>& from, std::vector<tUndoRecord>& to) {
    if ((mStyle & kAllowUndo) == 0 || from.empty())
        return false;
    tUndoRecord r = std::move(from.back());
    from.pop_back();
    if (r.inserted && uint64(r.insertedStart) + r.insertedLength > mText.size())
        return false; // a record that no longer fits the text is dropped
    tUndoRecord inverse;
    inverse.before = mCaret;
    if (r.deleted) {
        inverse.inserted = true;
        inverse.insertedStart = r.deletedIndex;
        inverse.insertedLength = uint32(r.deletedText.size());
    }
    if (r.inserted) {
        inverse.deleted = true;
        inverse.deletedIndex = r.insertedStart;
        inverse.deletedText = mText.substr(r.insertedStart, r.insertedLength);
        mText.erase(r.insertedStart, r.insertedLength);
    }
    if (r.deleted)
        mText.insert(std::min<size_t>(r.deletedIndex, mText.size()), r.deletedText);
    // A step that put back what it took out (a character typed over itself) changes nothing.
    const std::string& taken = inverse.deletedText;
    const bool changed = taken != r.deletedText || (!taken.empty() && r.deletedIndex != r.insertedStart);
    to.push_back(std::move(inverse));
    mCaret = r.before;
    const uint32 length = uint32(mText.size());
    mCaret.index = std::min(mCaret.index, length);
    mCaret.anchor = std::min(mCaret.anchor, length);
    mCaret.end = std::min(mCaret.end, length);
    RecalculateAll();
    update_caret_line_and_column();
    PutInsertionPositionInView();
    InvalidateSelfAndParents();
    // The owner hears of the text an undo or redo leaves as it hears of typing.
    if (changed && (mStyle & kNotifyOnChange) != 0)
        notify(kNotifyChanged);
    return true;
}

bool cKWWinTextEdit::Undo() {
    return apply_undo(mUndo, mRedo);
}

bool cKWWinTextEdit::Redo() {
    return apply_undo(mRedo, mUndo);
}

// ---- Caret and selection ----

void cKWWinTextEdit::update_caret_line_and_column() {
    mCaret.index = std::min<uint32>(mCaret.index, uint32(mText.size()));
    GetLineAndColumnFromIndex(mCaret.line, mCaret.column, mCaret.index);
}

bool cKWWinTextEdit::SetInsertionIndex(uint32 index) {
    mCaret.index = character_start(index);
    collapse_selection();
    update_caret_line_and_column();
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinTextEdit::GetInsertionLineAndColumn(uint32& line, uint32& column) {
    line = mCaret.line;
    column = mCaret.column;
    return true;
}

bool cKWWinTextEdit::SetInsertionLineAndColumn(uint32 line, uint32 column) {
    if (mLineStarts.empty()) {
        mCaret.line = mCaret.column = mCaret.index = 0;
        return true;
    }
    line = std::min<uint32>(line, GetLineCount() - 1);
    column = std::min(column, GetCharacterCountOfLine(line));
    mCaret.line = line;
    mCaret.index = character_start(mLineStarts[line] + column, mLineStarts[line]);
    mCaret.column = mCaret.index - mLineStarts[line];
    return true;
}

void cKWWinTextEdit::IncrementInsertionPosition(int32 characters) {
    uint32 at = mCaret.index;
    for (; characters > 0 && at < mText.size(); --characters)
        at += char_length(at);
    for (; characters < 0 && at > 0; ++characters)
        at -= previous_char_length(at);
    mCaret.index = at;
    update_caret_line_and_column();
}

void cKWWinTextEdit::IncrementInsertionPositionByComposedCharacter(int32 characters) {
    uint32 at = mCaret.index;
    for (; characters > 0 && at < mText.size(); --characters)
        at += composed_length(at);
    for (; characters < 0 && at > 0; ++characters)
        at -= previous_composed_length(at);
    mCaret.index = at;
    update_caret_line_and_column();
}

namespace {

bool IsSeparator(char c) {
    return c == ' ' || c == '\n';
}

} // namespace

void cKWWinTextEdit::IncrementInsertionPositionByWord(int32 words) {
    const uint32 length = uint32(mText.size());
    uint32 at = mCaret.index;
    for (; words > 0; --words) {
        uint32 p = at;
        while (p + 1 < length && !(IsSeparator(mText[p]) && !IsSeparator(mText[p + 1])))
            ++p;
        at = p + 1 < length ? p + 1 : length;
    }
    for (; words < 0; ++words) {
        uint32 p = at;
        while (p > 0) {
            --p;
            if (p > 0 && IsSeparator(mText[p - 1]) && !IsSeparator(mText[p]))
                break;
        }
        at = p;
    }
    mCaret.index = at;
    update_caret_line_and_column();
}

bool cKWWinTextEdit::GetSelection(uint32& anchor, uint32& end) {
    anchor = mCaret.anchor;
    end = mCaret.end;
    return true;
}

bool cKWWinTextEdit::SetSelection(uint32 anchor, uint32 end) {
    const uint32 length = uint32(mText.size());
    mCaret.anchor = character_start(std::min(anchor, length));
    mCaret.end = mCaret.index = character_start(std::min(end, length));
    update_caret_line_and_column();
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinTextEdit::SelectCurrentWord() {
    if (mText.empty())
        return false;
    const uint32 length = uint32(mText.size());
    uint32 at = mCaret.index;
    const bool onSeparator = at < length && IsSeparator(mText[at]);
    const bool afterSeparator = at == 0 || IsSeparator(mText[at - 1]);
    if (!onSeparator || !afterSeparator) {
        if (onSeparator && at > 0)
            --at;
        uint32 lo = at;
        while (lo > 0 && !IsSeparator(mText[lo - 1]))
            --lo;
        uint32 hi = at;
        while (hi < length && !IsSeparator(mText[hi]))
            ++hi;
        mCaret.anchor = lo;
        mCaret.end = mCaret.index = hi;
        update_caret_line_and_column();
    }
    PutInsertionPositionInView();
    return true;
}

bool cKWWinTextEdit::SetInsertMode(bool insert) {
    return SetFlags(insert ? (mStyle & ~uint32(kOverwrite)) : (mStyle | kOverwrite));
}

// ---- Flags ----

bool cKWWinTextEdit::SetFlag(uint32 flag) {
    if ((mStyle | flag) != mStyle)
        SetFlags(mStyle | flag);
    return true;
}

bool cKWWinTextEdit::ClearFlag(uint32 flag) {
    if ((mStyle & ~flag) != mStyle)
        SetFlags(mStyle & ~flag);
    return true;
}

bool cKWWinTextEdit::SetFlags(uint32 flags) {
    if ((flags & kPasswordMode) != 0)
        flags |= kSingleLine;
    if ((flags & kSingleLine) != 0)
        flags &= ~uint32(kWrapped | kHScrollBar);
    if ((flags & kWrapped) != 0)
        flags &= ~uint32(kHScrollBar);
    if (flags == mStyle)
        return true;
    const uint32 changed = flags ^ mStyle;
    mStyle = flags;
    if (!GetFlag(kWinFlagInit))
        return true;
    if ((changed & (kEditable | kCaretVisible)) != 0)
        start_or_stop_caret_timer();
    if ((changed & (kEditable | kWrapped | kVScrollBar | kHScrollBar | kSingleLine)) != 0) {
        RecalculateAll();
        InvalidateSelfAndParents();
        cIKWCursor* cursor = (mStyle & kEditable) != 0
                                 ? nKWWinHost::GetCursor(GetCursorManager(), nKWWinHost::kTextCursorID)
                                 : nullptr;
        SetCursor(cursor, false);
    }
    return true;
}

uint32 cKWWinTextEdit::SetFlag(uint32 flag, bool on) {
    const uint32 result = cKWWin::SetFlag(flag, on);
    if ((flag & kWinFlagVisible) != 0)
        start_or_stop_caret_timer();
    return result;
}

void cKWWinTextEdit::start_or_stop_caret_timer() {
    const bool wanted = GetFlag(kWinFlagInit) && IsVisible() && (mStyle & kEditable) != 0 &&
                        (mStyle & kCaretVisible) != 0;
    if (wanted && !mCaretTimer.IsRunning())
        mCaretTimer.StartPeriodic(std::max<uint32>(mCaretPeriod / 2, 1), nullptr);
    else if (!wanted && mCaretTimer.IsRunning())
        mCaretTimer.Stop();
}

bool cKWWinTextEdit::SetCaretPeriod(uint32 ms) {
    mCaretPeriod = std::clamp<uint32>(ms, 250, 10000);
    if (GetFlag(kWinFlagInit) && (mStyle & kCaretVisible) != 0) {
        mCaretTimer.Stop();
        start_or_stop_caret_timer();
    }
    return true;
}

void cKWWinTextEdit::caret_timer_fired(void* edit) {
    auto* self = static_cast<cKWWinTextEdit*>(edit);
    self->PostMsg(self, kCaretBlink, 0, 0, 0);
}

void cKWWinTextEdit::scroll_timer_fired(void* edit) {
    auto* self = static_cast<cKWWinTextEdit*>(edit);
    self->PostMsg(self, kDragScroll, 0, 0, 0);
}

// ---- Look ----

bool cKWWinTextEdit::SetFont(cIKWFont* font) {
    nKWControls::ExchangeRef(mpFont, font);
    if (GetFlag(kWinFlagInit)) {
        RecalculateAll();
        InvalidateSelfAndParents();
    }
    return true;
}

bool cKWWinTextEdit::SetFontStyle(uint32 style) {
    mFontStyle = style;
    if (GetFlag(kWinFlagInit))
        if (cIKWWinCtrlMgr* wcm = JN::WCM())
            SetFont(wcm->SystemFont(style != 0 ? style : kEditSystemFont));
    return true;
}

bool cKWWinTextEdit::SetFontColor(uint32 index, uint32 color) {
    if (index > 5)
        return false;
    mColors[index] = ConvertNativeToPackedRGB(color);
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinTextEdit::GetFontColor(uint32 index, uint32& color) {
    // A background never given (or cleared) draws none: it has no colour to answer, and answering
    // its black would have a copy of this edit (a written UI script) draw its text on black.
    if (index > 5 || IsUnsetColor(mColors[index]))
        return false;
    color = ConvertPackedRGBToNative(mColors[index]);
    return true;
}

bool cKWWinTextEdit::SetColor(ColorIndex index, uint32 packed) {
    if (index > 5)
        return false;
    mColors[index] = packed;
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinTextEdit::GetColor(ColorIndex index, uint32& packed) {
    if (index > 5)
        return false;
    packed = mColors[index];
    return true;
}

bool cKWWinTextEdit::ClearFontColor(uint32 index) {
    if (index > 5)
        return false;
    mColors[index] = index == 0 || index == 2 ? 0xff000000u : index == 4 ? 0xffffffffu : kUnsetColor;
    return true;
}

bool cKWWinTextEdit::SetCaretColor(uint32 color) {
    mCaretColor = ConvertNativeToPackedRGB(color);
    return true;
}

bool cKWWinTextEdit::SetHighlightFillColor(uint32 color) {
    mHighlightFill = ConvertNativeToPackedRGB(color);
    return true;
}

bool cKWWinTextEdit::SetOutlineUse(bool use, uint32 color) {
    mOutlineColor = ConvertNativeToPackedRGB(color);
    if (use)
        SetFlag(kOutline);
    else
        ClearFlag(kOutline);
    return true;
}

void cKWWinTextEdit::SetFillColor(uint32 native) {
    cKWWin::SetFillColor(native);
    if ((mStyle & kOpaque) != 0)
        InvalidateSelfAndParents();
}

bool cKWWinTextEdit::SetFillColor(cJNColor color) {
    const bool done = cKWWin::SetFillColor(color);
    if ((mStyle & kOpaque) != 0)
        InvalidateSelfAndParents();
    return done;
}

bool cKWWinTextEdit::SetBackgroundImage(cIKWBuffer* image, bool edge) {
    const bool changed = image != mpBackground || edge != mBackgroundEdge;
    nKWControls::ExchangeRef(mpBackground, image);
    mBackgroundEdge = edge;
    if (changed)
        InvalidateSelfAndParents();
    return true;
}

bool cKWWinTextEdit::SetScrollBarImageVertical(cIKWBuffer* image, const cJNRect& rect) {
    nKWControls::ExchangeRef(mpVBarImage, image);
    mVBarRect = rect;
    if (mpVBar != nullptr && image != nullptr) {
        cJNRect area = rect;
        if (area.right <= area.left || area.bottom <= area.top)
            image->GetBufferArea(area);
        mpVBar->ImageSetup(area, image, 0);
    }
    return true;
}

bool cKWWinTextEdit::SetScrollBarImageHorizontal(cIKWBuffer* image, const cJNRect& rect) {
    nKWControls::ExchangeRef(mpHBarImage, image);
    mHBarRect = rect;
    if (mpHBar != nullptr && image != nullptr) {
        cJNRect area = rect;
        if (area.right <= area.left || area.bottom <= area.top)
            image->GetBufferArea(area);
        mpHBar->ImageSetup(area, image, 0);
    }
    return true;
}

bool cKWWinTextEdit::SetTextGutterX(int32 gutter) {
    if (gutter == mGutterX)
        return true;
    mGutterX = gutter;
    if (GetFlag(kWinFlagInit)) {
        RecalculateAll();
        InvalidateSelfAndParents();
    }
    return true;
}

bool cKWWinTextEdit::SetTextGutterY(int32 gutter) {
    if (gutter == mGutterY)
        return true;
    mGutterY = gutter;
    if (GetFlag(kWinFlagInit))
        InvalidateSelfAndParents();
    return true;
}

// ---- Life cycle ----

bool cKWWinTextEdit::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    if (!cKWWin::Init())
        return false;
    if (mpFont == nullptr)
        if (cIKWWinCtrlMgr* wcm = JN::WCM())
            SetFont(wcm->SystemFont(mFontStyle != 0 ? mFontStyle : kEditSystemFont));
    mLineStarts.reserve(16);
    if ((mStyle & kEditable) != 0)
        SetCursor(nKWWinHost::GetCursor(GetCursorManager(), nKWWinHost::kTextCursorID), false);
    start_or_stop_caret_timer();
    mCodePage = GetCurrentFrameworkCodePage();
    if (mpClipboard == nullptr) {
        void* clipboard = nullptr;
        if (cIKWFrameWork* fw = JNGetFramework())
            if (fw->GetSystemService(kKWClipboardManagerServiceID, kIKWClipboardManagerIID, &clipboard))
                mpClipboard = static_cast<cIKWClipboardManager*>(clipboard);
    }
    RecalculateAll();
    return true;
}

bool cKWWinTextEdit::Shutdown() {
    nKWControls::DropRef(mpFont);
    mCaretTimer.Stop();
    mScrollTimer.Stop();
    if (mpVBar != nullptr) {
        mpVBar->Release();
        mpVBar = nullptr;
    }
    if (mpHBar != nullptr) {
        mpHBar->Release();
        mpHBar = nullptr;
    }
    nKWControls::DropRef(mpVBarImage);
    nKWControls::DropRef(mpHBarImage);
    if (mpClipboard != nullptr) {
        mpClipboard->Release();
        mpClipboard = nullptr;
    }
    return cKWWin::Shutdown();
}
