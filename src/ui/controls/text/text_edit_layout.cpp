// The text edit's lines, positions, scrolling, scroll bars and painting.
#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/core/jn_service_accessors.h"
#include "gfx2d/blit/frame_blits.h"
#include "gfx2d/buffer/saturate.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ground/auto_ref_count.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/text/text_edit.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/text/jn_encoding.h"

namespace {

// The process-wide guard that keeps adding or removing a bar (which lays everything out again)
// from testing for bars once more.
int32 gScrollBarNesting = 0;

} // namespace

// ---- Lines ----

uint32 cKWWinTextEdit::line_length_at(uint32 start) {
    const uint32 rest = uint32(mText.size()) - start;
    if ((mStyle & kSingleLine) != 0 || mVisibleWidth <= 0)
        return rest;
    const char* p = mText.data() + start;
    const void* newline = std::memchr(p, '\n', rest);
    const uint32 segment = newline != nullptr ? uint32(static_cast<const char*>(newline) - p) + 1 : rest;
    if ((mStyle & kWrapped) == 0 || mpFont == nullptr)
        return segment;
    int32 used = 0;
    uint32 fits = mpFont->CalculateWordsToFitInWidth(p, segment, uint32(mVisibleWidth), &used,
                                                     cIKWFont::kWrapCharacters);
    if (fits == 0)
        fits = std::max<uint32>(GetCharLength(p, segment, mCodePage), 1);
    // A line that ends right before its newline takes the newline too.
    if (fits + 1 == segment && p[fits] == '\n')
        ++fits;
    return std::min(fits, segment);
}

void cKWWinTextEdit::relayout_from(uint32 line, uint32 changeAt, int64 delta) {
    if (!GetFlag(kWinFlagInit))
        return;
    if (mText.empty()) {
        mLineStarts.clear();
        mCaret.line = mCaret.column = mCaret.index = 0;
        return;
    }
    const std::vector<uint32> old = std::move(mLineStarts);
    if (line >= old.size())
        line = 0;
    // From the line before the change, or before that when the change's line goes on a word that
    // began on the line above: a word longer than a line is broken between characters, and a change
    // that leaves it short enough lets it move up after the line before its first. A word begun
    // further up holds a whole line before the change, stays too long, and keeps its breaks. The
    // text before the change is the old text, so the old line starts still say where it breaks.
    const auto midWord = [&](uint32 at) {
        if (at >= old.size() || old[at] == 0)
            return false;
        const char before = mText[old[at] - 1];
        return before != ' ' && before != '\t' && before != '\n';
    };
    if (line >= 2 && midWord(line) && !midWord(line - 1))
        line -= 2;
    else if (line > 0)
        --line;
    mLineStarts.assign(old.begin(), old.begin() + line);
    uint32 start = line < old.size() ? old[line] : 0;
    const uint32 length = uint32(mText.size());
    // Old line starts at or after the end of the change (in the old text) start the same lines in
    // the new one, moved by the change: once a new line starts at one of them, the rest of the old
    // layout holds again.
    const bool incremental = delta != 0 && changeAt != kNoIndex;
    const uint64 oldEnd = uint64(changeAt) + uint64(delta < 0 ? -delta : 0);
    const uint64 newEnd = uint64(changeAt) + uint64(delta > 0 ? delta : 0);
    auto firstAfter = std::lower_bound(old.begin(), old.end(), uint32(std::min<uint64>(oldEnd, UINT32_MAX)));
    for (;;) {
        mLineStarts.push_back(start);
        const uint32 n = line_length_at(start);
        start += std::max<uint32>(n, 1);
        if (start >= length)
            break;
        if (incremental && start >= newEnd) {
            while (firstAfter != old.end() && int64(*firstAfter) + delta < int64(start))
                ++firstAfter;
            if (firstAfter != old.end() && int64(*firstAfter) + delta == int64(start)) {
                for (auto it = firstAfter; it != old.end(); ++it)
                    mLineStarts.push_back(uint32(int64(*it) + delta));
                return;
            }
        }
    }
    if (start == length && mText.back() == '\n')
        mLineStarts.push_back(length);
}

