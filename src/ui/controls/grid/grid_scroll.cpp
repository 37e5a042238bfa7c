// The grid's visible range, scrolling, and its two scroll bars: made through the control manager
// when the content needs them, removed when it no longer does, placed along the right and bottom
// edges, and followed when the player moves them (their value command moves the first visible cell).
#include <algorithm>

#include "framework/core/jn_service_accessors.h"
#include "gfx2d/buffer/saturate.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ground/auto_ref_count.h"
#include "ui/controls/control_refs.h"
#include "ui/controls/grid/grid.h"
#include "ui/controls/scroll_bar.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/base/int32_range.h"

namespace {

constexpr uint32 kValueChanged = 0x887113a3;

// A bar's page count for `total` lines of which `visible` show, held to the unsigned range: a cell
// may sit in the last row or column.
uint32 PageCount(int32 total, float visible) {
    return uint32(std::min(1.0f + float(total) / visible, 4294967040.0f)); // the largest float below 2^32
}

} // namespace

bool cKWWinGrid::GetFirstVisibleCell(int32& column, int32& row) {
    column = mFirstVisibleColumn;
    row = mFirstVisibleRow;
    return true;
}

bool cKWWinGrid::SetFirstVisibleCell(int32 column, int32 row) {
    if (column != mFirstVisibleColumn || row != mFirstVisibleRow) {
        mFirstVisibleColumn = column;
        mFirstVisibleRow = row;
        Recalculate();
    }
    return true;
}

bool cKWWinGrid::GetVisibleColumnAndRowCount(float& columns, float& rows) {
    columns = mVisibleColumnCount;
    rows = mVisibleRowCount;
    return true;
}

bool cKWWinGrid::GetCellVisibleRange(cJNRect& range) {
    // A view that reaches the last column or row ends there.
    range = cJNRect(mFirstVisibleColumn, mFirstVisibleRow,
                    JNSaturateToInt32(int64(mFirstVisibleColumn) + int64(mVisibleColumnCount)),
                    JNSaturateToInt32(int64(mFirstVisibleRow) + int64(mVisibleRowCount)));
    return true;
}

bool cKWWinGrid::IsCellVisible(int32 column, int32 row) {
    return column >= mFirstVisibleColumn && float(column) < float(mFirstVisibleColumn) + mVisibleColumnCount &&
           row >= mFirstVisibleRow && float(row) < float(mFirstVisibleRow) + mVisibleRowCount;
}

bool cKWWinGrid::MakeCellVisible(int32 column, int32 row) {
    if (mRecalcNeeded)
        RecalculateAll();
    if (IsCellVisible(column, row))
        return true;
    // The first visible cell is stored unclamped: the distance to it may pass the int32 range.
    auto distance = [](int32 to, int32 from) {
        return int32(std::clamp<int64>(int64(to) - from, INT32_MIN, INT32_MAX));
    };
    ScrollCellsVertically(distance(row, mFirstVisibleRow));
    if (IsCellVisible(column, row))
        return true;
    ScrollCellsHorizontally(distance(column, mFirstVisibleColumn));
    return true;
}

bool cKWWinGrid::ScrollCellsVertically(int32 rows) {
    return ScrollCells(true, rows);
}

bool cKWWinGrid::ScrollCellsHorizontally(int32 columns) {
    return ScrollCells(false, columns);
}

namespace {

// Four rows or columns a page; a count past the int32 range goes as far as one can.
int32 PageCells(int32 pages) {
    return int32(std::clamp<int64>(4 * int64(pages), INT32_MIN, INT32_MAX));
}

} // namespace

bool cKWWinGrid::ScrollPagesVertically(int32 pages) {
    return ScrollCellsVertically(PageCells(pages));
}

bool cKWWinGrid::ScrollPagesHorizontally(int32 pages) {
    return ScrollCellsHorizontally(PageCells(pages));
}

bool cKWWinGrid::ScrollCells(bool vertical, int32 n) {
    int32& first = vertical ? mFirstVisibleRow : mFirstVisibleColumn;
    const int32 before = first;
    if (vertical ? UnboundedRows() : UnboundedColumns()) {
        first = int32(std::clamp<int64>(int64(first) + n, 0, INT32_MAX));
    } else {
        const int64 end = vertical ? RowTotal() : ColumnTotal();
        int64 next = std::max<int64>(std::min<int64>(int64(first) + n, end - 1), 0);
        // Pulled back so that no empty space shows after the last row: the earliest first row from
        // which the rows up to the end still fill the area, found by one walk back from the end.
        const int32 area = vertical ? mCellAreaHeight : mCellAreaWidth;
        if (next > 0) {
            int64 sum = 0;
            int64 start = end;
            int32 emptyRun = 0;
            while (start > 0 && sum < area && emptyRun < kMaxEmptyWalk) {
                // A run of default sizes is stepped over at once, as far as the walk would go.
                const SizeRun run = RunBefore(!vertical, start, 0);
                int64 steps = 1;
                if (run.size > 0)
                    steps = std::min(run.count, (int64(area) - sum + run.size - 1) / run.size);
                else if (run.size == 0)
                    steps = std::min<int64>(run.count, kMaxEmptyWalk - emptyRun);
                start -= steps;
                sum += steps * run.size;
                emptyRun = run.size == 0 ? emptyRun + int32(steps) : 0;
            }
            if (sum < area && emptyRun < kMaxEmptyWalk)
                start = 0;
            next = std::min(next, start);
        }
        first = int32(next);
    }
    if (first != before)
        Recalculate();
    return true;
}