uint32 cKWWinTextEdit::GetCharacterCountOfLine(uint32 line) {
    if (line >= mLineStarts.size())
        return 0;
    const uint32 next = line + 1 < mLineStarts.size() ? mLineStarts[line + 1] : uint32(mText.size());
    return next - mLineStarts[line];
}

int32 cKWWinTextEdit::width_of(uint32 start, uint32 length) {
    if (mpFont == nullptr || length == 0)
        return 0;
    const std::string& shown = shown_text();
    if (&shown != &mText) {
        // Password mode: the same number of mask characters.
        const uint32 skip = GetGlyphCountFromString(mText.data(), start, mCodePage);
        const uint32 count = GetGlyphCountFromString(mText.data() + start, length, mCodePage);
        return mpFont->GetStringWidth(shown.data() + skip, count);
    }
    return mpFont->GetStringWidth(mText.data() + start, length);
}

const std::string& cKWWinTextEdit::shown_text() {
    if ((mStyle & kPasswordMode) == 0)
        return mText;
    const uint32 count = GetGlyphCountFromString(mText.data(), uint32(mText.size()), mCodePage);
    mMasked.assign(count, mMaskCharacter);
    return mMasked;
}

int32 cKWWinTextEdit::horizontal_scroll_pixels() {
    if ((mStyle & kSingleLine) != 0)
        return width_of(0, std::min<uint32>(mFirstVisibleChar, uint32(mText.size())));
    return mHScroll;
}

int32 cKWWinTextEdit::longest_line_width(bool visibleOnly) {
    const uint32 first = visibleOnly ? mFirstVisibleLine : 0;
    const uint32 last = visibleOnly ? std::min<uint32>(GetLineCount(), first + mLinesPerPage) : GetLineCount();
    return widest_line(first, last);
}

int32 cKWWinTextEdit::widest_line(uint32 first, uint32 last) {
    int32 widest = 0;
    last = std::min<uint32>(last, GetLineCount());
    for (uint32 line = first; line < last; ++line) {
        uint32 n = GetCharacterCountOfLine(line);
        if (n > 0 && mText[mLineStarts[line] + n - 1] == '\n')
            --n;
        widest = std::max(widest, width_of(mLineStarts[line], n));
    }
    return widest;
}

void cKWWinTextEdit::RecalculateAll() {
    if (!GetFlag(kWinFlagInit))
        return;
    mLineHeight = mpFont != nullptr ? std::max(mpFont->GetLineHeight(), 1) : 16;
    const int32 hbar = mpHBar != nullptr ? mpHBar->AsIKWWin()->GetH() : 0;
    const int32 vbar = mpVBar != nullptr ? mpVBar->AsIKWWin()->GetW() : 0;
    // Gutters come from scripts and may lie anywhere in the 32-bit range.
    mVisibleHeight = gfx2d::Saturate32(std::max<int64>(int64(GetH()) - 2 * int64(mGutterY) - hbar, 0));
    mLinesPerPage = uint32(mVisibleHeight / mLineHeight);
    if (mLinesPerPage == 0 && mVisibleHeight > 0)
        mLinesPerPage = 1;
    mVisibleWidth = gfx2d::Saturate32(std::max<int64>(int64(GetW()) - 2 * int64(mGutterX) - vbar, 0));
    mLineStarts.clear();
    relayout_from(0, kNoIndex, 0);
    mLongestLine = (mStyle & kHScrollBar) != 0 ? longest_line_width(false) : 0;
    set_scroll_bar_values(true);
    const uint32 length = uint32(mText.size());
    mCaret.index = std::min(mCaret.index, length);
    mCaret.end = std::min(mCaret.end, length);
    mCaret.anchor = std::min(mCaret.anchor, length);
    update_caret_line_and_column();
    if (mFirstVisibleLine >= GetLineCount())
        mFirstVisibleLine = GetLineCount() > 0 ? GetLineCount() - 1 : 0;
    test_scroll_bars();
}

// ---- Positions ----

bool cKWWinTextEdit::GetTextArea(cJNRect& area) {
    area = cJNRect(mGutterX, mGutterY, gfx2d::Saturate32(int64(mGutterX) + mVisibleWidth),
                   gfx2d::Saturate32(int64(mGutterY) + mVisibleHeight));
    return true;
}

bool cKWWinTextEdit::GetPositionFromLineAndColumn(uint32 line, uint32 column, int32& x, int32& y) {
    const int32 scroll = horizontal_scroll_pixels();
    if (mLineStarts.empty()) {
        x = gfx2d::Saturate32(int64(mGutterX) - scroll);
        y = mGutterY;
        return true;
    }
    line = std::min<uint32>(line, GetLineCount() - 1);
    column = std::min<uint32>(column, uint32(mText.size()) - mLineStarts[line]);
    x = gfx2d::Saturate32(int64(mGutterX) + width_of(mLineStarts[line], column) - scroll);
    y = gfx2d::Saturate32(int64(mGutterY) + (int64(line) - int64(mFirstVisibleLine)) * mLineHeight);
    return true;
}

// The column of `line` under pixel `px` of the line: with `nearest` the nearer character boundary
// (mouse placement), else the boundary before the character under px. Binary search over the
// line's character boundaries, each measured as a whole prefix.
uint32 cKWWinTextEdit::column_at(uint32 line, int32 px, bool nearest) {
    const uint32 start = mLineStarts[line];
    const uint32 count = GetCharacterCountOfLine(line);
    std::vector<uint32> bounds{0};
    for (uint32 c = 0; c < count;) {
        c += std::max<uint32>(char_length(start + c), 1);
        bounds.push_back(std::min(c, count));
    }
    // The first boundary whose prefix is wider than px.
    size_t lo = 0, hi = bounds.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (width_of(start, bounds[mid]) > px)
            hi = mid;
        else
            lo = mid + 1;
    }
    if (lo >= bounds.size())
        return count;
    if (!nearest)
        return lo > 0 ? bounds[lo - 1] : 0;
    if (lo == 0)
        return 0;
    const int32 previous = width_of(start, bounds[lo - 1]);
    const int32 width = width_of(start, bounds[lo]);
    if ((px - previous - 1) < (width - px))
        return bounds[lo - 1];
    // Characters of no width after the boundary (an accent written as a character of its own, a
    // joiner) stand on the character before it: the caret goes after them, not between.
    while (lo + 1 < bounds.size() && width_of(start, bounds[lo + 1]) == width)
        ++lo;
    return bounds[lo];
}

bool cKWWinTextEdit::GetLineAndColumnFromPosition(uint32& line, uint32& column, int32 x, int32 y) {
    if (y < 0)
        x = y = 0;
    if (x < 0)
        x = 0;
    if (mLineStarts.empty() || mText.empty()) {
        line = column = 0;
        return true;
    }
    const int32 px = gfx2d::Saturate32(int64(x) - mGutterX + horizontal_scroll_pixels());
    // The lines are drawn from the vertical gutter down: a point in the gutter above the first one
    // lies on it, and the line under any other point is the one drawn there.
    const int64 row = std::max<int64>(int64(y) - mGutterY, 0) / std::max(mLineHeight, 1);
    line = uint32(std::min<int64>(int64(mFirstVisibleLine) + row, int64(GetLineCount()) - 1));
    column = column_at(line, px, true);
    return true;
}

bool cKWWinTextEdit::GetColumnFromPosition(uint32 line, uint32& column, int32 x) {
    const int32 px = gfx2d::Saturate32(int64(x) - mGutterX + horizontal_scroll_pixels());
    if (px < 1 || mLineStarts.empty()) {
        column = 0;
        return true;
    }
    line = std::min<uint32>(line, GetLineCount() - 1);
    column = column_at(line, px, false);
    return true;
}