bool cKWWinGrid::ScrollTo(bool vertical, int32 index) {
    int32& first = vertical ? mFirstVisibleRow : mFirstVisibleColumn;
    if (index == first)
        return true;
    const int32 limit = vertical ? mRowLimit : mColumnLimit;
    const bool pastLast = IsFlagSet(vertical ? kFlagPastLastRow : kFlagPastLastColumn);
    if (limit <= 0 && pastLast) {
        first = index;
    } else {
        const int32 end = vertical ? RowTotal() : ColumnTotal();
        first = std::min(index, end - 1);
    }
    Invalidate();
    return true;
}

bool cKWWinGrid::ScrollToColumn(int32 column) {
    return ScrollTo(false, column);
}

bool cKWWinGrid::ScrollToRow(int32 row) {
    return ScrollTo(true, row);
}

bool cKWWinGrid::ScrollToCell(int32 column, int32 row) {
    ScrollToColumn(column);
    ScrollToRow(row);
    return true;
}

bool cKWWinGrid::DoMessage(cKWMessage& message) {
    if (message.type == 3 && uint32(message.data1) == kValueChanged) {
        const uint32 id = uint32(message.data2);
        if (id == kVScrollBarID && mpVScrollBar != nullptr) {
            const int32 value = mpVScrollBar->GetValue();
            if (value != mFirstVisibleRow) {
                mFirstVisibleRow = value;
                Recalculate();
            }
        } else if (id == kHScrollBarID && mpHScrollBar != nullptr) {
            const int32 value = mpHScrollBar->GetValue();
            if (value != mFirstVisibleColumn) {
                mFirstVisibleColumn = value;
                Recalculate();
            }
        }
    }
    return cKWWin::DoMessage(message);
}

// ---- Scroll bars ----

bool cKWWinGrid::TestForPossibleScrollBarAdditionOrRemoval() {
    if (IsFlagSet(kFlagVScroll)) {
        if (UnboundedRows()) {
            if (mpVScrollBar == nullptr)
                AddScrollBar(true, false);
        } else {
            const bool needed = float(RowTotal()) > mVisibleRowCount;
            if (needed && mpVScrollBar == nullptr)
                AddScrollBar(true, false);
            else if (!needed && mpVScrollBar != nullptr)
                RemoveScrollBar(true, false);
        }
    }
    if (IsFlagSet(kFlagHScroll)) {
        if (UnboundedColumns()) {
            if (mpHScrollBar == nullptr)
                AddScrollBar(false, true);
        } else {
            const bool needed = float(ColumnTotal()) > mVisibleColumnCount;
            if (needed && mpHScrollBar == nullptr)
                AddScrollBar(false, true);
            else if (!needed && mpHScrollBar != nullptr)
                RemoveScrollBar(false, true);
        }
    }
    if (mpVScrollBar != nullptr || mpHScrollBar != nullptr) {
        SetScrollBarValues();
        SetScrollBarPositions();
    }
    return true;
}

void cKWWinGrid::HandImageTo(cIKWWinScrollbarControl* bar, cIKWBuffer* image, const cJNRect& rect) {
    if (bar == nullptr || image == nullptr)
        return;
    cJNRect area = rect;
    if (area.right <= area.left || area.bottom <= area.top)
        image->GetBufferArea(area);
    bar->ImageSetup(area, image, 0);
}

bool cKWWinGrid::AddScrollBar(bool vertical, bool horizontal) {
    bool attempted = false;
    auto add = [&](bool wanted, uint32 flag, uint32 id, uint32 orientation, cIKWWinScrollbarControl*& held,
                   cIKWBuffer* image, const cJNRect& rect) {
        if (!wanted || !IsFlagSet(flag) || held != nullptr)
            return;
        attempted = true;
        cIKWWinCtrlMgr* wcm = JN::WCM();
        cIKWWinScrollbar* made = wcm != nullptr ? wcm->CreateScrollbar(id, orientation, 0, 100, 0) : nullptr;
        cIKWWinScrollbarControl* bar = nullptr;
        if (made == nullptr || !made->QueryInterface(nKWControlIDs::kIScrollbar, reinterpret_cast<void**>(&bar))) {
            if (made != nullptr)
                made->Release();
            // Without a bar the grid stops asking until the flag is set again.
            mGridFlags &= ~flag;
            return;
        }
        made->Release();
        held = bar; // the reference QueryInterface added
        HandImageTo(bar, image, rect);
        cIKWWin* window = bar->AsIKWWin();
        window->SetFlag(kWinFlagEnabled, IsEnabled());
        cIKWWin* focus = GetFocus();
        ChildAdd(window);
        SetFocusTo(focus);
    };
    add(vertical, kFlagVScroll, kVScrollBarID, 2, mpVScrollBar, mpVScrollBarImage, mVScrollBarImageRect);
    add(horizontal, kFlagHScroll, kHScrollBarID, 1, mpHScrollBar, mpHScrollBarImage, mHScrollBarImageRect);
    if (attempted)
        mRecalcNeeded = true;
    return true;
}