bool cKWWinTextEdit::GetIndexFromPosition(uint32& index, int32 x, int32 y) {
    uint32 line = 0, column = 0;
    GetLineAndColumnFromPosition(line, column, x, y);
    index = mText.empty() ? 0 : mLineStarts[line] + column;
    return true;
}

bool cKWWinTextEdit::GetLineAndColumnFromIndex(uint32& line, uint32& column, uint32 index) {
    if (mLineStarts.empty() || mText.empty() || index == 0) {
        line = column = 0;
        return true;
    }
    auto it = std::upper_bound(mLineStarts.begin(), mLineStarts.end(), index);
    line = uint32(it - mLineStarts.begin()) - 1;
    column = index - mLineStarts[line];
    return true;
}

bool cKWWinTextEdit::GetIndexFromLineAndColumn(uint32 line, uint32 column, uint32& index) {
    if (mLineStarts.empty() || mText.empty()) {
        index = 0;
        return false;
    }
    line = std::min<uint32>(line, GetLineCount() - 1);
    const uint64 at = uint64(mLineStarts[line]) + column;
    if (at > mText.size()) {
        index = uint32(mText.size());
        return false;
    }
    index = uint32(at);
    return true;
}

// ---- Scrolling ----

bool cKWWinTextEdit::ScrollLineUp() {
    if (mFirstVisibleLine == 0)
        return false;
    --mFirstVisibleLine;
    set_scroll_bar_values(false);
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinTextEdit::ScrollLineDown() {
    if (int64(GetLineCount()) - mFirstVisibleLine - mLinesPerPage < 1)
        return false;
    ++mFirstVisibleLine;
    set_scroll_bar_values(false);
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinTextEdit::ScrollPageUp() {
    if (mFirstVisibleLine == 0)
        return false;
    mFirstVisibleLine = mFirstVisibleLine > mLinesPerPage ? mFirstVisibleLine - mLinesPerPage : 0;
    set_scroll_bar_values(false);
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinTextEdit::ScrollPageDown() {
    const int64 lines = GetLineCount();
    if (lines - mFirstVisibleLine - mLinesPerPage < 1)
        return false;
    if (int64(mFirstVisibleLine) < lines - mLinesPerPage)
        mFirstVisibleLine = uint32(std::min<int64>(mFirstVisibleLine + mLinesPerPage, lines - mLinesPerPage));
    else
        mFirstVisibleLine = uint32(lines - 1);
    set_scroll_bar_values(false);
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinTextEdit::ScrollToStart() {
    if (mFirstVisibleLine == 0 && mFirstVisibleChar == 0 && mHScroll == 0)
        return false;
    mFirstVisibleLine = mFirstVisibleChar = 0;
    mHScroll = 0;
    set_scroll_bar_values(false);
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinTextEdit::ScrollToEnd() {
    const int64 lines = GetLineCount();
    if (lines - mFirstVisibleLine - mLinesPerPage < 1)
        return false;
    mFirstVisibleLine = uint32(lines - mLinesPerPage);
    mFirstVisibleChar = 0;
    mHScroll = 0;
    set_scroll_bar_values(false);
    InvalidateSelfAndParents();
    return true;
}

void cKWWinTextEdit::ScrollLeft() {
    if ((mStyle & kSingleLine) != 0) {
        if (mFirstVisibleChar > 0)
            mFirstVisibleChar -= previous_char_length(mFirstVisibleChar);
    } else {
        if (mpHBar == nullptr && (mStyle & kWrapped) != 0)
            return;
        mHScroll = std::max(mHScroll - mLineHeight, 0);
    }
    set_scroll_bar_values(false);
    InvalidateSelfAndParents();
}

void cKWWinTextEdit::ScrollRight() {
    if ((mStyle & kSingleLine) != 0) {
        if (mFirstVisibleChar < mText.size())
            mFirstVisibleChar += char_length(mFirstVisibleChar);
    } else {
        if (mpHBar == nullptr && (mStyle & kWrapped) != 0)
            return;
        if (mHScroll <= mVisibleWidth)
            mHScroll += mLineHeight;
        mHScroll = std::min(mHScroll, mVisibleWidth);
    }
    set_scroll_bar_values(false);
    InvalidateSelfAndParents();
}

void cKWWinTextEdit::PutInsertionPositionInView() {
    bool changed = false;
    if (mCaret.line < mFirstVisibleLine) {
        mFirstVisibleLine = mCaret.line;
        changed = true;
    } else if (mLinesPerPage > 0 && mCaret.line >= mFirstVisibleLine + mLinesPerPage) {
        mFirstVisibleLine = mCaret.line - mLinesPerPage + 1;
        changed = true;
    }
    if ((mStyle & kSingleLine) != 0) {
        if (mFirstVisibleChar <= mCaret.column) {
            const int32 caretWidth = width_of(0, mCaret.column);
            if (caretWidth - horizontal_scroll_pixels() > mVisibleWidth) {
                // The first visible character steps forward a character at a time until the caret
                // stands in the left three quarters (or the text ends). The text before the caret
                // only grows as the step goes on, so the stop is found by halving over the
                // character starts: each try measures once, instead of once a step.
                std::vector<uint32> starts;
                for (uint32 at = mFirstVisibleChar; at < mText.size(); at += char_length(at))
                    starts.push_back(at);
                size_t lo = 0, hi = starts.size();
                while (lo < hi) {
                    const size_t mid = lo + (hi - lo) / 2;
                    if (caretWidth - width_of(0, starts[mid]) >= mVisibleWidth * 3 / 4)
                        lo = mid + 1;
                    else
                        hi = mid;
                }
                mFirstVisibleChar = lo < starts.size() ? starts[lo] : uint32(mText.size());
                changed = true;
            }
        } else {
            mFirstVisibleChar = mCaret.column;
            changed = true;
        }
    } else if (!((mStyle & kWrapped) != 0 && mpHBar == nullptr) && !mLineStarts.empty()) {
        const int32 x = width_of(mLineStarts[mCaret.line], mCaret.column) - mHScroll;
        if (x >= mVisibleWidth) {
            mHScroll += x - mVisibleWidth;
            changed = true;
        } else if (x < 0) {
            mHScroll += x;
            changed = true;
        }
    }
    if (changed) {
        set_scroll_bar_values(false);
        InvalidateSelfAndParents();
    }
}

bool cKWWinTextEdit::ResizeWindowForExactLineHeights() {
    const int64 inner = int64(GetH()) - 2 * int64(mGutterY);
    const int64 n = std::max<int64>(inner / std::max(mLineHeight, 1), 1);
    if (n * mLineHeight != inner)
        SetH(gfx2d::Saturate32(n * mLineHeight + 2 * int64(mGutterY)));
    set_scroll_bar_sizes();
    set_scroll_bar_values(true);
    InvalidateSelfAndParents();
    return true;
}

// ---- Scroll bars ----

void cKWWinTextEdit::test_scroll_bars() {
    if (gScrollBarNesting > 0 || !GetFlag(kWinFlagInit))
        return;
    ++gScrollBarNesting;
    // Each bar takes room from the other's direction: a horizontal bar added after the vertical one
    // was found unneeded can leave more lines than fit, and one removed can leave a vertical bar
    // with nothing to scroll. The two are decided again until neither changes; each bar's need
    // only grows with the other's presence, so two passes settle it and the third finds nothing.
    for (int pass = 0; pass < 3; ++pass) {
        const cIKWWinScrollbarControl* vertical = mpVBar;
        const cIKWWinScrollbarControl* horizontal = mpHBar;
        if ((mStyle & kVScrollBar) != 0) {
            const bool needed = mVisibleWidth > 0 && mVisibleHeight > 0 && GetLineCount() > mLinesPerPage;
            if (needed && mpVBar == nullptr)
                add_scroll_bar(true);
            else if (!needed && mpVBar != nullptr)
                remove_scroll_bar(true);
        } else if (mpVBar != nullptr) {
            remove_scroll_bar(true);
        }
        if ((mStyle & kHScrollBar) != 0 && (mStyle & kWrapped) == 0) {
            const bool needed = mVisibleWidth > 0 && mVisibleHeight > 0 && mLongestLine > mVisibleWidth;
            if (needed && mpHBar == nullptr)
                add_scroll_bar(false);
            else if (!needed && mpHBar != nullptr)
                remove_scroll_bar(false);
        } else if (mpHBar != nullptr) {
            remove_scroll_bar(false);
        }
        if (mpVBar == vertical && mpHBar == horizontal)
            break;
    }
    --gScrollBarNesting;
}

bool cKWWinTextEdit::add_scroll_bar(bool vertical) {
    cIKWWinCtrlMgr* wcm = JN::WCM();
    cIKWWinScrollbar* made = wcm != nullptr ? wcm->CreateScrollbar(vertical ? 0 : 1, vertical ? 2 : 1, 0, 100, 0)
                                            : nullptr;
    cIKWWinScrollbarControl* bar = nullptr;
    if (made != nullptr) {
        void* face = nullptr;
        if (made->QueryInterface(nKWControlIDs::kIScrollbar, &face))
            bar = static_cast<cIKWWinScrollbarControl*>(face);
        made->Release();
    }
    if (bar == nullptr) {
        mStyle &= ~uint32(vertical ? kVScrollBar : kHScrollBar);
        return false;
    }
    cIKWBuffer* image = vertical ? mpVBarImage : mpHBarImage;
    if (image != nullptr) {
        cJNRect area = vertical ? mVBarRect : mHBarRect;
        if (area.right <= area.left || area.bottom <= area.top)
            image->GetBufferArea(area);
        bar->ImageSetup(area, image, 0);
    } else if (vertical) {
        // An unskinned bar would keep the slider's 32 x 96; it gets the list box's 16.
        bar->AsIKWWin()->SetW(16);
    } else {
        bar->AsIKWWin()->SetH(16);
    }
    if (!ChildAdd(bar->AsIKWWin())) {
        bar->Release();
        mStyle &= ~uint32(vertical ? kVScrollBar : kHScrollBar);
        return false;
    }
    (vertical ? mpVBar : mpHBar) = bar;
    RecalculateAll();
    set_scroll_bar_sizes();
    set_scroll_bar_values(true);
    return true;
}

void cKWWinTextEdit::remove_scroll_bar(bool vertical) {
    cIKWWinScrollbarControl*& bar = vertical ? mpVBar : mpHBar;
    if (bar == nullptr)
        return;
    cIKWWinScrollbarControl* gone = bar;
    bar = nullptr;
    ChildDelete(gone->AsIKWWin());
    gone->Release();
    RecalculateAll();
}

void cKWWinTextEdit::set_scroll_bar_sizes() {
    const int32 w = GetW(), h = GetH();
    const int32 vw = mpVBar != nullptr ? mpVBar->AsIKWWin()->GetW() : 0;
    const int32 hh = mpHBar != nullptr ? mpHBar->AsIKWWin()->GetH() : 0;
    if (mpHBar != nullptr)
        mpHBar->AsIKWWin()->SetArea(0, h - hh, w - vw, h);
    if (mpVBar != nullptr)
        mpVBar->AsIKWWin()->SetArea(w - vw, 0, w, h - hh);
}

void cKWWinTextEdit::set_scroll_bar_values(bool ranges) {
    if (ranges && mLinesPerPage != 0) {
        if (mpVBar != nullptr) {
            const int32 m = std::max(int32(GetLineCount()) - int32(mLinesPerPage), 0);
            mpVBar->SetMinMax(0, m);
            mpVBar->SetLineAndPageCount(uint32(m), GetLineCount() / mLinesPerPage + 1);
        }
        if (mpHBar != nullptr) {
            const int32 m = std::max(mLongestLine - mVisibleWidth, 0);
            mpHBar->SetMinMax(0, m);
            mpHBar->SetLineAndPageCount(uint32(m), uint32(mLongestLine / std::max(mVisibleWidth, 1) + 1));
        }
    }
    if (mpVBar != nullptr)
        mpVBar->SetValue(int32(mFirstVisibleLine));
    if (mpHBar != nullptr)
        mpHBar->SetValue(mHScroll);
}

// ---- Painting ----

void cKWWinTextEdit::draw_run(const char* text, uint32 length, int32 x, int32 y, uint32 colour, uint32 background,
                              const cJNRect& clip) {
    if (length == 0 || mpFont == nullptr)
        return;
    // Packed colours to the surface's native values; "unset" backgrounds draw none.
    const uint32 native = ConvertPackedRGBToNative(colour);
    const uint32 back =
        IsUnsetColor(background) ? cIKWFont::kNoBackground : ConvertPackedRGBToNative(background);
    mpFont->DrawTextLine(GetBufferToDrawTo(), x, y, text, length, native, back, &clip, nullptr);
}

bool cKWWinTextEdit::KWPaint() {
    cIKWDrawContext* context = GetDrawContext();
    if (context == nullptr)
        return true;
    const cJNRect a = *GetAreaToDrawTo();
    const bool focused = mpWinMgr != nullptr && mpWinMgr->KWGetFocus() == this;
    const int32 vbar = mpVBar != nullptr ? mpVBar->AsIKWWin()->GetW() : 0;
    const int32 hbar = mpHBar != nullptr ? mpHBar->AsIKWWin()->GetH() : 0;

    if ((mStyle & kOpaque) != 0) {
        if (mpBackground != nullptr) {
            cJNRect whole;
            mpBackground->GetBufferArea(whole);
            if (mBackgroundEdge) {
                const cJNRect cell(0, 0, whole.Width() / 3, whole.Height() / 3);
                gfx2d::JNDrawBltEdge(context, mpBackground, cell, cJNRect(a.left, a.top, a.right - vbar, a.bottom - hbar),
                                     true);
            } else {
                context->BltTiled(mpBackground, whole, a, 0, 0);
            }
        } else {
            context->SetColor(0xff000000u | GetFillColorRGB());
            context->Fill(a);
        }
    }

    const std::string& shown = shown_text();
    const bool masked = &shown != &mText;
    // Byte offsets of the shown text for an offset of the text.
    auto shownAt = [&](uint32 index) {
        return masked ? GetGlyphCountFromString(mText.data(), index, mCodePage) : index;
    };
    const bool enabled = IsEnabled();
    const uint32 textColour = enabled ? mColors[kColorText] : mColors[kColorDisabledText];
    const uint32 backColour = enabled ? mColors[kColorTextBackground] : mColors[kColorDisabledBackground];
    const bool showSelection = has_selection() && (focused || (mStyle & kSelectionWithoutFocus) != 0);
    const uint32 selLo = std::min(mCaret.anchor, mCaret.end);
    const uint32 selHi = std::max(mCaret.anchor, mCaret.end);
    const int32 scroll = horizontal_scroll_pixels();
    using gfx2d::Saturate32;
    const cJNRect clip(Saturate32(int64(a.left) + mGutterX), Saturate32(int64(a.top) + mGutterY),
                       Saturate32(int64(a.right) - vbar - mGutterX), Saturate32(int64(a.bottom) - hbar - mGutterY));

    if (mVisibleWidth != 0 && mpFont != nullptr) {
        const uint32 last = std::min<uint32>(GetLineCount(), mFirstVisibleLine + mLinesPerPage);
        for (uint32 line = mFirstVisibleLine, k = 0; line < last; ++line, ++k) {
            const int32 y = Saturate32(int64(a.top) + mGutterY + int64(k) * mLineHeight);
            uint32 start = mLineStarts[line];
            uint32 count = GetCharacterCountOfLine(line);
            if (count > 0 && mText[start + count - 1] == '\n')
                --count;
            const int32 x = Saturate32(int64(a.left) + mGutterX - scroll);
            const uint32 s0 = shownAt(start);
            const uint32 s1 = shownAt(start + count);
            draw_run(shown.data() + s0, s1 - s0, x, y, textColour, backColour, clip);
            if (!showSelection)
                continue;
            const uint32 lo = std::max(selLo, start);
            const uint32 hi = std::min(selHi, start + count);
            const bool coversNewline = selHi > start + count && start + count < mText.size() && selLo <= start + count;
            if (hi <= lo && !coversNewline)
                continue;
            const int32 xlo = Saturate32(int64(x) + width_of(start, lo - start));
            int32 xhi = Saturate32(int64(x) + width_of(start, std::max(hi, lo) - start));
            if (coversNewline && xhi == xlo)
                xhi += std::max(mLineHeight / 4, 2);
            context->SetColor(mHighlightFill | 0xff000000u);
            context->Fill(cJNRect(std::max(xlo, clip.left), y, std::min(xhi, clip.right), Saturate32(std::min(int64(y) + mLineHeight, int64(clip.bottom)))));
            if (hi > lo)
                draw_run(shown.data() + shownAt(lo), shownAt(hi) - shownAt(lo), xlo, y, mColors[kColorHighlightedText],
                         mColors[kColorHighlightedBackground], clip);
        }
    }

    if (mCaretShown && focused && (mStyle & kEditable) != 0 && mCaret.line >= mFirstVisibleLine &&
        mCaret.line < mFirstVisibleLine + std::max<uint32>(mLinesPerPage, 1) && !mLineStarts.empty()) {
        const int32 caretWidth = mLineHeight < 24 ? 1 : 2;
        int64 x = int64(a.left) + mGutterX + width_of(mLineStarts[mCaret.line], mCaret.column) - scroll;
        if ((mStyle & kWrapped) != 0 && x >= a.right)
            x = int64(a.right) - mGutterX - caretWidth;
        if (x >= int64(a.left) + mGutterX && x < int64(a.right) - mGutterX) {
            const int32 top = Saturate32(std::max(
                int64(a.top) + mGutterY + int64(mLineHeight) * int64(mCaret.line - mFirstVisibleLine), int64(a.top) + 1));
            const int32 bottom = Saturate32(std::min(int64(top) + mLineHeight, int64(a.bottom) - 1));
            context->SetColor(mCaretColor | 0xff000000u);
            context->Fill(cJNRect(int32(x), top, int32(x) + caretWidth, bottom));
        }
    } else if (mCaretShown && focused && (mStyle & kEditable) != 0 && mLineStarts.empty()) {
        // An empty text: the caret stands at the start of the first line.
        const int32 caretWidth = mLineHeight < 24 ? 1 : 2;
        const int32 x = Saturate32(int64(a.left) + mGutterX);
        const int32 top = Saturate32(std::max(int64(a.top) + mGutterY, int64(a.top) + 1));
        context->SetColor(mCaretColor | 0xff000000u);
        context->Fill(cJNRect(x, top, Saturate32(int64(x) + caretWidth),
                              Saturate32(std::min(int64(top) + mLineHeight, int64(a.bottom) - 1))));
    }

    if ((mStyle & kOutline) != 0 && focused)
        gfx2d::JNDrawRectangleOutline(context, cJNRect(a.left, a.top, a.right - 1, a.bottom - 1),
                                      mOutlineColor | 0xff000000u, 1);
    return true;
}