bool cKWWinGrid::RemoveScrollBar(bool vertical, bool horizontal) {
    bool removed = false;
    auto remove = [&](bool wanted, cIKWWinScrollbarControl*& held) {
        if (!wanted || held == nullptr)
            return;
        cIKWWinScrollbarControl* bar = held;
        held = nullptr;
        ChildDelete(bar->AsIKWWin());
        bar->Release();
        removed = true;
    };
    remove(vertical, mpVScrollBar);
    remove(horizontal, mpHScrollBar);
    if (removed)
        Recalculate();
    return true;
}

bool cKWWinGrid::SetScrollBarValues() {
    if (mpVScrollBar != nullptr && mVisibleRowCount > 0.0f) {
        if (UnboundedRows()) {
            mpVScrollBar->SetMinMax(0, int32(mVisibleRowCount));
            mpVScrollBar->SetLineAndPageCount(0x7fffffff, 0x7fffffff);
        } else {
            const int32 total = RowTotal();
            const int32 maximum = std::max(gfx2d::ClampToInt32(float(total) - mVisibleRowCount), 0);
            mpVScrollBar->SetMinMax(0, maximum);
            mpVScrollBar->SetLineAndPageCount(uint32(maximum), PageCount(total, mVisibleRowCount));
        }
        mpVScrollBar->SetValue(mFirstVisibleRow);
    }
    if (mpHScrollBar != nullptr && mVisibleColumnCount > 0.0f) {
        if (UnboundedColumns()) {
            mpHScrollBar->SetMinMax(0, int32(mVisibleColumnCount));
            mpHScrollBar->SetLineAndPageCount(0x7fffffff, 0x7fffffff);
        } else {
            const int32 total = ColumnTotal();
            const int32 maximum = std::max(gfx2d::ClampToInt32(float(total) - mVisibleColumnCount), 0);
            mpHScrollBar->SetMinMax(0, maximum);
            mpHScrollBar->SetLineAndPageCount(uint32(maximum), PageCount(total, mVisibleColumnCount));
        }
        mpHScrollBar->SetValue(mFirstVisibleColumn);
    }
    return true;
}

bool cKWWinGrid::SetScrollBarPositions() {
    const int32 W = GetW(), H = GetH();
    if (mpVScrollBar != nullptr) {
        cIKWWin* bar = mpVScrollBar->AsIKWWin();
        int64 top = 0;
        if (IsFlagSet(kFlagColumnHeading))
            top = int64(mGutters[1]) + mColumnHeaderHeight + (IsFlagSet(kFlagOutline) ? 1 : 0);
        const int32 bottom =
            JNSaturateToInt32(int64(H) - (mpHScrollBar != nullptr ? mpHScrollBar->AsIKWWin()->GetH() : 0));
        // Gutters from a script may put the heading anywhere: the bar is never longer than the
        // grid is high, and never turned over (min of max, not clamp: for an area turned over the
        // low bound lies above the high one).
        top = std::min<int64>(std::max<int64>(top, int64(bottom) - H), bottom);
        bar->SetArea(JNSaturateToInt32(int64(W) - bar->GetW()), int32(top), W, bottom);
    }
    if (mpHScrollBar != nullptr) {
        cIKWWin* bar = mpHScrollBar->AsIKWWin();
        int64 left = 0;
        if (IsFlagSet(kFlagRowHeading))
            left = int64(mRowHeaderWidth) + mGutters[0] + 1 + (IsFlagSet(kFlagOutline) ? 1 : 0);
        const int32 right =
            JNSaturateToInt32(int64(W) - (mpVScrollBar != nullptr ? mpVScrollBar->AsIKWWin()->GetW() : 0));
        left = std::min<int64>(std::max<int64>(left, int64(right) - W), right);
        bar->SetArea(int32(left), JNSaturateToInt32(int64(H) - bar->GetH()), right, H);
    }
    return true;
}

bool cKWWinGrid::SetScrollBarImageVertical(cIKWBuffer* image, const cJNRect& rect) {
    nKWControls::ExchangeRef(mpVScrollBarImage, image);
    mVScrollBarImageRect = rect;
    HandImageTo(mpVScrollBar, image, rect);
    return true;
}

bool cKWWinGrid::SetScrollBarImageHorizontal(cIKWBuffer* image, const cJNRect& rect) {
    nKWControls::ExchangeRef(mpHScrollBarImage, image);
    mHScrollBarImageRect = rect;
    HandImageTo(mpHScrollBar, image, rect);
    return true;
}
